// The plasmid analyses of helixbench-batch (both strands, six frames) against
// EMBOSS on the real GenBank records of EMBOSS's own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

const std::string toolPath = std::string(HELIX_BINARY_DIR) + "/batch/helixbench-batch";
// Nine bacterial entries, ECOLAC (the lac operon, 7477 bp) first.
const std::string bacterialRecords = "/usr/share/EMBOSS/test/genbank/gbbct1.seq";

std::vector<std::vector<std::string>> tsvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string field;
        while (std::getline(cells, field, '\t')) {
            fields.push_back(field);
        }
        rows.push_back(fields);
    }
    return rows;
}

class PlasmidTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(bacterialRecords)) {
            HELIX_SKIP_WITHOUT_TOOL("emboss-test (EMBOSS's test records) is not installed");
        }
    }

    testsupport::ProgramRun run(const std::vector<std::string>& args, const std::string& program = toolPath)
    {
        return testsupport::runProgram(program, args, scratch_.path());
    }

    testsupport::TemporaryDirectory scratch_{"helix-plasmid-tools"};
};

// Record, start, end and strand of every hit of both strands, as fuzznuc
// -complement Y finds them.
TEST_F(PlasmidTools, BothStrandsAsFuzznucComplement)
{
    if (!testsupport::hasCommand("fuzznuc")) {
        HELIX_SKIP_WITHOUT_TOOL("emboss (fuzznuc) is not installed");
    }
    using Hit = std::tuple<std::string, std::string, std::string, std::string>;
    for (const std::string pattern : {"tgcca", "ggatg", "gaattc", "gcgcaa"}) {
        SCOPED_TRACE(pattern);
        const testsupport::ProgramRun ours =
            run({"search", "--format", "tsv", "--strand", "both", pattern, bacterialRecords});
        ASSERT_EQ(ours.exitCode, 0) << ours.err;
        std::multiset<Hit> found;
        for (const auto& row : tsvRows(ours.out)) {
            found.insert({row.at(0), row.at(1), row.at(2), row.at(3)});
        }
        const testsupport::ProgramRun fuzznuc =
            run({"-auto", "-sequence", "genbank::" + bacterialRecords, "-pattern", pattern, "-complement", "Y",
                 "-rformat", "excel", "-outfile", "stdout"},
                "fuzznuc");
        ASSERT_EQ(fuzznuc.exitCode, 0) << fuzznuc.err;
        std::multiset<Hit> expected;
        for (const auto& row : tsvRows(fuzznuc.out)) {
            if (row.size() >= 5 && row[0] != "SeqName") {
                expected.insert({row[0], row[1], row[2], row[4]});
            }
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(found, expected);
    }
}

// getorf -find 1 lists the stretches between stop codons of all six frames.
// The longest of ours that ends at a stop codon is such a stretch from its
// first M on, at the same start, and every stretch that holds an M is one of
// ours; getorf leaves out some that run off an end of the sequence, which
// ours read up to the end.
TEST_F(PlasmidTools, SixFramesAsGetorf)
{
    if (!testsupport::hasCommand("getorf")) {
        HELIX_SKIP_WITHOUT_TOOL("emboss (getorf) is not installed");
    }
    const testsupport::ProgramRun ours =
        run({"translate", "--strand", "both", "--format", "tsv", bacterialRecords});
    ASSERT_EQ(ours.exitCode, 0) << ours.err;
    using Protein = std::tuple<std::string, long, std::string>; // record, start, residues without the stop
    // The longest of ours for each record, frame and end, and whether it ends at a stop.
    std::map<std::tuple<std::string, std::string, std::string>, std::pair<Protein, bool>> longest;
    std::set<std::string> frames;
    for (const auto& row : tsvRows(ours.out)) {
        std::string residues = row.at(8);
        const bool stopped = residues.ends_with('*');
        if (stopped) {
            residues.pop_back();
        }
        frames.insert(row.at(1));
        auto [at, fresh] = longest.try_emplace({row.at(0), row.at(1), row.at(3)});
        if (fresh || std::get<2>(at->second.first).size() < residues.size()) {
            at->second = {{row.at(0), std::stol(row.at(2)), residues}, stopped};
        }
    }
    EXPECT_EQ(frames, (std::set<std::string>{"-1", "-2", "-3", "1", "2", "3"}));
    std::set<Protein> found;
    std::set<Protein> foundStopped;
    for (const auto& [key, protein] : longest) {
        found.insert(protein.first);
        if (protein.second) {
            foundStopped.insert(protein.first);
        }
    }

    const testsupport::ProgramRun getorf = run({"-auto", "-find", "1", "-minsize", "3", "-sequence",
                                                "genbank::" + bacterialRecords, "-outseq", "stdout"},
                                               "getorf");
    ASSERT_EQ(getorf.exitCode, 0) << getorf.err;
    std::set<Protein> expected;
    std::istringstream in(getorf.out + ">");
    std::string line;
    std::string head;
    std::string residues;
    const auto take = [&] {
        const std::size_t m = residues.find('M');
        if (head.empty() || m == std::string::npos) {
            return;
        }
        // ">ECOLAC_12 [7452 - 7261] (REVERSE SENSE) ..."
        const std::string record = head.substr(1, head.rfind('_', head.find(' ')) - 1);
        const long first = std::stol(head.substr(head.find('[') + 1));
        const bool reverse = head.find("(REVERSE SENSE)") != std::string::npos;
        const long start = reverse ? first - 3 * static_cast<long>(m) : first + 3 * static_cast<long>(m);
        expected.insert({record, start, residues.substr(m)});
    };
    while (std::getline(in, line)) {
        if (line.starts_with('>')) {
            take();
            head = line;
            residues.clear();
        } else {
            residues += line;
        }
    }
    EXPECT_GT(expected.size(), 300u);
    std::vector<Protein> missing;
    std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(), std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << missing.size() << " of getorf's not found, first at "
                                 << std::get<0>(missing.front()) << " " << std::get<1>(missing.front());
    std::vector<Protein> extra;
    std::set_difference(foundStopped.begin(), foundStopped.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(extra.empty()) << extra.size() << " not getorf's, first at " << std::get<0>(extra.front()) << " "
                               << std::get<1>(extra.front());
    EXPECT_GT(foundStopped.size(), 250u);
}

} // namespace
