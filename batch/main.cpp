// helixbench-batch: the analyses of Helixbench for scripts, without the screen.
#include <iostream>
#include <string_view>
#include <vector>

#include "batch/BatchRunner.h"

int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return batch::runBatch(args, batch::BatchStreams{0, 1, std::cerr});
}
