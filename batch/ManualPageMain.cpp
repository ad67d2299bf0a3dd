// Writes the manual page of helixbench-batch, made from its tables, to the
// file named by the one argument.
#include <fstream>
#include <iostream>

#include "batch/BatchCommandLine.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: helixbench-batch-manual OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << batch::manualPage();
    out.close();
    if (!out) {
        std::cerr << "helixbench-batch-manual: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
