// helixbench-batch: the analyses of Helixbench for scripts, without the screen.
#include <malloc.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "batch/BatchRunner.h"
#include "io/StopSignal.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // Each worker of a search allocates in a heap of its own, which malloc
    // grows 128 KiB at a time by default: every growth changes the memory
    // map, and while it does the page faults of all the other workers wait
    // (a 100 MB file on 15 threads took 12 ms, and 10 ms with growths of
    // 4 MiB). The pages are touched only as they are used, so the resident
    // memory stays what the work needs.
    ::mallopt(M_TOP_PAD, 4 << 20);
    // SIGINT, SIGTERM, SIGHUP and SIGPIPE stop the work at its next check; the
    // result file is then left as it was and the process ends by that signal.
    io::catchStopSignals();
    const int code = batch::runBatch(args, batch::BatchStreams{0, 1, std::cerr});
    io::endByStopSignal();
    return code;
}
