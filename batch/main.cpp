// helixbench-batch: the analyses of Helixbench for scripts, without the screen.
#include <iostream>
#include <string_view>
#include <vector>

#include "batch/BatchRunner.h"
#include "io/StopSignal.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // SIGINT, SIGTERM, SIGHUP and SIGPIPE stop the work at its next check; the
    // result file is then left as it was and the process ends by that signal.
    io::catchStopSignals();
    const int code = batch::runBatch(args, batch::BatchStreams{0, 1, std::cerr});
    io::endByStopSignal();
    return code;
}
