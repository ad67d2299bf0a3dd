#include "analysis/RestrictionMap.h"

#include "analysis/SiteScanAvx2.h"
#include "analysis/SiteScanAvx512.h"
#include "util/SimdPaths.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <ostream>
#include <string>

namespace analysis {

namespace {

constexpr std::string_view lineEnd = "\r\n";

// A gene's ambiguity letter stands for no known base, so it passes no site
// letter; past the gene the blanks pass as they always have.
bool letterPasses(char siteLetter, char sequenceChar, SiteMatcher matcher, NonBases nonBases)
{
    if (matcher == SiteMatcher::Exact) {
        return siteLetter == sequenceChar && (nonBases == NonBases::AsInGene || isBase(sequenceChar));
    }
    return iupacPasses(siteLetter, sequenceChar, nonBases);
}

// Sequence characters fall into classes that every site letter treats alike:
// one per IUPAC letter, one for u, and one for the blank and any other byte.
constexpr std::size_t uClass = iupacLetters.size();
constexpr std::size_t otherClass = uClass + 1;
constexpr std::size_t classCount = otherClass + 1;
// Under NonBases::PassNoLetter every character that is no base falls here, a
// class that no site letter passes.
constexpr std::size_t noBaseClass = classCount;

constexpr std::array<std::uint8_t, 256> makeCharacterClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(static_cast<unsigned char>(byte));
        const std::size_t i = iupacLetters.find(c);
        classes[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(
            c != '\0' && i != std::string_view::npos ? i : (c == 'u' ? uClass : otherClass));
    }
    return classes;
}

constexpr std::array<std::uint8_t, 256> characterClasses = makeCharacterClasses();
static_assert(characterClasses['a'] == 0 && characterClasses['n'] == 14 && characterClasses['u'] == uClass);
static_assert(characterClasses[' '] == otherClass && characterClasses['A'] == otherClass);

constexpr std::size_t characterClass(char c, NonBases nonBases)
{
    return nonBases == NonBases::PassNoLetter && !isBase(c) ? noBaseClass
                                                            : characterClasses[static_cast<unsigned char>(c)];
}

// Each byte's class under either rule, for the vector loop's lookups.
constexpr std::array<std::uint8_t, 256> makeClassesOf(NonBases nonBases)
{
    std::array<std::uint8_t, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        classes[static_cast<std::size_t>(byte)] =
            static_cast<std::uint8_t>(characterClass(static_cast<char>(static_cast<unsigned char>(byte)), nonBases));
    }
    return classes;
}

constexpr std::array<std::uint8_t, 256> classesAsInGene = makeClassesOf(NonBases::AsInGene);
constexpr std::array<std::uint8_t, 256> classesPassNoLetter = makeClassesOf(NonBases::PassNoLetter);

constexpr char classRepresentative(std::size_t cls)
{
    return cls < uClass ? iupacLetters[cls] : (cls == uClass ? 'u' : ' ');
}

// All sites of the table packed side by side into 64-bit words for one
// shift-and pass: bit k of a site's stretch is set after position p when its
// first k+1 letters pass against the positions ending at p. No site straddles
// two words, and each site's first bit is re-seeded on every step, so the bit
// shifted in from the neighbouring site never matters. The vector loop steps
// four words at a time; the words past the last site's stay 0 there.
struct PackedSites {
    static constexpr std::size_t maxWords = 16;
    static constexpr std::uint8_t noEnzyme = 0xFF;

    std::size_t words = 0;
    std::size_t avx2Words = 0;   // words rounded up to a multiple of 4
    std::size_t avx512Words = 0; // and of 8
    int longestSite = 0;
    std::array<std::uint64_t, maxWords> firstBits{};
    std::array<std::uint64_t, maxWords> lastBits{};
    std::array<std::array<std::uint64_t, maxWords>, classCount + 1> passing{}; // noBaseClass's row stays 0
    std::array<std::array<std::uint8_t, 64>, maxWords> enzymeEndingAt{};
};

PackedSites packSites(const EnzymeTable& table)
{
    PackedSites packed;
    for (auto& row : packed.enzymeEndingAt) {
        row.fill(PackedSites::noEnzyme);
    }
    std::size_t word = 0;
    int offset = 0;
    for (std::size_t e = 0; e < table.size(); ++e) {
        const EnzymeEntry& entry = table[e];
        const int m = entry.siteLength;
        assert(m >= 1 && m <= 64 && static_cast<std::size_t>(m) == entry.site.size());
        if (offset + m > 64) {
            ++word;
            offset = 0;
        }
        assert(word < PackedSites::maxWords);
        packed.firstBits[word] |= std::uint64_t{1} << offset;
        packed.lastBits[word] |= std::uint64_t{1} << (offset + m - 1);
        packed.enzymeEndingAt[word][static_cast<std::size_t>(offset + m - 1)] = static_cast<std::uint8_t>(e);
        for (int k = 0; k < m; ++k) {
            for (std::size_t cls = 0; cls < classCount; ++cls) {
                if (letterPasses(entry.site[static_cast<std::size_t>(k)], classRepresentative(cls), entry.matcher, NonBases::AsInGene)) {
                    packed.passing[cls][word] |= std::uint64_t{1} << (offset + k);
                }
            }
        }
        packed.longestSite = std::max(packed.longestSite, m);
        offset += m;
    }
    packed.words = word + 1;
    packed.avx2Words = (packed.words + 3) / 4 * 4;
    packed.avx512Words = (packed.words + 7) / 8 * 8;
    assert(packed.avx512Words <= PackedSites::maxWords);
    return packed;
}

const PackedSites& packedTable()
{
    static const PackedSites packed = packSites(enzymeTable());
    return packed;
}

void writeSites(std::ostream& resultFile, std::string_view site, std::int16_t siteLength, std::string_view label,
                std::int16_t cutOffset, SiteMatcher matcher, const workspace::SequenceBuffer& sequence)
{
    writeEnzymeBlock(label, listCutPositions(site, siteLength, cutOffset, matcher, sequence), resultFile);
}

} // namespace

std::vector<int> listCutPositions(std::string_view site, std::int16_t siteLength, std::int16_t cutOffset,
                                  SiteMatcher matcher, const workspace::SequenceBuffer& sequence)
{
    std::vector<int> positions;
    if (siteLength < 1 || static_cast<std::size_t>(siteLength) != site.size()) {
        return positions;
    }
    const int length = sequence.length();
    for (int i = 1; i <= length; ++i) {
        bool passes = true;
        for (int k = 0; k < siteLength && passes; ++k) {
            const int position = i + k;
            const bool inGene = position <= length;
            const char base = inGene ? sequence.at(position) : ' ';
            passes = letterPasses(site[static_cast<std::size_t>(k)], base, matcher,
                                  inGene ? NonBases::PassNoLetter : NonBases::AsInGene);
        }
        if (passes) {
            positions.push_back(i + cutOffset);
        }
    }
    return positions;
}

void writeEnzymeBlock(std::string_view label, const std::vector<int>& cutPositions, std::ostream& resultFile)
{
    resultFile << label << lineEnd;
    char line[24] = "   ";
    for (const int position : cutPositions) {
        const auto end = std::to_chars(line + 3, line + sizeof line, position).ptr;
        resultFile.write(line, end - line);
        resultFile << lineEnd;
    }
    if (cutPositions.empty()) {
        resultFile << "  No restriction sites in this gene" << lineEnd;
    }
    resultFile << ' ' << lineEnd;
}

void findExactSites(std::ostream& resultFile, std::string_view site, std::int16_t siteLength,
                    std::string_view label, std::int16_t cutOffset, const workspace::SequenceBuffer& sequence)
{
    writeSites(resultFile, site, siteLength, label, cutOffset, SiteMatcher::Exact, sequence);
}

void findAmbiguousSites(std::ostream& resultFile, std::string_view site, std::int16_t siteLength,
                        std::string_view label, std::int16_t cutOffset, const workspace::SequenceBuffer& sequence)
{
    writeSites(resultFile, site, siteLength, label, cutOffset, SiteMatcher::Iupac, sequence);
}

CutPositionTable findAllCutPositions(const workspace::SequenceBuffer& sequence)
{
    return findAllCutPositions(std::string_view(sequence.data(), static_cast<std::size_t>(sequence.length())),
                               NonBases::PassNoLetter);
}

namespace {

using SiteState = std::array<std::uint64_t, PackedSites::maxWords>;

// The cuts of the sites that end at position p (1-based): bit b of ends[w]
// for the site whose last bit it is; only the words of wordsWithEnds are looked at.
void addCutsEndingAt(const PackedSites& packed, const EnzymeTable& table, int p, const std::uint64_t* ends,
                     std::uint32_t wordsWithEnds, int length, CutPositionTable& found)
{
    for (; wordsWithEnds != 0; wordsWithEnds &= wordsWithEnds - 1) {
        const auto w = static_cast<std::size_t>(std::countr_zero(wordsWithEnds));
        for (std::uint64_t bits = ends[w]; bits != 0; bits &= bits - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(bits));
            const std::size_t e = packed.enzymeEndingAt[w][bit];
            assert(e != PackedSites::noEnzyme);
            const int start = p - table[e].siteLength + 1;
            if (start <= length) {
                found[e].push_back(start + table[e].cutOffset);
            }
        }
    }
}

// One word at a time over positions from..to (1-based), the positions past
// `length` read as blanks.
void stepPortable(std::string_view sequence, NonBases nonBases, int from, int to, SiteState& state,
                  CutPositionTable& found)
{
    const PackedSites& packed = packedTable();
    const EnzymeTable& table = enzymeTable();
    const int length = static_cast<int>(sequence.size());
    const char* bases = sequence.data();
    for (int p = from; p <= to; ++p) {
        const std::size_t cls = p <= length ? characterClass(bases[p - 1], nonBases) : otherClass;
        const auto& passing = packed.passing[cls];
        std::uint32_t wordsWithEnds = 0;
        SiteState ends;
        for (std::size_t w = 0; w < packed.words; ++w) {
            state[w] = ((state[w] << 1) | packed.firstBits[w]) & passing[w];
            ends[w] = state[w] & packed.lastBits[w];
            wordsWithEnds |= static_cast<std::uint32_t>(ends[w] != 0) << w;
        }
        if (wordsWithEnds != 0) {
            addCutsEndingAt(packed, table, p, ends.data(), wordsWithEnds, length, found);
        }
    }
}

} // namespace

bool siteLoopAvailable(SiteLoop loop)
{
    switch (loop) {
    case SiteLoop::Avx512:
        return util::avx512Available();
    case SiteLoop::Avx2:
        return util::avx2Available();
    default:
        return true;
    }
}

CutPositionTable findAllCutPositions(std::string_view sequence, NonBases nonBases, SiteLoop loop)
{
    assert(siteLoopAvailable(loop));
    const PackedSites& packed = packedTable();
    CutPositionTable found;
    const int length = static_cast<int>(sequence.size());
    SiteState state{};
    int next = 1; // the first position not yet stepped over
#if defined(HELIX_SIMD_AVX2_DISPATCH)
    if (loop != SiteLoop::Portable) {
        const bool wide = loop == SiteLoop::Avx512;
        const avx2::SiteWords sites{packed.firstBits.data(),
                                    packed.lastBits.data(),
                                    packed.passing[0].data(),
                                    PackedSites::maxWords,
                                    wide ? packed.avx512Words : packed.avx2Words,
                                    nonBases == NonBases::PassNoLetter ? classesPassNoLetter.data()
                                                                       : classesAsInGene.data()};
        const EnzymeTable& table = enzymeTable();
        const auto size = static_cast<std::size_t>(length);
        std::array<avx2::SiteEnd, 128> ends;
        for (std::size_t at = 0; at < size;) {
            const std::size_t count =
                wide ? avx512::collectSiteEnds(sites, sequence.data(), at, size, state.data(), ends.data(),
                                               ends.size(), at)
                     : avx2::collectSiteEnds(sites, sequence.data(), at, size, state.data(), ends.data(),
                                             ends.size(), at);
            for (std::size_t i = 0; i < count; ++i) {
                addCutsEndingAt(packed, table, static_cast<int>(ends[i].at) + 1, ends[i].ends,
                                ends[i].wordsWithEnds, length, found);
            }
        }
        next = length + 1;
    }
#else
    (void)loop;
#endif
    // Past the last base the gene reads as blanks; running on by the longest
    // site keeps the result exact for any site, also one ending in n.
    stepPortable(sequence, nonBases, next, length + packed.longestSite - 1, state, found);
    return found;
}

CutPositionTable findAllCutPositions(std::string_view sequence, NonBases nonBases)
{
    static const SiteLoop best = siteLoopAvailable(SiteLoop::Avx512) ? SiteLoop::Avx512
                                 : siteLoopAvailable(SiteLoop::Avx2) ? SiteLoop::Avx2
                                                                     : SiteLoop::Portable;
    return findAllCutPositions(sequence, nonBases, best);
}

CutPositionTable findAllCutPositions(std::string_view bases, NonBases nonBases, workspace::Topology topology)
{
    if (topology != workspace::Topology::Circular) {
        return findAllCutPositions(bases, nonBases);
    }
    const EnzymeTable& table = enzymeTable();
    const auto length = static_cast<int>(bases.size());
    std::size_t longest = 0;
    for (const EnzymeEntry& entry : table) {
        longest = std::max(longest, entry.site.size());
    }
    // The circle read once from each start: the first bases again after the last.
    std::string round(bases);
    round.append(bases.substr(0, std::min(bases.size(), longest - 1)));
    CutPositionTable found = findAllCutPositions(round, nonBases);
    for (std::size_t e = 0; e < table.size(); ++e) {
        std::vector<int>& cuts = found[e];
        const int offset = table[e].cutOffset;
        const auto siteLength = static_cast<int>(table[e].site.size());
        std::erase_if(cuts, [&](int cut) { return cut - offset > length || siteLength > length; });
        for (int& cut : cuts) {
            cut = cut > length ? cut - length : cut;
        }
        std::sort(cuts.begin(), cuts.end());
    }
    return found;
}

RestrictionMapCounts writeRestrictionMap(const workspace::SequenceBuffer& sequence, std::ostream& resultFile,
                                         workspace::Topology topology)
{
    const EnzymeTable& table = enzymeTable();
    const CutPositionTable found = topology != workspace::Topology::Circular
                                       ? findAllCutPositions(sequence)
                                       : findAllCutPositions(sequence.sequence(), NonBases::AsInGene, topology);
    RestrictionMapCounts counts;
    for (std::size_t e = 0; e < table.size(); ++e) {
        writeEnzymeBlock(table[e].label, found[e], resultFile);
        counts.enzymesThatCut += found[e].empty() ? 0 : 1;
        counts.sites += found[e].size();
    }
    return counts;
}

} // namespace analysis
