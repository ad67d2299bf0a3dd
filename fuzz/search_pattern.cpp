// The prompt-to-pattern rule and the exact-match scan. The input's first line
// is the text confirmed in the prompt; the rest is the material searched: as
// raw bytes (any byte, blanks included) and, through its sequence letters, as a
// gene. Every reported position must lie inside the sequence with the pattern
// really standing there, and none may be missing.

#include "analysis/SequenceSearch.h"
#include "fuzz/FuzzSupport.h"
#include "workspace/FixedText.h"

namespace {

// Every 1-based start at which `pattern` stands in `bases`, by plain comparison.
std::vector<int> referenceMatches(std::string_view bases, std::string_view pattern)
{
    std::vector<int> found;
    for (std::size_t j = 0; j < bases.size(); ++j) {
        if (bases.substr(j, pattern.size()) == pattern) {
            found.push_back(static_cast<int>(j + 1));
        }
    }
    return found;
}

void requireMatches(std::string_view bases, std::string_view pattern, const std::vector<int>& positions)
{
    int previous = 0;
    for (const int j : positions) {
        FUZZ_REQUIRE(j > previous && j >= 1 && static_cast<std::size_t>(j) <= bases.size());
        FUZZ_REQUIRE(bases.substr(static_cast<std::size_t>(j - 1), pattern.size()) == pattern);
        previous = j;
    }
    FUZZ_REQUIRE(positions == referenceMatches(bases, pattern));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::asText(data, size);
    const std::size_t split = std::min(input.find('\n'), input.size());
    const workspace::PromptText confirmed(input.substr(0, split));
    const std::string_view material = input.substr(std::min(split + 1, input.size()));

    // The pattern: the confirmed text's first word after its leading blanks, at
    // most 128 characters, A..Z lower-cased and nothing else changed.
    const std::string_view text = confirmed.view();
    const analysis::SearchPattern searched = analysis::searchPattern(text);
    const std::string_view pattern = searched.view();
    const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
    FUZZ_REQUIRE(pattern.size() <= analysis::maxPatternLength);
    FUZZ_REQUIRE(pattern.find(' ') == std::string_view::npos);
    FUZZ_REQUIRE(start + pattern.size() <= text.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char typed = text[start + i];
        FUZZ_REQUIRE(pattern[i] == (typed >= 'A' && typed <= 'Z' ? typed + ('a' - 'A') : typed));
    }
    FUZZ_REQUIRE(start + pattern.size() == text.size() || text[start + pattern.size()] == ' ' ||
                 pattern.size() == analysis::maxPatternLength);

    // Raw bytes: the scan must not care what they are. The vector is reused, as the searches do.
    static std::vector<int> positions;
    analysis::findMatches(material, pattern, positions);
    requireMatches(material, pattern, positions);

    // A gene: the material's sequence letters, at most 14000 of them.
    static workspace::SequenceBuffer gene;
    std::string bases;
    for (const char c : material) {
        if (const char letter = fuzz::referenceLetter(c)) {
            bases.push_back(letter);
        }
    }
    gene.assign(bases);
    FUZZ_REQUIRE(analysis::bufferSequence(gene) == gene.sequence());
    analysis::listMatches(gene, pattern, positions);
    requireMatches(gene.sequence(), pattern, positions);
    FUZZ_REQUIRE(analysis::listMatches(gene, pattern) == positions);
    return 0;
}
