#include "batch/BatchRunner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/Digest.h"
#include "analysis/FlatFileRun.h"
#include "analysis/ContentPlot.h"
#include "analysis/FlatFileSearch.h"
#include "analysis/GeneDrawing.h"
#include "analysis/GeneMap.h"
#include "analysis/GeneticCodes.h"
#include "analysis/RestrictionMap.h"
#include "analysis/RichScan.h"
#include "analysis/SequenceSearch.h"
#include "analysis/StrandSearch.h"
#include "analysis/Translation.h"
#include "batch/BatchSubcommands.h"
#include "batch/BatchTables.h"
#include "batch/GeneTables.h"
#include "genefiles/SequenceRecords.h"
#include "genefiles/StandardFormats.h"
#include "io/AtomicFile.h"
#include "io/ByteSource.h"
#include "io/DescriptorOutput.h"
#include "io/FileDescriptor.h"
#include "io/FileResult.h"
#include "io/InputFile.h"
#include "io/StopSignal.h"
#include "genefiles/FastaLines.h"
#include "genefiles/GeneFileFormat.h"
#include "genefiles/SequenceImport.h"
#include "genefiles/TextLineReader.h"
#include "workspace/GeneWorkspace.h"

namespace batch {

namespace {

using io::FileResult;
using workspace::GeneKind;

constexpr std::string_view messagePrefix = "helixbench-batch: ";
constexpr std::string_view standardInputName = "standard input";
constexpr std::string_view standardOutputName = "standard output";

// GENE or FLATFILE, open for reading: standard input for "-", else the named
// file. Pipes and devices are read too (a script may pass `<(zcat x.gz)`);
// only a directory is refused. Opening never waits: a FIFO without a writer
// yet is opened at once, and the read then waits for its data as for a pipe's
// (a stop signal ends that wait).
class InputFile {
public:
    InputFile(int fd, bool owned, std::string name) : fd_(fd), name_(std::move(name))
    {
        if (owned) {
            owned_.reset(fd);
        }
    }
    InputFile(io::FileDescriptor owned, std::string name)
        : fd_(owned.get()), owned_(std::move(owned)), name_(std::move(name))
    {
    }

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

private:
    int fd_;
    io::FileDescriptor owned_;  // closes fd_ unless it is standard input
    std::string name_;
};

io::FileResult<InputFile> openInput(const std::string& operand, int standardInput)
{
    if (operand == "-") {
        return InputFile(standardInput, false, std::string(standardInputName));
    }
    io::FileResult<io::OpenedInput> opened = io::openInput(operand, operand, [] { return !io::stopRequested(); });
    if (!opened) {
        return io::FileResult<InputFile>::failure(opened.error());
    }
    if (opened.value().cancelled) { // a stop signal while waiting for a FIFO's writer
        return io::FileResult<InputFile>::failure(io::cannotReadMessage(operand, EINTR));
    }
    return io::FileResult<InputFile>(InputFile(std::move(opened.value().fd), operand));
}

GeneKind slotOf(GeneReading reading)
{
    switch (reading) {
    case GeneReading::Fasta: return GeneKind::Fasta;
    case GeneReading::GenBank: return GeneKind::GenBank;
    case GeneReading::RawData:
    case GeneReading::Text: break;
    }
    return GeneKind::RawData;
}

// Reads the gene into `genes` (a cleared workspace) and returns the slot that
// holds it: as Add a Gene for plain text (into `textSlot`), as Load a Gene for
// a layout.
io::FileResult<GeneKind> readGene(const BatchRequest& request, const InputFile& input, workspace::GeneWorkspace& genes,
                              std::ostream& errors, GeneKind textSlot = GeneKind::RawData,
                              workspace::Topology* topology = nullptr)
{
    // gzip input is decompressed on the way, whatever its name.
    const std::unique_ptr<io::ByteSource> source = io::openByteSource(input.fd());
    io::SourceStreamBuffer buffer(*source);
    std::istream in(&buffer);
    genefiles::TextLineReader lines(in);
    GeneKind slot = slotOf(request.reading);
    genefiles::SequenceImport imported;
    if (request.reading == GeneReading::Text) {
        slot = textSlot;
        imported = genefiles::importSequenceLines(lines, genes.sequence(slot));
    } else {
        if (std::string other = genefiles::otherLayoutMessage(slot, lines, input.name()); !other.empty()) {
            return io::FileResult<GeneKind>::failure(std::move(other));
        }
        imported = genefiles::readGeneFile(slot, lines, genes);
    }
    if (source->failed()) {
        return io::FileResult<GeneKind>::failure(io::sourceError(input.name(), *source));
    }
    if (lines.failed()) {
        return io::FileResult<GeneKind>::failure(genefiles::readFailure(input.name(), lines));
    }
    for (const std::string& note : genefiles::importNotes(imported)) {
        errors << messagePrefix << "note: " << input.name() << ": " << note << '\n';
    }
    if (topology != nullptr) {
        // --circular, or a GenBank record's LOCUS line.
        const bool circular =
            request.circular || imported.circular || genes.circular(slot);
        *topology = circular ? workspace::Topology::Circular : workspace::Topology::Linear;
    }
    return slot;
}

using ResultProducer = std::function<bool(std::ostream&)>;

// The descriptor that a name of an open descriptor stands for: /dev/stdout,
// /dev/stderr, /dev/fd/N and /proc/self/fd/N (a process substitution's
// name); none for any other name. The result is written to that descriptor,
// whatever it is (a pipe, a terminal, a file, even one deleted since).
std::optional<int> descriptorNamed(const std::string& path)
{
    if (path == "/dev/stdout") {
        return 1;
    }
    if (path == "/dev/stderr") {
        return 2;
    }
    std::string_view number;
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.starts_with(prefix)) {
            number = std::string_view(path).substr(prefix.size());
        }
    }
    if (number.empty() || number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(std::string(number));
}

// A file by device and inode, to tell two names of one file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool regular = false;
    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

std::optional<FileIdentity> identityOf(const struct stat& st)
{
    return FileIdentity{st.st_dev, st.st_ino, S_ISREG(st.st_mode)};
}

std::optional<FileIdentity> identityOfDescriptor(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? identityOf(st) : std::nullopt;
}

std::optional<FileIdentity> identityOfName(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? identityOf(st) : std::nullopt;
}

std::string inQuotes(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// What is wrong with the files of a request that only the file system shows:
// one stream given twice (standard input as '-' and /dev/stdin, a FIFO under
// two names), which only one of them would read, or an output that is one of
// the inputs, which writing it would destroy. Empty when nothing is.
std::string refusedFiles(const BatchRequest& request, const BatchStreams& streams)
{
    const std::vector<std::string> single{request.input};
    const std::vector<std::string>& operands = request.inputs.empty() ? single : request.inputs;
    std::vector<std::optional<FileIdentity>> inputs;
    for (const std::string& operand : operands) {
        inputs.push_back(operand == "-" ? identityOfDescriptor(streams.input) : identityOfName(operand));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            // A regular file gives the same bytes to each of its names; a stream only once.
            if (inputs[i] && inputs[j] && *inputs[i] == *inputs[j] &&
                (!inputs[i]->regular || operands[i] == "-" || operands[j] == "-")) {
                return "the same input given twice: " + inQuotes(operands[j]) + " and " + inQuotes(operands[i]);
            }
        }
    }
    std::optional<FileIdentity> output;
    std::string outputName = "standard output";
    if (!request.outputPath) {
        output = identityOfDescriptor(streams.output);
    } else if (const std::optional<int> fd = descriptorNamed(*request.outputPath)) {
        output = identityOfDescriptor(*fd == 1 ? streams.output : *fd);
        outputName = "the output " + inQuotes(*request.outputPath);
    } else {
        output = identityOfName(*request.outputPath);
        outputName = "the output " + inQuotes(*request.outputPath);
    }
    // Only a regular file is destroyed by writing it; a terminal or a pipe may be both.
    for (std::size_t i = 0; output && output->regular && i < inputs.size(); ++i) {
        if (inputs[i] && *inputs[i] == *output) {
            return outputName + " is the input " + inQuotes(operands[i]) +
                   ": nothing is written, so that the input stays as it is";
        }
    }
    return {};
}

// Whether `path` is the null device, which takes the result and keeps nothing.
bool isNullDevice(const std::string& path)
{
    struct stat target {};
    struct stat null {};
    return ::stat(path.c_str(), &target) == 0 && S_ISCHR(target.st_mode) && ::stat("/dev/null", &null) == 0 &&
           target.st_rdev == null.st_rdev;
}

// Writes what `produce` gives to an open descriptor, reporting a failed write by `name`.
int deliverTo(int fd, std::string_view name, const BatchStreams& streams, const ResultProducer& produce)
{
    io::DescriptorOutput buffer(fd);
    std::ostream out(&buffer);
    const bool produced = produce(out);
    if (!buffer.flushAll()) {
        if (!io::stopRequested()) {
            streams.errors << messagePrefix << io::cannotWriteMessage(name, buffer.errorNumber()) << '\n';
        }
        return exitFileError;
    }
    return produced ? exitSuccess : exitFileError;
}

// Writes what `produce` gives to the output descriptor or the -o file. A
// producer that returns false has already reported why. After a stop signal
// nothing more is said: the process ends by that signal.
int deliver(const BatchRequest& request, const BatchStreams& streams, const ResultProducer& produce)
{
    if (!request.outputPath) {
        return deliverTo(streams.output, standardOutputName, streams, produce);
    }
    const std::string& path = *request.outputPath;
    if (const std::optional<int> fd = descriptorNamed(path)) {
        if (*fd == 1) {
            return deliverTo(streams.output, standardOutputName, streams, produce);
        }
        const int flags = ::fcntl(*fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            streams.errors << messagePrefix << io::cannotWriteMessage(path, EBADF) << '\n';
            return exitFileError;
        }
        return deliverTo(*fd, path, streams, produce);
    }
    if (isNullDevice(path)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            streams.errors << messagePrefix << io::cannotWriteMessage(path, errno) << '\n';
            return exitFileError;
        }
        const int code = deliverTo(fd, path, streams, produce);
        ::close(fd);
        return code;
    }
    const io::WriteResult written = io::writeFileAtomically(path, produce);
    if (written.failed() && !io::stopRequested()) {
        streams.errors << messagePrefix << written.error << '\n';
    }
    return written.written() ? exitSuccess : exitFileError;
}

// A message about the input, unless a stop signal is what ended the work.
void reportInputFailure(const BatchStreams& streams, const std::string& message)
{
    if (!io::stopRequested()) {
        streams.errors << messagePrefix << message << '\n';
    }
}

using GeneResult = std::function<void(workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out)>;

// Opens GENE, reads it and writes what `result` makes of it.
int runOnGene(const BatchRequest& request, const BatchStreams& streams, const GeneResult& result,
              GeneKind textSlot = GeneKind::RawData, workspace::Topology* topology = nullptr)
{
    auto input = openInput(request.input, streams.input);
    if (!input) {
        reportInputFailure(streams, input.error());
        return exitFileError;
    }
    // Three slots of 14000 bases: too large for a comfortable stack frame.
    const auto genes = std::make_unique<workspace::GeneWorkspace>();
    const auto slot = readGene(request, input.value(), *genes, streams.errors, textSlot, topology);
    if (!slot) {
        reportInputFailure(streams, slot.error());
        return exitFileError;
    }
    return deliver(request, streams, [&](std::ostream& out) {
        result(*genes, slot.value(), out);
        return true;
    });
}

} // namespace

std::string nameOfInput(const std::string& operand)
{
    if (operand == "-") {
        return "stdin";
    }
    std::string name = std::filesystem::path(operand).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    return name.empty() ? std::string("stdin") : name;
}

namespace {

std::optional<genefiles::RecordLayout> recordLayoutOf(GeneReading reading)
{
    switch (reading) {
    case GeneReading::Fasta: return genefiles::RecordLayout::Fasta;
    case GeneReading::GenBank: return genefiles::RecordLayout::GenBank;
    case GeneReading::RawData: return genefiles::RecordLayout::Text;
    case GeneReading::Text: break;
    }
    return std::nullopt;
}

// The inputs of a table, opened in turn, with the messages and notes on them.
class TableInputs final : public TableRecordSource {
public:
    TableInputs(const BatchStreams& streams, std::optional<genefiles::RecordLayout> layout,
                std::span<const std::string> operands, unsigned threads)
        : streams_(streams), layout_(layout), operands_(operands), threads_(threads)
    {
    }

    genefiles::SequenceRecordReader* nextInput() override
    {
        reader_.reset();
        source_.reset();
        file_.reset();
        if (failed_ || next_ >= operands_.size()) {
            return nullptr;
        }
        const std::string& operand = operands_[next_++];
        auto input = openInput(operand, streams_.input);
        if (!input) {
            reportInputFailure(streams_, input.error());
            failed_ = true;
            return nullptr;
        }
        file_ = std::make_unique<InputFile>(std::move(input.value()));
        // A named regular file may be read in parts; standard input is read as it comes.
        struct stat info {};
        const off_t begin = ::lseek(file_->fd(), 0, SEEK_CUR);
        plain_ = operand != "-" && ::fstat(file_->fd(), &info) == 0 && S_ISREG(info.st_mode) && begin >= 0;
        textBegin_ = plain_ ? static_cast<std::uint64_t>(begin) : 0;
        textEnd_ = plain_ ? static_cast<std::uint64_t>(info.st_size) : 0;
        // gzip input is decompressed on the way, whatever its name (a BGZF file on
        // the run's threads, since the inputs are read one after another).
        bool compressed = false;
        source_ = io::openByteSource(file_->fd(), &compressed, nullptr, threads_);
        plain_ = plain_ && !compressed;
        reader_ = std::make_unique<genefiles::SequenceRecordReader>(*source_, layout_, nameOfInput(operand));
        return reader_.get();
    }

    std::optional<TableFileParts> inputParts() override
    {
        if (!plain_) {
            return std::nullopt;
        }
        // The layout as the whole file's reader sees it at the file's start.
        const genefiles::RecordLayout layout = reader_->layout();
        if (layout == genefiles::RecordLayout::Text || reader_->failed()) {
            return std::nullopt;
        }
        TableFileParts parts;
        parts.fd = file_->fd();
        parts.begin = textBegin_;
        parts.size = textEnd_;
        parts.layout = layout;
        return parts;
    }

    bool inputPartsDone(const TablePartsEnd& end) override
    {
        if (end.stopped) {
            failed_ = true;
            return false;
        }
        if (end.failed != nullptr) {
            reportInputFailure(streams_, io::sourceFailureMessage(file_->name(), *end.failed));
            failed_ = true;
            return false;
        }
        inputNotes(end.anyRecord, end.bytesAfterEndMark);
        return true;
    }

    bool inputDone(genefiles::SequenceRecordReader& records, bool anyRecord) override
    {
        if (records.stopped()) {
            failed_ = true;
            return false; // the process ends by the signal; nothing more is said
        }
        if (records.failed()) {
            reportInputFailure(streams_, io::sourceFailureMessage(file_->name(), *source_));
            failed_ = true;
            return false;
        }
        inputNotes(anyRecord, records.bytesAfterEndMark());
        return true;
    }

    bool failed() const { return failed_; }

private:
    // The notes on an input read to its end.
    void inputNotes(bool anyRecord, std::uint64_t bytesAfterEndMark)
    {
        if (!source_->note().empty()) {
            streams_.errors << messagePrefix << "note: " << file_->name() << ": " << source_->note() << ".\n";
        }
        if (const std::uint64_t unread = bytesAfterEndMark; unread > 0) {
            streams_.errors << messagePrefix << "note: " << file_->name() << ": " << analysis::endMarkMessage(unread)
                            << '\n';
        }
        if (!anyRecord) {
            // An empty table must not pass for a search that found nothing.
            const char* what = !layout_                                     ? "records"
                               : *layout_ == genefiles::RecordLayout::Fasta   ? "FASTA records"
                               : *layout_ == genefiles::RecordLayout::GenBank ? "GenBank entries"
                                                                             : "records";
            streams_.errors << messagePrefix << "note: " << file_->name() << ": The file holds no " << what << ".\n";
        }
    }

    const BatchStreams& streams_;
    std::optional<genefiles::RecordLayout> layout_;
    std::span<const std::string> operands_;
    unsigned threads_;
    std::size_t next_ = 0;
    bool failed_ = false;
    std::unique_ptr<InputFile> file_;
    std::unique_ptr<io::ByteSource> source_;
    std::unique_ptr<genefiles::SequenceRecordReader> reader_;
    bool plain_ = false;          // a regular, uncompressed file, named
    std::uint64_t textBegin_ = 0; // its text: from where its descriptor stood
    std::uint64_t textEnd_ = 0;   // to its size
};

// Every record of each input in turn, as the rows of the subcommand's table
// under one header line. An input that cannot be read ends the table there,
// with a message, after the rows of the inputs before it.
int runTable(const BatchRequest& request, const BatchStreams& streams, std::optional<genefiles::RecordLayout> layout,
             std::span<const std::string> operands)
{
    return deliver(request, streams, [&](std::ostream& out) {
        if (request.format == TableFormat::Tsv) {
            writeTableHeader(request, out);
        }
        TableInputs inputs(streams, layout, operands,
                           request.jobs != 0 ? request.jobs : analysis::onlineProcessors());
        const bool completed = writeTableRows(request, inputs, out);
        // An output failure is in the stream's state, reported by deliver.
        return completed && !inputs.failed();
    });
}

int runTable(const BatchRequest& request, const BatchStreams& streams, std::optional<genefiles::RecordLayout> layout)
{
    return runTable(request, streams, layout, std::span<const std::string>(&request.input, 1));
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// convert --to fasta-standard or genbank-standard: the gene under the id and
// description its input gives (the FASTA name, the LOCUS name and DEFINITION),
// or under the file's name.
void writeStandardLayout(const BatchRequest& request, const workspace::GeneWorkspace& genes, GeneKind slot,
                         std::ostream& out, workspace::Topology topology)
{
    std::string id;
    std::string description;
    if (request.reading == GeneReading::Fasta) {
        const std::string name = trimmed(genes.fastaName.view());
        const auto blank = name.find(' ');
        id = name.substr(0, blank);
        description = blank == std::string::npos ? std::string() : trimmed(std::string_view(name).substr(blank));
    } else if (request.reading == GeneReading::GenBank) {
        const std::string locus = trimmed(genes.genBankHeader.field(1).view());
        id = locus.substr(0, locus.find(' '));
        description = trimmed(genes.genBankHeader.field(2).view());
    }
    if (id.empty()) {
        id = nameOfInput(request.input);
    }
    const std::string_view bases = genes.sequence(slot).sequence();
    const bool circular = topology == workspace::Topology::Circular;
    if (request.layout == GeneKind::GenBank) {
        workspace::GenBankRecord record = slot == GeneKind::GenBank ? genes.genBankHeader.record
                                                                    : workspace::GenBankRecord{};
        if (circular) {
            record.topology = workspace::Topology::Circular;
        }
        genefiles::writeStandardGenBank(id, description, bases, out, record);
    } else {
        // NCBI's modifier in the definition line, as its submission tools read it.
        genefiles::writeStandardFasta(id, genefiles::descriptionWithTopology(description, topology), bases, out);
    }
}

} // namespace

int runRequest(const BatchRequest& request, const BatchStreams& streams)
{
    if (const std::string refusal = refusedFiles(request, streams); !refusal.empty()) {
        streams.errors << usageErrorText(*request.subcommand, refusal);
        return exitUsageError;
    }
    return request.subcommand->run(request, streams);
}

int runSearch(const BatchRequest& request, const BatchStreams& streams)
{
    if (request.format) {
        return runTable(request, streams, recordLayoutOf(request.reading));
    }
    const auto strands = request.strands == Strands::Both      ? analysis::SearchStrands::Both
                         : request.strands == Strands::Reverse ? analysis::SearchStrands::Reverse
                                                               : analysis::SearchStrands::Forward;
    // Forward hits on a linear gene write the lines of Search for a Sequence.
    workspace::Topology topology = workspace::Topology::Linear;
    return runOnGene(
        request, streams,
        [&](workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out) {
            const std::string_view bases = analysis::bufferSequence(genes.sequence(slot));
            const int circle = topology == workspace::Topology::Circular ? static_cast<int>(bases.size()) : 0;
            const std::vector<analysis::StrandHit> hits = analysis::findStrandMatches(
                bases, request.pattern, strands, request.iupac, topology, request.mismatches);
            if (request.mismatches > 0) {
                analysis::writeMismatchSearchResult(out, hits, bases, request.pattern, request.iupac, circle);
            } else {
                analysis::writeStrandSearchResult(out, hits, circle);
            }
        },
        GeneKind::RawData, &topology);
}

// Each thread of the flat-file search holds at most two files open at a time
// (its input, and the temporary of results waiting for their turn), each of
// the two units planned beyond the threads one; a few more are for the
// program itself (its standard streams, the result's temporary, the directory).
constexpr rlim_t filesPerThread = 2;
constexpr rlim_t filesBeyondThreads = 4 + 16;

// The threads of the flat-file search: -j (or the online processors), as many
// as the open-file limit allows once the soft limit is raised to the hard one,
// with a note when -j had to be lowered.
unsigned threadsWithinOpenFileLimit(const BatchRequest& request, const BatchStreams& streams)
{
    const unsigned wanted = request.jobs != 0 ? request.jobs : analysis::onlineProcessors();
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return wanted;
    }
    if (limit.rlim_cur != RLIM_INFINITY && (limit.rlim_max == RLIM_INFINITY || limit.rlim_cur < limit.rlim_max)) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    if (limit.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    const rlim_t open = limit.rlim_cur;
    const rlim_t most = open > filesBeyondThreads + filesPerThread ? (open - filesBeyondThreads) / filesPerThread : 1;
    if (wanted <= most) {
        return wanted;
    }
    const unsigned capped = static_cast<unsigned>(most);
    if (request.jobs != 0) {
        streams.errors << messagePrefix << "note: -j " << request.jobs << " is more than the open-file limit of "
                       << open << " files allows: searching with " << capped << " threads\n";
    }
    return capped;
}

int runFlatFile(const BatchRequest& request, const BatchStreams& streams)
{
    if (request.format) {
        return runTable(request, streams, genefiles::RecordLayout::GenBank, request.inputs);
    }
    std::vector<analysis::FlatFileInput> inputs;
    inputs.reserve(request.inputs.size());
    for (const std::string& operand : request.inputs) {
        if (operand == "-") {
            inputs.push_back({std::string(standardInputName), {}, streams.input});
        } else {
            inputs.push_back({operand, operand, -1});
        }
    }
    analysis::FlatFileRunOptions options;
    options.workers = threadsWithinOpenFileLimit(request, streams);
    options.wholeEntries = request.wholeEntries;
    options.progress = [](std::uint64_t, std::uint64_t) { return !io::stopRequested(); };
    return deliver(request, streams, [&](std::ostream& out) {
        const analysis::FlatFileRunReport report = analysis::runFlatFileSearch(inputs, request.pattern, out, options);
        // Notes on the files searched whole, in order, also before a failure.
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (report.entriesCut[i] > 0) {
                streams.errors << messagePrefix << "note: " << inputs[i].name << ": "
                               << analysis::entriesCutMessage(report.cutEntryBases[i]) << '\n';
            }
            // A file of no entries must not pass for one whose entries hold no hit.
            if (i < report.inputsSearched && report.entriesOf[i] == 0) {
                streams.errors << messagePrefix << "note: " << inputs[i].name << ": The file holds no GenBank entry.\n";
            }
            if (!report.notes[i].empty()) {
                streams.errors << messagePrefix << "note: " << inputs[i].name << ": " << report.notes[i] << ".\n";
            }
            if (report.bytesAfterEndMark[i] > 0) {
                streams.errors << messagePrefix << "note: " << inputs[i].name << ": "
                               << analysis::endMarkMessage(report.bytesAfterEndMark[i]) << '\n';
            }
        }
        if (report.end == analysis::FlatFileSearchEnd::readFailed) {
            reportInputFailure(streams, report.failure);
            return false;
        }
        // A cancel comes from a stop signal, after which nothing more is said; an
        // output failure is in the stream's state, reported by deliver.
        return report.end != analysis::FlatFileSearchEnd::cancelled;
    });
}

int runRich(const BatchRequest& request, const BatchStreams& streams)
{
    if (request.format) {
        return runTable(request, streams, recordLayoutOf(request.reading));
    }
    workspace::Topology topology = workspace::Topology::Linear;
    return runOnGene(
        request, streams,
        [&](workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out) {
            if (topology == workspace::Topology::Circular) {
                analysis::writeCircularRichRegions(request.richKind, genes.sequence(slot), request.minLength,
                                                   request.minPercentage, out);
            } else {
                analysis::writeRichRegions(request.richKind, genes.sequence(slot), request.minLength,
                                           request.minPercentage, out);
            }
        },
        GeneKind::RawData, &topology);
}

int runSites(const BatchRequest& request, const BatchStreams& streams)
{
    if (request.format) {
        return runTable(request, streams, recordLayoutOf(request.reading));
    }
    workspace::Topology topology = workspace::Topology::Linear;
    return runOnGene(
        request, streams,
        [&](workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out) {
            analysis::writeRestrictionMap(genes.sequence(slot), out, topology);
        },
        GeneKind::RawData, &topology);
}

int runTranslate(const BatchRequest& request, const BatchStreams& streams)
{
    if (request.format) {
        return runTable(request, streams, recordLayoutOf(request.reading));
    }
    analysis::TranslationChoices choices;
    choices.strands = request.strands == Strands::Both      ? analysis::TranslationStrands::Both
                      : request.strands == Strands::Reverse ? analysis::TranslationStrands::Reverse
                                                            : analysis::TranslationStrands::Forward;
    choices.startAsMet = request.startAsMet;
    return runOnGene(
        request, streams,
        [&](workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out) {
            analysis::writeTranslation(genes.sequence(slot), analysis::geneticCodes()[request.geneticCode],
                                       analysis::startCodons()[request.startCodon].codon, out, choices);
        },
        GeneKind::RawData, &choices.topology);
}

int runMap(const BatchRequest& request, const BatchStreams& streams)
{
    workspace::Topology topology = workspace::Topology::Linear;
    return runOnGene(
        request, streams,
        [&](workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out) {
            analysis::GeneSketch sketch = analysis::geneSketchOf(genes, slot);
            if (request.reading == GeneReading::Text) {
                sketch.name = nameOfInput(request.input);
            }
            sketch.circular = topology == workspace::Topology::Circular;
            const analysis::CutPositionTable cuts =
                analysis::findAllCutPositions(sketch.bases, analysis::NonBases::AsInGene, topology);
            std::vector<std::string> unknown;
            sketch.sites = analysis::siteMarks(cuts, analysis::chooseEnzymes(request.enzymes, cuts, unknown));
            analysis::writeMapSvg(sketch, out);
        },
        GeneKind::RawData, &topology);
}

// digest --format tsv: the fragments of every record of GENE, each read whole
// (linear, or circular with --circular or a circular LOCUS line), the
// enzymes chosen for each record by its own cuts (unique: its unique cutters).
int runDigestTable(const BatchRequest& request, const BatchStreams& streams)
{
    return deliver(request, streams, [&](std::ostream& out) {
        analysis::writeFragmentTableHeader(out);
        TableInputs inputs(streams, recordLayoutOf(request.reading), std::span<const std::string>(&request.input, 1),
                           1);
        while (genefiles::SequenceRecordReader* reader = inputs.nextInput()) {
            genefiles::SequenceRecord record;
            bool any = false;
            while (reader->next(record)) {
                any = true;
                const workspace::Topology topology = request.circular || record.circular
                                                         ? workspace::Topology::Circular
                                                         : workspace::Topology::Linear;
                const analysis::CutPositionTable cuts =
                    analysis::findAllCutPositions(record.bases, analysis::NonBases::PassNoLetter, topology);
                std::vector<std::string> unknown;
                const std::vector<std::size_t> enzymes = analysis::chooseEnzymes(request.enzymes, cuts, unknown);
                analysis::writeFragmentRows(
                    record.id,
                    analysis::digestFragments(static_cast<int>(record.bases.size()), enzymes, topology, cuts), out);
                if (io::stopRequested() || !out) {
                    return false;
                }
            }
            if (!inputs.inputDone(*reader, any)) {
                return false;
            }
        }
        return !inputs.failed();
    });
}

int runDigest(const BatchRequest& request, const BatchStreams& streams)
{
    if (request.format) {
        return runDigestTable(request, streams);
    }
    workspace::Topology topology = workspace::Topology::Linear;
    return runOnGene(
        request, streams,
        [&](workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out) {
            const std::string_view bases = analysis::bufferSequence(genes.sequence(slot));
            const analysis::CutPositionTable cuts =
                analysis::findAllCutPositions(bases, analysis::NonBases::AsInGene, topology);
            std::vector<std::string> unknown;
            analysis::DigestHeading heading;
            heading.gene = request.reading == GeneReading::Text ? nameOfInput(request.input)
                                                                : analysis::geneSketchOf(genes, slot).name;
            heading.length = static_cast<int>(bases.size());
            heading.topology = topology;
            heading.enzymes = analysis::chooseEnzymes(request.enzymes, cuts, unknown);
            const std::vector<analysis::Fragment> fragments =
                analysis::digestFragments(heading.length, heading.enzymes, topology, cuts);
            analysis::writeDigest(heading, fragments, out);
        },
        GeneKind::RawData, &topology);
}

int runCutters(const BatchRequest& request, const BatchStreams& streams)
{
    workspace::Topology topology = workspace::Topology::Linear;
    return runOnGene(
        request, streams,
        [&](workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out) {
            const analysis::CutPositionTable cuts = analysis::findAllCutPositions(
                analysis::bufferSequence(genes.sequence(slot)), analysis::NonBases::AsInGene, topology);
            analysis::writeCutterSummary(analysis::summarizeCutters(cuts), cuts, out);
        },
        GeneKind::RawData, &topology);
}

int runPlot(const BatchRequest& request, const BatchStreams& streams)
{
    return runOnGene(request, streams, [&](workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out) {
        analysis::GeneSketch sketch = analysis::geneSketchOf(genes, slot);
        if (request.reading == GeneReading::Text) {
            sketch.name = nameOfInput(request.input);
        }
        analysis::writePlotSvg(sketch.name, static_cast<int>(sketch.bases.size()),
                               analysis::slidingWindows(sketch.bases, request.richKind, request.window, request.step),
                               request.richKind, request.window, request.step, {}, out);
    });
}

// Plain text goes straight into the slot written, so its fields stay blank.
int runConvert(const BatchRequest& request, const BatchStreams& streams)
{
    const GeneKind layout = request.layout.value_or(GeneKind::Fasta);
    workspace::Topology topology = workspace::Topology::Linear;
    return runOnGene(
        request, streams,
        [&](workspace::GeneWorkspace& genes, GeneKind slot, std::ostream& out) {
            if (request.standardLayout) {
                writeStandardLayout(request, genes, slot, out, topology);
                return;
            }
            if (slot != layout) {
                genes.sequence(layout) = genes.sequence(slot);
            }
            if (topology == workspace::Topology::Circular) {
                genes.setTopology(layout, topology);
            }
            genefiles::writeGeneFile(layout, genes, out);
        },
        layout, &topology);
}

int runBatch(std::span<const std::string_view> args, const BatchStreams& streams)
{
    const ParsedCommandLine parsed = parseCommandLine(args);
    switch (parsed.action) {
    case ParsedCommandLine::Action::UsageError:
        streams.errors << parsed.text;
        return exitUsageError;
    case ParsedCommandLine::Action::ShowHelp:
    case ParsedCommandLine::Action::ShowVersion: {
        BatchRequest toStandardOutput;
        return deliver(toStandardOutput, streams, [&](std::ostream& out) {
            out << parsed.text;
            return true;
        });
    }
    case ParsedCommandLine::Action::Run:
        break;
    }
    return runRequest(parsed.request, streams);
}

} // namespace batch
