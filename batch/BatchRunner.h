#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "batch/BatchCommandLine.h"

namespace batch {

// Where one run reads and writes: descriptors that the caller keeps open (the
// process's 0 and 1), and a stream for messages (standard error).
struct BatchStreams {
    int input = 0;          // read for GENE or FLATFILE "-"
    int output = 1;         // the result when there is no -o, and help texts
    std::ostream& errors;   // one line per message, "helixbench-batch: ..."
};

// Runs a checked request: reads GENE or FLATFILE, runs the same core analysis
// as the matching menu command, and writes its result file to the output
// descriptor or, with -o, to the named file through the crash-safe writer (an
// existing file stays whole unless every byte of the new one was written).
// A gene of more than 14000 letters is cut to its first 14000 with a note on
// `errors`. Returns exitSuccess, or exitFileError after a message naming the
// file and the reason ("Cannot read genes/x.txt: No such file or directory").
// Nothing but the result ever goes to the output.
int runRequest(const BatchRequest& request, const BatchStreams& streams);

// The routines of the subcommands, each over one request of its own kind.
int runSearch(const BatchRequest& request, const BatchStreams& streams);
int runFlatFile(const BatchRequest& request, const BatchStreams& streams);
int runRich(const BatchRequest& request, const BatchStreams& streams);
int runSites(const BatchRequest& request, const BatchStreams& streams);
int runTranslate(const BatchRequest& request, const BatchStreams& streams);
int runConvert(const BatchRequest& request, const BatchStreams& streams);
int runDigest(const BatchRequest& request, const BatchStreams& streams);
int runCutters(const BatchRequest& request, const BatchStreams& streams);
int runMap(const BatchRequest& request, const BatchStreams& streams);
int runPlot(const BatchRequest& request, const BatchStreams& streams);

// The id of a record that has none in its file (a Raw Data gene, plain text):
// the file's name without its directories and its last extension, blanks made
// underscores so that it stays one field; "stdin" for "-".
std::string nameOfInput(const std::string& operand);

// The whole tool: parses `args` (the arguments after the program name), shows
// the help or the version on the output, reports a usage error on `errors`
// (exitUsageError) or runs the request. Returns the process's exit code.
int runBatch(std::span<const std::string_view> args, const BatchStreams& streams);

} // namespace batch
