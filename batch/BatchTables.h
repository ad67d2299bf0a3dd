#pragma once

// The tables of --format tsv and --format bed, one layout per subcommand that
// has one: its columns (for the header line and the help) and its rows.

#include <cstddef>
#include <optional>
#include <string_view>

#include "batch/BatchSubcommands.h"

namespace batch {

extern const TableLayout searchTable;     // search and flatfile
extern const TableLayout richTable;
extern const TableLayout sitesTable;
extern const TableLayout translateTable;  // tsv only

// The genetic code for NCBI table `number`, or none when ours has no
// counterpart; and the numbers that have one, for messages and help.
std::optional<std::size_t> geneticCodeOfNcbiTable(int number);
std::string_view acceptedNcbiTables();

} // namespace batch
