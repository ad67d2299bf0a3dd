#include "batch/BatchTables.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "analysis/EnzymeTable.h"
#include "analysis/FlatFileParts.h"
#include "analysis/GeneticCodes.h"
#include "analysis/OrderedRun.h"
#include "analysis/RestrictionMap.h"
#include "analysis/MismatchSearch.h"
#include "analysis/RichScan.h"
#include "analysis/SequenceSearch.h"
#include "analysis/Translation.h"
#include "genefiles/FastaLines.h"
#include "genefiles/GenBankLines.h"
#include "io/FileDescriptor.h"
#include "io/StopSignal.h"
#include "io/TemporaryFile.h"
#include "util/NucleotideLetters.h"

namespace batch {

namespace {

using analysis::OrderedOutput;

// --- rows ---

// One row, field by field, onto a work's output, handed over with its LF;
// or onto a text kept for later.
class Row {
public:
    explicit Row(OrderedOutput& out) : out_(&out), line_(out.text()) {}
    explicit Row(std::string& text) : line_(text) {}
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    ~Row()
    {
        line_.push_back('\n');
        if (out_ != nullptr) {
            out_->pass();
        }
    }

    Row& operator<<(std::string_view field)
    {
        separate();
        line_.append(field);
        return *this;
    }
    Row& operator<<(long long number)
    {
        separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        line_.append(digits, static_cast<std::size_t>(end - digits));
        return *this;
    }
    Row& operator<<(std::uint64_t number) { return *this << static_cast<long long>(number); }
    // The bases of `matched` read on the other strand (of RNA with `rna`).
    Row& reverseComplementOf(std::string_view matched, bool rna)
    {
        separate();
        const std::size_t from = line_.size();
        line_.append(matched.rbegin(), matched.rend());
        const std::array<char, 256>& complements = rna ? util::rnaComplements : util::dnaComplements;
        for (std::size_t i = from; i < line_.size(); ++i) {
            line_[i] = complements[static_cast<unsigned char>(line_[i])];
        }
        return *this;
    }

private:

    void separate()
    {
        if (!first_) {
            line_.push_back('\t');
        }
        first_ = false;
    }

    OrderedOutput* out_ = nullptr;
    std::string& line_;
    bool first_ = true;
};

bool bed(const BatchRequest& request)
{
    return request.format == TableFormat::Bed;
}

// A position read round a circle of `length` bases, counted again from 1 past
// the origin (and below 1 back from the end).
long long onCircle(long long position, long long length)
{
    return length <= 0 ? position : (position - 1) % length + (position >= 1 ? 1 : length + 1);
}

// --- the work: windows of records ---

// What every window of a run shares: the request made ready once.
struct TableContext {
    TableContext(const BatchRequest& given, TableKind tableKind, std::size_t window)
        // Sites may give several bytes of rows a base, kept by enzyme while a
        // window waits for its turn: their windows are a quarter of the others.
        : request(given), kind(tableKind), threads(given.jobs != 0 ? given.jobs : analysis::onlineProcessors()),
          windowBases(std::max<std::size_t>(tableKind == TableKind::Sites ? window / 4 : window, 1)),
          // A window's search is made in stretches of a quarter of it, at
          // most 16 Ki starts, so that its list of hits stays short too.
          searchStretch(std::max<std::size_t>(std::min<std::size_t>(windowBases / 4, std::size_t{16} << 10), 1)), forward(given.pattern, analysis::NonBases::PassNoLetter),
          otherStrand{analysis::reverseComplement(given.pattern), analysis::reverseComplement(given.pattern, true)},
          reverse{analysis::IupacPattern(otherStrand[0], analysis::NonBases::PassNoLetter),
                  analysis::IupacPattern(otherStrand[1], analysis::NonBases::PassNoLetter)},
          mismatchColumn((given.given & options::mismatches) != 0),
          forwardMismatches(given.pattern, given.mismatches, given.iupac, analysis::NonBases::PassNoLetter),
          reverseMismatches{
              analysis::MismatchPattern(otherStrand[0], given.mismatches, given.iupac, analysis::NonBases::PassNoLetter),
              analysis::MismatchPattern(otherStrand[1], given.mismatches, given.iupac, analysis::NonBases::PassNoLetter)}
    {
        switch (kind) {
        case TableKind::Search: carry = std::max<std::size_t>(request.pattern.size(), 1) - 1; break;
        case TableKind::Sites:
            for (const analysis::EnzymeEntry& entry : analysis::enzymeTable()) {
                carry = std::max(carry, static_cast<std::size_t>(entry.siteLength) - 1);
            }
            break;
        case TableKind::Rich:
        case TableKind::Translate: break; // their scans go on from window to window
        }
    }

    const BatchRequest& request;
    TableKind kind;
    unsigned threads;
    std::size_t windowBases;
    std::size_t searchStretch;
    analysis::IupacPattern forward;
    std::array<std::string, 2> otherStrand;       // of a record in t, of one in u
    std::array<analysis::IupacPattern, 2> reverse;
    bool mismatchColumn;                          // search --mismatches
    analysis::MismatchPattern forwardMismatches;  // search --mismatches N, N > 0
    std::array<analysis::MismatchPattern, 2> reverseMismatches;
    std::size_t carry = 0; // bases of a window that the next one of its record begins with
};

// The sites of a batch of windows of a record of several, enzyme by enzyme:
// where in the record's temporary file they lie.
struct SpilledSites {
    std::uint64_t at = 0;
    std::array<std::uint32_t, analysis::enzymeCount> lengths{};
};

// Bytes of a record's sites held in memory before they go on to its
// temporary file, and read back at a time in all: within 64 and 128 KiB, less
// for the tiny windows of tests.
std::size_t sitesBatchBytes(std::size_t windowBases)
{
    return std::clamp<std::size_t>(windowBases, 64, std::size_t{64} << 10);
}

std::size_t sitesReadBackBytes(std::size_t windowBases)
{
    return std::clamp<std::size_t>(2 * windowBases, 128, std::size_t{128} << 10);
}

// What the windows of one record of several share. The scans that go on from
// window to window take their turns in order; the sites of every window are
// kept in a temporary file until the last one writes them enzyme by enzyme.
struct RecordChain {
    std::mutex mutex;
    std::condition_variable turnTaken;
    std::size_t turn = 0; // the window whose turn it is
    std::unique_ptr<analysis::RichRegionStream> rich;
    std::unique_ptr<analysis::ProteinStream> proteins;
    io::FileDescriptor basesFile; // translate, the other strand: the record's bases
    std::uint64_t basesEnd = 0;
    std::string basesInMemory;
    io::FileDescriptor sitesFile;
    std::uint64_t sitesEnd = 0;
    std::vector<SpilledSites> sites;
    std::vector<std::string> sitesInMemory; // by enzyme: the rows after those of `sites`
    std::size_t sitesHeld = 0;              // bytes of sitesInMemory
    bool sitesSpillFailed = false;          // no temporary file to be had, or a write to it failed
};

// Writes the pieces one after the other at `at`, with as few calls as may be.
bool writePiecesAt(int fd, std::vector<iovec>& pieces, std::uint64_t at)
{
    for (std::size_t first = 0; first < pieces.size();) {
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size() - first, IOV_MAX));
        const ssize_t wrote = ::pwritev(fd, pieces.data() + first, count, static_cast<off_t>(at));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        at += static_cast<std::uint64_t>(wrote);
        // Past the pieces written whole, and into the one written in part.
        for (auto left = static_cast<std::size_t>(wrote); left > 0;) {
            const std::size_t taken = std::min(left, pieces[first].iov_len);
            pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + taken;
            pieces[first].iov_len -= taken;
            left -= taken;
            if (pieces[first].iov_len == 0) {
                ++first;
            }
        }
        while (first < pieces.size() && pieces[first].iov_len == 0) {
            ++first;
        }
    }
    return true;
}

// The rows held in memory on into the record's temporary file, as one batch.
void spillSites(RecordChain& chain)
{
    if (!chain.sitesFile.isOpen()) {
        chain.sitesFile.reset(io::anonymousTemporaryFile());
    }
    SpilledSites spilled;
    spilled.at = chain.sitesEnd;
    std::vector<iovec> pieces;
    for (std::size_t e = 0; e < chain.sitesInMemory.size(); ++e) {
        std::string& rows = chain.sitesInMemory[e];
        spilled.lengths[e] = static_cast<std::uint32_t>(rows.size());
        if (!rows.empty()) {
            pieces.push_back({rows.data(), rows.size()});
        }
    }
    if (!chain.sitesFile.isOpen() || !writePiecesAt(chain.sitesFile.get(), pieces, chain.sitesEnd)) {
        chain.sitesSpillFailed = true; // on in memory, after the batches written
        return;
    }
    chain.sitesEnd += chain.sitesHeld;
    chain.sites.push_back(spilled);
    for (std::string& rows : chain.sitesInMemory) {
        rows.clear();
    }
    chain.sitesHeld = 0;
}

// Waits for window `index`'s turn; false once the run is ending.
bool awaitTurn(RecordChain& chain, std::size_t index, const OrderedOutput& out)
{
    std::unique_lock lock(chain.mutex);
    while (chain.turn != index) {
        if (out.stopping().load(std::memory_order_relaxed)) {
            return false;
        }
        chain.turnTaken.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

void passTurn(RecordChain& chain)
{
    {
        std::lock_guard lock(chain.mutex);
        ++chain.turn;
    }
    chain.turnTaken.notify_all();
}

// One record's bases in a window, or a window of a longer record.
struct RecordPiece {
    std::string id;
    std::size_t begin = 0;      // in the work's bases: [begin, end)
    std::size_t end = 0;
    std::size_t carried = 0;    // bases at begin that the window before of this record ends with
    std::uint64_t offset = 0;   // the record's position (0-based) of the base at begin
    bool last = true;           // the record ends with this piece
    // The record's first u (0-based), when one stands up to the piece's end.
    std::uint64_t firstU = UINT64_MAX;
    bool circular = false;      // the whole record, read round the origin
    std::shared_ptr<RecordChain> chain; // a record of several windows
    std::size_t index = 0;      // the window's place in it
};

class TableWork final : public analysis::OrderedWork {
public:
    explicit TableWork(const TableContext& context) : context_(context) {}

    void run(OrderedOutput& out) override
    {
        // A record that goes on into the next window takes its next turn there,
        // after this window's piece of it: that piece runs first, its rows kept
        // aside and written after the others', so that the next window need not
        // wait for all of this one.
        std::size_t inOrder = pieces.size();
        std::optional<AsideOutput> aside;
        if (!alone && inOrder > 1 && context_.kind != TableKind::Search && pieces.back().chain &&
            !pieces.back().last) {
            // A chunk in memory: as much as a window's bases, within 1 KiB and 256 KiB.
            aside.emplace(out, std::clamp<std::size_t>(context_.windowBases, 1024, std::size_t{256} << 10));
            runPiece(pieces.back(), *aside);
            --inOrder;
        }
        for (std::size_t i = 0; i < inOrder; ++i) {
            if (out.stopping().load(std::memory_order_relaxed)) {
                return;
            }
            runPiece(pieces[i], out);
        }
        if (aside) {
            aside->writeTo(out);
        }
    }

    std::string bases;
    std::vector<RecordPiece> pieces;
    bool alone = false; // the windows of its records run one after the other on this thread

private:
    // Rows kept for later, written after the window's other rows: beyond a
    // chunk in an unlinked temporary file (in memory when none is to be had),
    // so that a worker holds a bounded amount of them.
    class AsideOutput final : public OrderedOutput {
    public:
        AsideOutput(const OrderedOutput& run, std::size_t chunk) : OrderedOutput(chunk), run_(run) {}
        const std::atomic<bool>& stopping() const override { return run_.stopping(); }

        // Hands the rows kept on to `out`, a chunk at a time.
        void writeTo(OrderedOutput& out)
        {
            for (std::uint64_t at = 0; at < fileEnd_;) {
                const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_, fileEnd_ - at));
                std::string& text = out.text();
                const std::size_t from = text.size();
                text.resize(from + size);
                if (!io::readAllAt(file_.get(), text.data() + from, size, at)) {
                    text.resize(from); // the temporary file lost what was written to it
                    break;
                }
                at += size;
                if (!out.pass()) {
                    return;
                }
            }
            out.text() += text_;
            out.pass();
        }

    protected:
        bool handOver() override
        {
            if (!file_.isOpen() && !inMemory_) {
                file_.reset(io::anonymousTemporaryFile());
            }
            if (!file_.isOpen() || !io::writeAllAt(file_.get(), text_, fileEnd_)) {
                inMemory_ = true; // on in memory, after what the file holds
                chunkSize_ = SIZE_MAX;
            } else {
                fileEnd_ += text_.size();
                text_.clear();
            }
            return !run_.stopping().load(std::memory_order_relaxed);
        }

    private:
        const OrderedOutput& run_;
        io::FileDescriptor file_;
        std::uint64_t fileEnd_ = 0;
        bool inMemory_ = false;
    };

    void runPiece(const RecordPiece& piece, OrderedOutput& out)
    {
        const std::string_view view = std::string_view(bases).substr(piece.begin, piece.end - piece.begin);
        switch (context_.kind) {
        case TableKind::Search: searchRows(piece, view, out); break;
        case TableKind::Rich: richRows(piece, view, out); break;
        case TableKind::Sites: sitesRows(piece, view, out); break;
        case TableKind::Translate: translateRows(piece, view, out); break;
        }
    }

    void searchRows(const RecordPiece& piece, std::string_view view, OrderedOutput& out);
    void richRows(const RecordPiece& piece, std::string_view view, OrderedOutput& out);
    void sitesRows(const RecordPiece& piece, std::string_view view, OrderedOutput& out);
    void translateRows(const RecordPiece& piece, std::string_view view, OrderedOutput& out);

    template <typename Found>
    void writeSearchHits(const RecordPiece& piece, std::string_view text, std::size_t from, std::size_t inU,
                         const std::vector<Found>& forward, const std::vector<Found>& reverse, OrderedOutput& out);
    static std::size_t startsInU(const RecordPiece& piece, std::size_t viewSize, std::size_t m);

    const TableContext& context_;
    std::vector<int> forward_;
    std::vector<int> reverse_;
    std::vector<analysis::PatternHit> forwardHits_;
    std::vector<analysis::PatternHit> reverseHits_;
    std::vector<int> more_;
    std::vector<analysis::PatternHit> moreHits_;
};

// --- search and flatfile ---

// Every character of a record is a position here, so n and gaps pass no
// IUPAC letter as the gene's blanks do. A hit ends after the bases carried
// into the window (they are fewer than the pattern), so none is found twice.
void TableWork::searchRows(const RecordPiece& piece, std::string_view view, OrderedOutput& out)
{
    const BatchRequest& request = context_.request;
    const std::string& pattern = request.pattern;
    const std::size_t m = pattern.size();
    const auto find = [&](const analysis::IupacPattern& iupac, std::string_view text, std::string_view what,
                          std::vector<int>& found) {
        if (request.iupac) {
            iupac.find(text, found);
        } else {
            analysis::findMatches(text, what, found);
        }
    };
    // On a circle every start is read on over the origin once; a pattern
    // longer than the circle stands nowhere.
    std::string round;
    std::string_view text = view;
    if (piece.circular) {
        if (m > view.size()) {
            return;
        }
        round.reserve(view.size() + m);
        round.append(view).append(view.substr(0, m - 1));
        text = round;
    }
    const std::size_t starts = context_.searchStretch;
    const bool mismatches = request.mismatches > 0;
    const std::size_t inU = startsInU(piece, view.size(), m);
    // The other strand's hits of the starts [at, at + count) of the stretch
    // from `from`, into `into` (cleared first) as positions in that stretch.
    const auto findReverse = [&](std::size_t from, std::size_t at, std::size_t count, auto& into) {
        const std::size_t other = at >= inU ? 1 : 0;
        const std::string_view part = text.substr(at, count + m - 1);
        if constexpr (std::is_same_v<std::decay_t<decltype(into)>, std::vector<analysis::PatternHit>>) {
            context_.reverseMismatches[other].find(part, into);
        } else {
            find(context_.reverse[other], part, context_.otherStrand[other], into);
        }
        for (auto& hit : into) {
            if constexpr (std::is_same_v<std::decay_t<decltype(hit)>, analysis::PatternHit>) {
                hit.start += static_cast<int>(at - from);
            } else {
                hit += static_cast<int>(at - from);
            }
        }
    };
    // The other strand's hits of the starts from..from+count-1: the part
    // before the starts read in u apart from the rest.
    const auto reverseHits = [&](std::size_t from, std::size_t count, auto& into, auto& more) {
        if (from >= inU || from + count <= inU) {
            findReverse(from, from, count, into);
            return;
        }
        findReverse(from, from, inU - from, into);
        findReverse(from, inU, from + count - inU, more);
        into.insert(into.end(), more.begin(), more.end());
    };
    for (std::size_t from = 0; from < view.size(); from += starts) {
        // The starts from..from+starts-1, with the bases their hits reach.
        const std::string_view stretch = text.substr(from, starts + m - 1);
        const bool forward = request.strands != Strands::Reverse;
        const bool reverse = request.strands != Strands::Forward;
        if (mismatches) {
            forwardHits_.clear();
            reverseHits_.clear();
            if (forward) {
                context_.forwardMismatches.find(stretch, forwardHits_);
            }
            if (reverse) {
                reverseHits(from, starts, reverseHits_, moreHits_);
            }
            writeSearchHits(piece, text, from, inU, forwardHits_, reverseHits_, out);
            continue;
        }
        forward_.clear();
        reverse_.clear();
        if (forward) {
            find(context_.forward, stretch, pattern, forward_);
        }
        if (reverse) {
            reverseHits(from, starts, reverse_, more_);
        }
        writeSearchHits(piece, text, from, inU, forward_, reverse_, out);
    }
}

// The first start (in the piece's view) of the hits on the other strand that
// are read in u: those of a record in which a u stands up to their last base
// (on a circle, read whole: anywhere in it), so that where the record's
// windows begin and end changes nothing.
std::size_t TableWork::startsInU(const RecordPiece& piece, std::size_t viewSize, std::size_t m)
{
    if (piece.firstU == UINT64_MAX) {
        return SIZE_MAX;
    }
    if (piece.circular) {
        return 0;
    }
    const std::uint64_t first = piece.firstU + 1 >= m ? piece.firstU + 1 - m : 0; // in the record
    return first > piece.offset ? static_cast<std::size_t>(std::min<std::uint64_t>(first - piece.offset, viewSize))
                                : 0;
}

namespace {

int startOf(int position) { return position; }
int startOf(const analysis::PatternHit& hit) { return hit.start; }
long long mismatchesOf(int) { return 0; }
long long mismatchesOf(const analysis::PatternHit& hit) { return hit.mismatches; }

} // namespace

// The rows of one stretch's hits, in order of position, "+" before "-" at the
// same start: a palindromic pattern stands on both strands and is reported on each.
template <typename Found>
void TableWork::writeSearchHits(const RecordPiece& piece, std::string_view text, std::size_t from, std::size_t inU,
                                const std::vector<Found>& forward, const std::vector<Found>& reverse,
                                OrderedOutput& out)
{
    const BatchRequest& request = context_.request;
    const std::string& pattern = request.pattern;
    const std::size_t m = pattern.size();
    const auto length = static_cast<long long>(m);
    const std::size_t viewSize = piece.end - piece.begin;
    const auto circle = static_cast<long long>(viewSize);
    std::size_t f = 0;
    std::size_t r = 0;
    while (f < forward.size() || r < reverse.size()) {
        const bool plus = r == reverse.size() || (f < forward.size() && startOf(forward[f]) <= startOf(reverse[r]));
        const Found& hit = plus ? forward[f++] : reverse[r++];
        const std::size_t local = from + static_cast<std::size_t>(startOf(hit) - 1); // 1-based in the stretch
        if (local >= viewSize) {
            continue; // a start past the origin: the circle's first bases again
        }
        const auto start = static_cast<long long>(piece.offset + local) + 1;
        const std::string_view strand = plus ? "+" : "-";
        if (bed(request)) {
            Row(out) << piece.id << start - 1 << start - 1 + length << pattern << 0LL << strand;
            continue;
        }
        const std::string_view matched = text.substr(local, m);
        const long long end = piece.circular ? onCircle(start - 1 + length, circle) : start - 1 + length;
        Row row(out);
        row << piece.id << start << end << strand << pattern;
        if (plus) {
            row << matched;
        } else {
            row.reverseComplementOf(matched, local >= inU);
        }
        if (context_.mismatchColumn) {
            row << mismatchesOf(hit);
        }
    }
}

constexpr std::array searchColumns = {
    TableColumn{"record", "the record's id: the first word of its FASTA header or its LOCUS name"},
    TableColumn{"start", "the first base of the hit, counted from 1 on the forward strand"},
    TableColumn{"end", "its last base (start and end both count); on a circular record a hit over the origin "
                       "ends at a base counted again from 1, below its start"},
    TableColumn{"strand", "+ for the pattern on the given strand, - for it on the other one"},
    TableColumn{"pattern", "PATTERN as searched"},
    TableColumn{"matched", "the bases of the hit, read on its own strand"},
    TableColumn{"mismatches", "with --mismatches only: the letters of PATTERN that the hit's bases do not match",
                options::mismatches},
};

// flatfile's: search's own without the column of --mismatches.
constexpr std::array flatFileColumns = {searchColumns[0], searchColumns[1], searchColumns[2],
                                        searchColumns[3], searchColumns[4], searchColumns[5]};

// --- rich ---

void TableWork::richRows(const RecordPiece& piece, std::string_view view, OrderedOutput& out)
{
    const BatchRequest& request = context_.request;
    const std::string name = request.richKindName + "_rich";
    const auto row = [&](const analysis::LongRichRegion& region) {
        const std::uint64_t length = region.finish - region.start + 1;
        const int percent = static_cast<int>(static_cast<double>(region.counted) / static_cast<double>(length) * 100.0);
        // On a circle a region over the origin ends at a base counted again from 1.
        const std::uint64_t finish =
            piece.circular ? static_cast<std::uint64_t>(onCircle(static_cast<long long>(region.finish),
                                                                 static_cast<long long>(piece.end - piece.begin)))
                           : region.finish;
        if (bed(request)) {
            // BED's end is past its start: a region over the origin keeps the position past the circle's end.
            Row(out) << piece.id << region.start - 1 << region.finish << name << std::min(1000LL, percent * 10LL)
                     << ".";
        } else {
            Row(out) << piece.id << region.start << finish << request.richKindName << length
                     << static_cast<long long>(percent);
        }
    };
    if (piece.circular) {
        // The whole record, read round its origin.
        const auto circle = static_cast<std::uint64_t>(view.size());
        for (const analysis::RichRegion& region :
             analysis::findCircularRichRegions(request.richKind, view, request.minLength, request.minPercentage)) {
            std::uint64_t counted = 0;
            for (auto p = static_cast<std::uint64_t>(region.start); p <= static_cast<std::uint64_t>(region.finish); ++p) {
                counted += analysis::countsLetter(request.richKind, view[(p - 1) % circle]) ? 1 : 0;
            }
            const auto start = piece.offset + static_cast<std::uint64_t>(region.start);
            row({start, start + static_cast<std::uint64_t>(region.finish - region.start), counted});
        }
        return;
    }
    if (!piece.chain) {
        analysis::RichRegionStream scan(request.richKind, request.minLength, request.minPercentage);
        scan.add(view, row);
        scan.finish(row);
        return;
    }
    RecordChain& chain = *piece.chain;
    if (!awaitTurn(chain, piece.index, out)) {
        return;
    }
    if (!chain.rich) {
        chain.rich = std::make_unique<analysis::RichRegionStream>(request.richKind, request.minLength,
                                                                  request.minPercentage);
    }
    chain.rich->add(view, row);
    if (piece.last) {
        chain.rich->finish(row);
    }
    passTurn(chain);
}

constexpr std::array richColumns = {
    TableColumn{"record", "the record's id"},
    TableColumn{"start", "the region's first base, counted from 1"},
    TableColumn{"end", "its last base, the last counted letter of the grown window; on a circular record a region "
                       "over the origin ends at a base counted again from 1, below its start"},
    TableColumn{"kind", "gc, at, purine or pyrimidine"},
    TableColumn{"length", "end - start + 1"},
    TableColumn{"percent", "the whole percentage of counted letters from start to end"},
};

// --- sites ---

std::string_view enzymeName(const analysis::EnzymeEntry& entry)
{
    return entry.label.substr(0, entry.label.find(' '));
}

// The rows are in the order of the enzyme table, each enzyme's in order of
// position: a record of several windows keeps each window's rows by enzyme
// and writes them all once its last window is searched.
void TableWork::sitesRows(const RecordPiece& piece, std::string_view view, OrderedOutput& out)
{
    const BatchRequest& request = context_.request;
    const analysis::EnzymeTable& table = analysis::enzymeTable();
    const analysis::CutPositionTable found = analysis::findAllCutPositions(
        view, analysis::NonBases::PassNoLetter,
        piece.circular ? workspace::Topology::Circular : workspace::Topology::Linear);
    const auto circle = static_cast<long long>(view.size());
    std::vector<std::string> byEnzyme(piece.chain ? table.size() : 0);
    // Each row is the fields of its enzyme around its numbers, put together
    // once for the window: three appends a row.
    const bool asBed = bed(request);
    std::string before;
    std::string after;
    for (std::size_t e = 0; e < table.size(); ++e) {
        const analysis::EnzymeEntry& entry = table[e];
        if (found[e].empty()) {
            continue;
        }
        before.assign(piece.id).push_back('\t');
        if (asBed) {
            after.assign("\t").append(enzymeName(entry)).append("\t0\t+\n");
        } else {
            before.append(enzymeName(entry)).append("\t").append(entry.site).push_back('\t');
            after.assign("\n");
        }
        std::string& text = piece.chain ? byEnzyme[e] : out.text();
        for (const int cut : found[e]) {
            const long long local = cut - entry.cutOffset; // the site's first base, 1-based in the window
            if (local - 1 + entry.siteLength <= static_cast<long long>(piece.carried)) {
                continue; // within the bases carried over: the window before has it
            }
            long long start = static_cast<long long>(piece.offset) + local;
            long long end = start + entry.siteLength - 1;
            if (piece.circular) {
                start = onCircle(start, circle);
                end = onCircle(end, circle);
            }
            const long long cutAt = static_cast<long long>(piece.offset) + cut;
            char numbers[72];
            char* at = numbers;
            char* const numbersEnd = numbers + sizeof numbers;
            if (asBed) {
                at = std::to_chars(at, numbersEnd, start - 1).ptr;
                *at++ = '\t';
                at = std::to_chars(at, numbersEnd, end).ptr;
            } else {
                at = std::to_chars(at, numbersEnd, start).ptr;
                *at++ = '\t';
                at = std::to_chars(at, numbersEnd, end).ptr;
                *at++ = '\t';
                at = std::to_chars(at, numbersEnd, cutAt).ptr;
            }
            // A record of several windows keeps the row with this enzyme's rows for now.
            text.append(before).append(numbers, static_cast<std::size_t>(at - numbers)).append(after);
            if (!piece.chain) {
                out.pass();
            }
        }
    }
    if (!piece.chain) {
        return;
    }
    RecordChain& chain = *piece.chain;
    if (!awaitTurn(chain, piece.index, out)) {
        return;
    }
    // The rows wait by enzyme in memory, beyond a batch's worth in the
    // record's temporary file, a batch at a time (on in memory when none is
    // to be had or a write fails).
    chain.sitesInMemory.resize(table.size());
    for (std::size_t e = 0; e < byEnzyme.size(); ++e) {
        chain.sitesInMemory[e] += byEnzyme[e];
        chain.sitesHeld += byEnzyme[e].size();
    }
    const std::size_t batchBytes = sitesBatchBytes(context_.windowBases);
    if (!piece.last && chain.sitesHeld >= batchBytes && !chain.sitesSpillFailed) {
        spillSites(chain);
    }
    if (piece.last) {
        // Each batch is read on in order, an enzyme after the other, through a
        // buffer of its own.
        struct Cursor {
            std::uint64_t at = 0;
            std::uint64_t end = 0;
            std::string buffered;
            std::size_t used = 0;
        };
        std::vector<Cursor> cursors(chain.sites.size());
        const std::size_t buffer =
            std::clamp<std::size_t>(sitesReadBackBytes(context_.windowBases) / std::max<std::size_t>(cursors.size(), 1),
                                    std::max<std::size_t>(batchBytes / 16, 4), std::size_t{64} << 10);
        for (std::size_t b = 0; b < cursors.size(); ++b) {
            cursors[b].at = chain.sites[b].at;
            cursors[b].end = b + 1 < cursors.size() ? chain.sites[b + 1].at : chain.sitesEnd;
        }
        for (std::size_t e = 0; e < table.size(); ++e) {
            for (std::size_t b = 0; b < cursors.size(); ++b) {
                Cursor& cursor = cursors[b];
                for (std::size_t left = chain.sites[b].lengths[e]; left > 0;) {
                    if (cursor.used == cursor.buffered.size()) {
                        cursor.buffered.resize(
                            static_cast<std::size_t>(std::min<std::uint64_t>(buffer, cursor.end - cursor.at)));
                        cursor.used = 0;
                        if (cursor.buffered.empty() || !io::readAllAt(chain.sitesFile.get(), cursor.buffered.data(),
                                                                      cursor.buffered.size(), cursor.at)) {
                            cursor.buffered.clear(); // the temporary file lost what was written to it
                            cursor.end = cursor.at;
                            break;
                        }
                        cursor.at += cursor.buffered.size();
                    }
                    const std::size_t taken = std::min(left, cursor.buffered.size() - cursor.used);
                    out.text().append(cursor.buffered, cursor.used, taken);
                    cursor.used += taken;
                    left -= taken;
                    out.pass();
                }
            }
            out.text() += chain.sitesInMemory[e];
            out.pass();
        }
        chain.sites.clear();
        chain.sitesInMemory.clear();
        chain.sitesFile.reset();
    }
    passTurn(chain);
}

constexpr std::array sitesColumns = {
    TableColumn{"record", "the record's id"},
    TableColumn{"enzyme", "the enzyme's name, as the map heads its block"},
    TableColumn{"site", "its recognition sequence, IUPAC letters included"},
    TableColumn{"start", "the first base of the site, counted from 1"},
    TableColumn{"end", "its last base; on a circular record a site over the origin ends below its start"},
    TableColumn{"cut", "the first base after the cut, the position the map writes"},
};

// --- translate ---

// NCBI's table numbers of our nine codes, in the order of analysis::geneticCodes().
constexpr std::array<int, 9> ncbiTables = {1, 2, 3, 4, 5, 6, 4, 9, 10};

void TableWork::translateRows(const RecordPiece& piece, std::string_view view, OrderedOutput& out)
{
    const BatchRequest& request = context_.request;
    const analysis::GeneticCode& code = analysis::geneticCodes()[request.geneticCode];
    const analysis::StartCodon& start = analysis::startCodons()[request.startCodon];
    const std::string_view codeName = code.itemText.substr(0, code.itemText.find(' '));
    std::string met;
    const auto row = [&](long long frame, long long first, long long end, std::string_view residues) {
        if (request.startAsMet && residues.front() != 'M') {
            met.assign(residues);
            met.front() = 'M';
            residues = met;
        }
        const auto length = static_cast<long long>(residues.size() - (residues.ends_with('*') ? 1 : 0));
        Row(out) << piece.id << frame << first << end << length << start.itemText << codeName
                 << static_cast<long long>(request.ncbiTable != 0 ? request.ncbiTable : ncbiTables[request.geneticCode])
                 << residues;
    };
    const auto forwardRow = [&](std::uint64_t first, std::string_view residues) {
        const auto at = static_cast<long long>(first);
        row((at - 1) % 3 + 1, at, at - 1 + 3LL * static_cast<long long>(residues.size()), residues);
    };
    // The other strand's proteins come from its 5' end, so after the record's
    // last base; `first` is counted on that strand.
    std::uint64_t recordLength = 0;
    const auto reverseRow = [&](std::uint64_t onOther, std::string_view residues) {
        const auto length = static_cast<long long>(recordLength);
        const long long first = length - static_cast<long long>(onOther) + 1;
        row(-((length - first) % 3 + 1), first, first + 1 - 3LL * static_cast<long long>(residues.size()), residues);
    };
    const bool forward = request.strands != Strands::Reverse;
    const bool reverse = request.strands != Strands::Forward;
    if (piece.circular) {
        // A circle is read round its origin: the whole record is at hand.
        std::string rna(view);
        std::replace(rna.begin(), rna.end(), 't', 'u');
        const auto length = static_cast<long long>(rna.size());
        if (forward) {
            analysis::forEachCircularProtein(rna, start.codon, code.table, [&](int first, std::string_view residues) {
                const long long end = first - 1LL + 3LL * static_cast<long long>(residues.size());
                row((first - 1) % 3 + 1LL, first, onCircle(end, length), residues);
            }, analysis::UnreadableCodons::ReadAsAmbiguous);
        }
        if (reverse) {
            analysis::forEachReverseProtein(
                rna, start.codon, code.table,
                [&](int first, std::string_view residues) {
                    const long long end = first + 1LL - 3LL * static_cast<long long>(residues.size());
                    row(-((length - first) % 3 + 1LL), first, onCircle(end, length), residues);
                },
                analysis::UnreadableCodons::ReadAsAmbiguous, workspace::Topology::Circular);
        }
        return;
    }
    if (!piece.chain) {
        if (forward) {
            analysis::ProteinStream proteins(start.codon, code.table);
            proteins.add(view, forwardRow);
            proteins.finish(forwardRow);
        }
        if (reverse) {
            recordLength = view.size();
            analysis::ProteinStream proteins(start.codon, code.table);
            proteins.add(analysis::reverseComplementRna(view), reverseRow);
            proteins.finish(reverseRow);
        }
        return;
    }
    RecordChain& chain = *piece.chain;
    if (!awaitTurn(chain, piece.index, out)) {
        return;
    }
    if (forward) {
        if (!chain.proteins) {
            chain.proteins = std::make_unique<analysis::ProteinStream>(start.codon, code.table);
        }
        chain.proteins->add(view, forwardRow);
        if (piece.last) {
            chain.proteins->finish(forwardRow);
        }
    }
    if (reverse) {
        // The record's bases wait in a temporary file (in memory when none is
        // to be had) to be read back from the end.
        if (piece.index == 0) {
            chain.basesFile.reset(io::anonymousTemporaryFile());
        }
        if (chain.basesFile.isOpen() && !io::writeAllAt(chain.basesFile.get(), view, chain.basesEnd)) {
            // On in memory, with what the file holds so far.
            chain.basesInMemory.resize(chain.basesEnd);
            if (!io::readAllAt(chain.basesFile.get(), chain.basesInMemory.data(), chain.basesInMemory.size(), 0)) {
                chain.basesInMemory.clear();
            }
            chain.basesFile.reset();
        }
        if (!chain.basesFile.isOpen()) {
            chain.basesInMemory += view; // from the first window on, or from this one on after a failed write
        }
        chain.basesEnd += view.size();
        if (piece.last) {
            recordLength = chain.basesEnd;
            analysis::ProteinStream proteins(start.codon, code.table);
            if (chain.basesFile.isOpen()) {
                std::string block;
                constexpr std::size_t blockSize = std::size_t{256} << 10;
                for (std::uint64_t at = chain.basesEnd; at > 0;) {
                    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, at));
                    at -= size;
                    block.resize(size);
                    if (!io::readAllAt(chain.basesFile.get(), block.data(), size, at)) {
                        break; // the temporary file lost what was written to it
                    }
                    proteins.add(analysis::reverseComplementRna(block), reverseRow);
                }
            } else if (chain.basesInMemory.size() == chain.basesEnd) {
                proteins.add(analysis::reverseComplementRna(chain.basesInMemory), reverseRow);
            }
            proteins.finish(reverseRow);
            chain.basesFile.reset();
            chain.basesInMemory.clear();
        }
    }
    passTurn(chain);
}

constexpr std::array translateColumns = {
    TableColumn{"record", "the record's id"},
    TableColumn{"frame", "1, 2 or 3: the reading frame, (start - 1) mod 3 + 1; with --strand, -1, -2 or -3 on the "
                         "other strand, (length - start) mod 3 + 1 with a minus"},
    TableColumn{"start", "the first base of the start codon, counted from 1 on the forward strand (on the other "
                         "strand the highest base of the protein's codons)"},
    TableColumn{"end", "the last base of the last codon read (the stop codon, when there is one); on the other "
                       "strand the lowest; on a circular record a protein read over the origin ends at a base "
                       "counted again from 1"},
    TableColumn{"length", "the residues of the protein, a final stop not counted"},
    TableColumn{"start_codon", "the start codon, such as AUG"},
    TableColumn{"code", "the genetic code, SGC0 to SGC9"},
    TableColumn{"table", "NCBI's number of that code's translation table"},
    TableColumn{"protein", "the residues in one-letter codes, a stop codon as a final *; a codon holding n or "
                           "another IUPAC letter gives the residue that all its readings share, else X (a gap: X), "
                           "and the protein goes on"},
};

// --- planning: the records cut into windows ---

// The lines a part of each layout starts at: those that begin a record, as
// the record reader reads them.
bool beginsFastaRecord(std::string_view line)
{
    return genefiles::classifyFastaLine(line) == genefiles::FastaLine::header;
}

bool beginsGenBankEntry(std::string_view line)
{
    return genefiles::isLocusLine(line, genefiles::LocusRule::keyword);
}

constexpr analysis::RecordStartLines fastaRecordStarts{{'>', '>', '>'}, 1, beginsFastaRecord};
constexpr analysis::RecordStartLines genBankEntryStarts{{'L', 'L', 'L'}, 6, beginsGenBankEntry};

const analysis::RecordStartLines& recordStartsOf(genefiles::RecordLayout layout)
{
    return layout == genefiles::RecordLayout::GenBank ? genBankEntryStarts : fastaRecordStarts;
}


// Fills windows of bases from the records of a source's inputs, one window
// after the other: on the writing thread over inputs read whole, and on a
// worker over its part of a file. An input that may be read in parts ends the
// window before it and is left to the caller (partsFound).
class TablePlanner {
public:
    // `windowBases`: of each window; none, the run's.
    TablePlanner(const TableContext& context, TableRecordSource& records, std::size_t windowBases = 0)
        : context_(context), records_(records), windowBases_(windowBases != 0 ? windowBases : context.windowBases)
    {
    }

    // The next window into `work` (emptied first); false when it holds no piece.
    bool fill(TableWork& work)
    {
        work.bases.clear();
        work.pieces.clear();
        const std::size_t windowBases = windowBases_;
        work.bases.reserve(std::min<std::size_t>(windowBases, std::size_t{1} << 20) + context_.carry + 64);
        while (!ended_ && !parts_ && work.bases.size() < windowBases) {
            if (reader_ == nullptr) {
                reader_ = records_.nextInput();
                anyRecord_ = false;
                if (reader_ == nullptr) {
                    ended_ = true;
                    break;
                }
                if (std::optional<TableFileParts> parts = records_.inputParts(); parts && worthParts(*parts)) {
                    parts_ = std::move(parts);
                    reader_ = nullptr;
                    break;
                }
            }
            if (!recordOpen_) {
                if (!reader_->nextRecord(id_)) {
                    ended_ = !records_.inputDone(*reader_, anyRecord_);
                    reader_ = nullptr;
                    continue;
                }
                anyRecord_ = true;
                recordOpen_ = true;
                circular_ = context_.request.circular || reader_->circular();
                firstU_ = UINT64_MAX;
                offset_ = 0;
                carried_.clear();
                chain_.reset();
                index_ = 0;
            }
            RecordPiece piece;
            piece.id = id_;
            piece.begin = work.bases.size();
            work.bases += carried_;
            piece.carried = carried_.size();
            piece.offset = offset_ - carried_.size();
            // A circular record is read whole: what runs over its origin needs its first bases at its end.
            piece.circular = circular_;
            const bool more = reader_->moreBases(
                work.bases, circular_ ? std::string::npos : std::max(windowBases, work.bases.size() + 1));
            if (reader_->failed() || reader_->stopped()) {
                // A record cut short gives no more rows.
                work.bases.resize(piece.begin);
                recordOpen_ = false;
                records_.inputDone(*reader_, anyRecord_);
                ended_ = true;
                break;
            }
            piece.end = work.bases.size();
            const std::string_view taken =
                std::string_view(work.bases).substr(piece.begin + piece.carried, piece.end - piece.begin - piece.carried);
            if (firstU_ == UINT64_MAX) {
                if (const std::size_t u = taken.find('u'); u != std::string_view::npos) {
                    firstU_ = offset_ + u;
                }
            }
            piece.firstU = firstU_;
            offset_ += taken.size();
            piece.last = !more;
            if (more || chain_) {
                if (!chain_) {
                    chain_ = std::make_shared<RecordChain>();
                }
                piece.chain = chain_;
                piece.index = index_++;
            }
            if (more) {
                const std::size_t keep = std::min(context_.carry, piece.end - piece.begin);
                carried_.assign(work.bases, piece.end - keep, keep);
            } else {
                recordOpen_ = false;
                chain_.reset();
            }
            work.pieces.push_back(std::move(piece));
        }
        return !work.pieces.empty();
    }

    bool ended() const { return ended_; }
    void end() { ended_ = true; }
    // The input just opened, to be read in parts; taken by the caller.
    std::optional<TableFileParts>& partsFound() { return parts_; }

private:
    // Whether the file is worth reading in parts: given their size (tests),
    // or on several threads when it holds more than one part.
    bool worthParts(TableFileParts& parts) const
    {
        if (parts.size <= parts.begin) {
            return false;
        }
        const std::uint64_t bytes = parts.size - parts.begin;
        if (parts.partBytes == 0) {
            const std::uint64_t threads = context_.threads;
            if (threads < 2) {
                return false;
            }
            parts.partBytes = std::clamp<std::uint64_t>((bytes + 4 * threads - 1) / (4 * threads), minimumPartBytes,
                                                        maximumPartBytes);
            if (bytes > parts.partBytes && !recordsFitParts(parts)) {
                return false;
            }
        }
        return bytes > parts.partBytes;
    }

    // A record longer than a part is read by the worker that begins it, so
    // a file of such records (a chromosome) is read whole instead, its
    // windows on every thread: when a record starts in fewer than three of
    // four windows spread over the file.
    static bool recordsFitParts(const TableFileParts& parts)
    {
        analysis::PartPlan plan;
        plan.fd = parts.fd;
        plan.begin = parts.begin;
        plan.size = parts.size;
        plan.step = parts.partBytes;
        plan.recordStarts = &recordStartsOf(parts.layout);
        const std::uint64_t windows = (parts.size - parts.begin + plan.step - 1) / plan.step;
        const std::atomic<bool> never{false};
        int without = 0;
        for (std::uint64_t i = 1; i <= 4; ++i) {
            plan.window = std::max<std::uint64_t>(1, i * windows / 5);
            without += analysis::partStart(plan, never) ? 0 : 1;
        }
        return without < 2;
    }

    // About four parts a thread, within these.
    static constexpr std::uint64_t minimumPartBytes = std::uint64_t{1} << 20;
    static constexpr std::uint64_t maximumPartBytes = std::uint64_t{32} << 20;

    const TableContext& context_;
    TableRecordSource& records_;
    std::size_t windowBases_;
    genefiles::SequenceRecordReader* reader_ = nullptr;
    bool anyRecord_ = false;
    bool ended_ = false;
    bool recordOpen_ = false;
    std::string id_;
    std::uint64_t offset_ = 0;     // bases of the record open taken so far
    std::uint64_t firstU_ = UINT64_MAX; // the first u among them
    bool circular_ = false;        // the record is read round its origin, whole
    std::string carried_;
    std::shared_ptr<RecordChain> chain_;
    std::size_t index_ = 0;
    std::optional<TableFileParts> parts_;
};

// --- an input read in parts ---


// What the parts of one input share: the plan, and on the writing thread
// what their reading came to so far.
struct PartsInput {
    TableFileParts file;
    analysis::PartPlan plan;
    std::uint64_t windows = 0;
    std::uint64_t planned = 0;
    std::uint64_t written = 0;
    bool planningStopped = false; // a part ended the text, failed or was stopped: the parts after it are dropped
    bool reported = false;
    bool goOn = true;             // what the source said of the end
    TablePartsEnd end;
    std::atomic<std::uint64_t> dropFrom{UINT64_MAX}; // parts from this window on give nothing
};

// What a worker keeps from part to part.
struct PartWorker final : analysis::WorkerState {
    explicit PartWorker(const TableContext& context) : work(context)
    {
        work.alone = true;
    }
    TableWork work;
    std::vector<char> cutBuffer = std::vector<char>(analysis::cutSearchBufferSize);
};

// One input read whole by one part's reader.
class PartRecords final : public TableRecordSource {
public:
    explicit PartRecords(genefiles::SequenceRecordReader& reader) : reader_(reader) {}
    genefiles::SequenceRecordReader* nextInput() override { return given_ ? nullptr : (given_ = true, &reader_); }
    bool inputDone(genefiles::SequenceRecordReader& reader, bool any) override
    {
        anyRecord = any;
        return !reader.failed() && !reader.stopped();
    }
    bool anyRecord = false;

private:
    genefiles::SequenceRecordReader& reader_;
    bool given_ = false;
};

// The rows of the records of one part of a file, read and written on one
// worker window after window.
class PartWork final : public analysis::OrderedWork {
public:
    PartWork(const TableContext& context, std::shared_ptr<PartsInput> parts, std::uint64_t part)
        : context_(context), input(std::move(parts)), window(part)
    {
    }

    void run(OrderedOutput& out) override
    {
        const std::atomic<bool>& stop = out.stopping();
        if (window >= input->dropFrom.load(std::memory_order_relaxed)) {
            return;
        }
        // The window of bases and the cutter's buffer stay with the worker from part to part.
        std::unique_ptr<analysis::WorkerState>& kept = out.workerState();
        if (!kept) {
            kept = std::make_unique<PartWorker>(context_);
        }
        auto& worker = static_cast<PartWorker&>(*kept);
        analysis::PartPlan plan = input->plan;
        plan.window = window;
        const std::optional<std::uint64_t> start = analysis::partStart(plan, stop, worker.cutBuffer);
        if (!start) {
            return; // no record starts in this window: the part before reads on through it
        }
        source = analysis::partSource(plan, *start, stop, worker.cutBuffer);
        const std::size_t block = input->file.readBlock != 0 ? input->file.readBlock : partReadBlock;
        genefiles::SequenceRecordReader reader(*source, input->file.layout, std::string(), block);
        PartRecords records(reader);
        TablePlanner planner(context_, records, std::max<std::size_t>(context_.windowBases / 4, 1));
        TableWork& work = worker.work;
        while (!stop.load(std::memory_order_relaxed) && planner.fill(work)) {
            work.run(out);
        }
        anyRecord = records.anyRecord;
        stopped = reader.stopped();
        failed = reader.failed();
        if (!failed && !stopped && reader.endMarkFound()) {
            // The text ends here: what follows the mark in this part, and every part after it.
            endMark = true;
            const std::uint64_t after = reader.bytesAfterEndMark();
            const std::uint64_t partEnd = *start + source->bytesConsumed();
            bytesAfterEndMark = after + (input->file.size > partEnd ? input->file.size - partEnd : 0);
        }
    }

    // Bytes of each read of a part; its windows are a quarter of the run's:
    // its reader, its window and its rows stay near a megabyte a thread.
    static constexpr std::size_t partReadBlock = std::size_t{256} << 10;

    const TableContext& context_;
    std::shared_ptr<PartsInput> input;
    std::uint64_t window;
    // Set by run(), read by the writer once the part is written.
    std::unique_ptr<io::ByteSource> source;
    bool anyRecord = false;
    bool stopped = false;
    bool failed = false;
    bool endMark = false;
    std::uint64_t bytesAfterEndMark = 0;
};

// The run's pieces, on the writing thread: windows of the inputs read whole,
// and the parts of those read in parts, one input after the other.
class RunPlanner {
public:
    RunPlanner(const TableContext& context, TableRecordSource& records)
        : context_(context), records_(records), windows_(context, records)
    {
    }

    bool plan(std::vector<std::unique_ptr<analysis::OrderedWork>>& into)
    {
        for (;;) {
            if (parts_) {
                PartsInput& input = *parts_;
                if (!input.planningStopped && input.planned < input.windows) {
                    into.push_back(std::make_unique<PartWork>(context_, parts_, input.planned++));
                    return true;
                }
                if (!input.reported) {
                    return true; // nothing before the parts planned are written
                }
                const bool goOn = input.goOn;
                parts_.reset(); // the source may close the file now
                if (!goOn) {
                    windows_.end();
                    return false;
                }
            }
            auto work = std::make_unique<TableWork>(context_);
            const bool any = windows_.fill(*work);
            if (std::optional<TableFileParts>& found = windows_.partsFound(); found) {
                startParts(*found);
                found.reset();
            }
            if (any) {
                into.push_back(std::move(work));
                return true;
            }
            if (!parts_) {
                return false;
            }
        }
    }

    bool keep(const analysis::OrderedWork& work) const
    {
        const auto* part = dynamic_cast<const PartWork*>(&work);
        return part == nullptr || part->window < part->input->dropFrom.load(std::memory_order_relaxed);
    }

    bool written(analysis::OrderedWork& work)
    {
        auto* part = dynamic_cast<PartWork*>(&work);
        if (part == nullptr) {
            return true;
        }
        PartsInput& input = *part->input;
        ++input.written;
        if (part->window < input.dropFrom.load(std::memory_order_relaxed)) {
            input.end.anyRecord = input.end.anyRecord || part->anyRecord;
            if (part->failed || part->stopped || part->endMark) {
                input.planningStopped = true;
                input.dropFrom.store(part->window + 1, std::memory_order_relaxed);
                input.end.stopped = part->stopped;
                input.end.bytesAfterEndMark = part->bytesAfterEndMark;
                if (part->failed) {
                    failedSource_ = std::move(part->source); // kept for the message
                    input.end.failed = failedSource_.get();
                }
            }
        }
        if (!input.reported && input.written == input.planned &&
            (input.planningStopped || input.planned == input.windows)) {
            input.reported = true;
            input.goOn = records_.inputPartsDone(input.end) && !input.end.stopped && input.end.failed == nullptr;
        }
        return true;
    }

private:
    void startParts(const TableFileParts& file)
    {
        auto input = std::make_shared<PartsInput>();
        input->file = file;
        const std::uint64_t step = std::max<std::uint64_t>(file.partBytes, 1);
        input->windows = (file.size - file.begin + step - 1) / step;
        input->plan.fd = file.fd;
        input->plan.begin = file.begin;
        input->plan.size = file.size;
        input->plan.step = step;
        input->plan.cuts = std::make_shared<analysis::WindowCuts>(input->windows);
        input->plan.recordStarts = &recordStartsOf(file.layout);
        parts_ = std::move(input);
    }

    const TableContext& context_;
    TableRecordSource& records_;
    TablePlanner windows_;
    std::shared_ptr<PartsInput> parts_;
    std::unique_ptr<io::ByteSource> failedSource_;
};

} // namespace

const TableLayout searchTable{searchColumns, "PATTERN", "0", TableKind::Search};
const TableLayout flatFileTable{flatFileColumns, "PATTERN", "0", TableKind::Search};
const TableLayout richTable{richColumns, "KIND_rich, such as gc_rich", "ten times the percent column",
                            TableKind::Rich};
const TableLayout sitesTable{sitesColumns, "the enzyme", "0", TableKind::Sites};
const TableLayout translateTable{translateColumns, "", "", TableKind::Translate};

bool writeTableRows(const BatchRequest& request, TableRecordSource& records, std::ostream& out, std::size_t windowBases,
                    const std::function<bool()>& keepGoing)
{
    const TableContext context(request, request.subcommand->table->kind, windowBases);
    RunPlanner planner(context, records);
    analysis::OrderedRunHooks hooks;
    hooks.plan = [&](std::vector<std::unique_ptr<analysis::OrderedWork>>& into) { return planner.plan(into); };
    hooks.keep = [&](const analysis::OrderedWork& work) { return planner.keep(work); };
    hooks.written = [&](analysis::OrderedWork& work) { return planner.written(work); };
    hooks.tick = [&keepGoing] { return !io::stopRequested() && (!keepGoing || keepGoing()); };
    const analysis::OrderedRunEnd end = analysis::runInOrder(context.threads, out, hooks);
    return end != analysis::OrderedRunEnd::ended && !io::stopRequested();
}

std::optional<std::size_t> geneticCodeOfNcbiTable(int number)
{
    if (number == 11) { // bacterial, archaeal and plant plastid: table 1's codons, other starts
        return 0;
    }
    for (std::size_t code = 0; code < ncbiTables.size(); ++code) {
        if (ncbiTables[code] == number) {
            return code;
        }
    }
    return std::nullopt;
}

std::string_view acceptedNcbiTables()
{
    return "1, 2, 3, 4, 5, 6, 9, 10 or 11";
}

} // namespace batch
