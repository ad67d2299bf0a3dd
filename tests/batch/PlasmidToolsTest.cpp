// The plasmid analyses of helixbench-batch (both strands, six frames) against
// EMBOSS on the real GenBank records of EMBOSS's own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/EnzymeTable.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

const std::string toolPath = std::string(HELIX_BINARY_DIR) + "/batch/helixbench-batch";
// Nine bacterial entries, ECOLAC (the lac operon, 7477 bp) first.
const std::string bacterialRecords = "/usr/share/EMBOSS/test/genbank/gbbct1.seq";
// pMG103, a circular cloning vector of 5680 bp (EMBOSS's test record, as GenBank).
const std::string plasmidRecord = std::string(HELIX_TEST_DATA_DIR) + "/plasmid/AB031077.gb";

// A Python 3 that has Biopython, or empty.
std::string pythonWithBiopython()
{
    for (const std::string python : {"python3", "/usr/bin/python3"}) {
        if (std::system((python + " -c 'import Bio' >/dev/null 2>&1").c_str()) == 0) {
            return python;
        }
    }
    return {};
}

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

// search --mismatches N finds the hits of fuzznuc -pmismatch N -complement Y
// (start, end, strand and mismatches), stored beside the fixture as fuzznuc
// gave them: on the fixture of planted primer variants (exact, 1 to 4
// mismatches, on either strand, cut off at either end of the record) and on
// EMBOSS's bacterial records.
TEST(PrimerSearch, MismatchesAsFuzznucPmismatch)
{
    testsupport::TemporaryDirectory scratch("helix-primer-search");
    const std::string fixture = std::string(HELIX_TEST_DATA_DIR) + "/plasmid/primers.fa";
    struct Case {
        std::string name;
        std::string input;
        std::string pattern;
        std::string mismatches;
        bool iupac;
    };
    const Case cases[] = {
        {"primer0", fixture, "ggtctgatggagccagtctc", "0", false},
        {"primer1", fixture, "ggtctgatggagccagtctc", "1", false},
        {"primer3", fixture, "ggtctgatggagccagtctc", "3", false},
        {"ecori1", fixture, "gaattc", "1", false},
        {"poly2", fixture, "aaaaaa", "2", false},
        {"iupac1", fixture, "gaanttc", "1", true},
        {"lac1", bacterialRecords, "tgccagtt", "1", false},
        {"lac3", bacterialRecords, "atcagacgctgattcaatat", "3", false},
        {"iupac2", bacterialRecords, "ggwcctgrca", "2", true},
        {"far4", bacterialRecords, "ctggagtgcgatcttcctga", "4", false},
    };
    std::map<std::string, std::multiset<std::string>> expected;
    std::ifstream stored(std::string(HELIX_TEST_DATA_DIR) + "/plasmid/primers-fuzznuc.tsv");
    for (std::string line; std::getline(stored, line);) {
        if (!line.starts_with("#")) {
            const std::size_t tab = line.find('\t');
            expected[line.substr(0, tab)].insert(line.substr(tab + 1));
        }
    }
    ASSERT_EQ(expected.size(), std::size(cases));
    const bool recordsThere = std::filesystem::exists(bacterialRecords);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.input == bacterialRecords && !recordsThere) {
            if (testsupport::toolsRequired()) {
                ADD_FAILURE() << "emboss-test (EMBOSS's test records) is not installed";
            }
            continue;
        }
        std::vector<std::string> args = {"search", "--format", "tsv", "--strand", "both", "--mismatches",
                                         c.mismatches};
        if (c.iupac) {
            args.push_back("--iupac");
        }
        args.push_back(c.pattern);
        args.push_back(c.input);
        const testsupport::ProgramRun ours = testsupport::runProgram(toolPath, args, scratch.path());
        ASSERT_EQ(ours.exitCode, 0) << ours.err;
        std::multiset<std::string> found;
        for (const auto& row : tsvRows(ours.out)) {
            ASSERT_EQ(row.size(), 7u);
            found.insert(row[0] + "\t" + row[1] + "\t" + row[2] + "\t" + row[3] + "\t" + row[6]);
        }
        EXPECT_EQ(found, expected[c.name]);
    }
}

// digest --format tsv gives the fragments of every record of a file: each
// record's rows are those of the file that holds that record alone.
TEST(DigestTable, EveryRecordOfAFile)
{
    testsupport::TemporaryDirectory scratch("helix-digest-table");
    const auto run = [&](const std::vector<std::string>& args) {
        const testsupport::ProgramRun r = testsupport::runProgram(toolPath, args, scratch.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    struct Input {
        std::string path;
        std::string startOfRecord; // the line that begins a record
    };
    std::vector<Input> inputs = {{std::string(HELIX_TEST_DATA_DIR) + "/batch/three.fa", ">"}};
    if (std::filesystem::exists(bacterialRecords)) {
        inputs.push_back({bacterialRecords, "LOCUS"});
    } else if (testsupport::toolsRequired()) {
        ADD_FAILURE() << "emboss-test (EMBOSS's test records) is not installed";
    }
    for (const Input& input : inputs) {
        // The records, each alone in a file of its own.
        std::vector<std::string> alone;
        std::ifstream in(input.path);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with(input.startOfRecord) || alone.empty()) {
                alone.emplace_back();
            }
            alone.back() += line + "\n";
        }
        ASSERT_GE(alone.size(), 3u);
        for (const std::string enzymes : {"EcoRI,HindIII,BamHI", "unique", "all"}) {
            SCOPED_TRACE(input.path + " " + enzymes);
            const std::string whole = run({"digest", "--format", "tsv", "--enzymes", enzymes, input.path});
            std::string expected = "record\tstart\tend\tlength\tleft_enzyme\tright_enzyme\n";
            for (std::size_t i = 0; i < alone.size(); ++i) {
                const std::string file = (scratch.path() / ("record" + std::to_string(i))).string();
                std::ofstream(file) << alone[i];
                const std::string one = run({"digest", "--format", "tsv", "--enzymes", enzymes, file});
                expected += one.substr(one.find('\n') + 1);
            }
            EXPECT_GT(std::count(whole.begin(), whole.end(), '\n'), static_cast<long>(alone.size()));
            EXPECT_EQ(whole, expected);
        }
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

// The plasmid's LOCUS line says circular; turned so that sites stand over the
// origin (EcoRI's gaattc at 4436 of the record), every cut is where
// Biopython's search with linear=False puts it, for each enzyme whose site and
// cut Biopython has alike and that cuts both strands at one place.
TEST_F(PlasmidTools, CircularCutsAsBiopython)
{
    const std::string python = pythonWithBiopython();
    if (python.empty()) {
        HELIX_SKIP_WITHOUT_TOOL("python3-biopython is not installed");
    }
    const std::string dir = scratch_.path().string() + "/";
    {
        std::ofstream table(dir + "enzymes.tsv");
        for (const analysis::EnzymeEntry& entry : analysis::enzymeTable()) {
            table << entry.label.substr(0, entry.label.find(' ')) << '\t' << entry.site << '\t' << entry.cutOffset
                  << '\n';
        }
    }
    std::ofstream(dir + "cuts.py") << R"(import sys
from Bio import SeqIO
from Bio.Restriction import Restriction as R
record = SeqIO.read(sys.argv[1], "genbank")
assert record.annotations["topology"] == "circular"
ours = [line.split("\t") for line in open(sys.argv[2]).read().splitlines()]
for turn in (0, 4438, 4439, 4440, 2840):
    bases = record.seq[turn:] + record.seq[:turn]
    name = "turn%d" % turn
    with open(sys.argv[3] + name + ".fa", "w") as out:
        out.write(">%s\n%s\n" % (name, bases))
    for enzyme, site, offset in ours:
        theirs = getattr(R, enzyme, None)
        if theirs is None or theirs.site.lower() != site or theirs.fst5 != int(offset) or not theirs.is_palindromic():
            continue
        for cut in theirs.search(bases, linear=False):
            print("%s\t%s\t%d" % (name, enzyme, cut))
)";
    const testsupport::ProgramRun biopython =
        run({"-W", "ignore", dir + "cuts.py", plasmidRecord, dir + "enzymes.tsv", dir}, python);
    ASSERT_EQ(biopython.exitCode, 0) << biopython.err;
    std::multiset<std::string> expected;
    std::set<std::string> compared;
    std::istringstream lines(biopython.out);
    for (std::string line; std::getline(lines, line);) {
        expected.insert(line);
        compared.insert(line.substr(line.find('\t') + 1, line.rfind('\t') - line.find('\t') - 1));
    }
    EXPECT_GT(compared.size(), 40u);
    EXPECT_TRUE(expected.count("turn4438\tEcoRI\t5679") == 1);

    std::multiset<std::string> found;
    for (const std::string turn : {"turn0", "turn4438", "turn4439", "turn4440", "turn2840"}) {
        const testsupport::ProgramRun ours = run({"sites", "--circular", "--format", "tsv", dir + turn + ".fa"});
        ASSERT_EQ(ours.exitCode, 0) << ours.err;
        for (const auto& row : tsvRows(ours.out)) {
            if (compared.count(row.at(1)) != 0) {
                found.insert(row.at(0) + "\t" + row.at(1) + "\t" + row.at(5));
            }
        }
    }
    EXPECT_EQ(found, expected);

    // The record's own LOCUS line is enough, in a table and in the map.
    const testsupport::ProgramRun fromLocus = run({"sites", "--format", "tsv", plasmidRecord});
    const testsupport::ProgramRun givenCircular = run({"sites", "--format", "tsv", "--circular", plasmidRecord});
    EXPECT_EQ(fromLocus.out, givenCircular.out);
    const testsupport::ProgramRun proteinsFromLocus = run({"translate", "--strand", "both", plasmidRecord});
    const testsupport::ProgramRun proteinsOfCircle =
        run({"translate", "--strand", "both", "--circular", plasmidRecord});
    EXPECT_EQ(proteinsFromLocus.out, proteinsOfCircle.out);
    EXPECT_NE(proteinsFromLocus.out, run({"translate", "--strand", "both", dir + "turn0.fa"}).out);
    const testsupport::ProgramRun turnedMap = run({"sites", "--circular", dir + "turn4438.fa"});
    EXPECT_NE(turnedMap.out.find("EcoRI --   G^AATTC\r\n   5679\r\n \r\n"), std::string::npos);
}

// A circle read from another origin finds the same hits and proteins, each
// at its start moved by the turn: so what runs over the origin is found as it
// is found inside the sequence.
TEST_F(PlasmidTools, ATurnedCircleFindsTheSameThings)
{
    const std::string python = pythonWithBiopython();
    if (python.empty()) {
        HELIX_SKIP_WITHOUT_TOOL("python3-biopython is not installed");
    }
    const std::string dir = scratch_.path().string() + "/";
    std::ofstream(dir + "turn.py") << R"(import sys
from Bio import SeqIO
record = SeqIO.read(sys.argv[1], "genbank")
for turn in (0, 1000, 4438):
    with open(sys.argv[2] + "turn%d.fa" % turn, "w") as out:
        out.write(">turn\n%s\n" % (record.seq[turn:] + record.seq[:turn]))
)";
    const testsupport::ProgramRun turned = run({dir + "turn.py", plasmidRecord, dir}, python);
    ASSERT_EQ(turned.exitCode, 0) << turned.err;
    // Saved as GenBank, standard and own layout, the circle says so on its LOCUS line and is read back circular.
    const std::string turnedFasta = dir + "turn4438.fa"; // EcoRI's site over the origin
    const std::string circularMap = run({"sites", "--circular", turnedFasta}).out;
    EXPECT_TRUE(circularMap != run({"sites", turnedFasta}).out);
    for (const std::string layout : {"genbank-standard", "genbank"}) {
        SCOPED_TRACE(layout);
        const std::string saved = dir + layout + ".gb";
        ASSERT_EQ(run({"convert", "--circular", "--to", layout, "-o", saved, turnedFasta}).exitCode, 0);
        EXPECT_TRUE(run({"sites", saved}).out == circularMap);
    }
    // Standard FASTA says so with NCBI's modifier, which every reading of GENE takes back.
    const std::string standard = dir + "standard.fa";
    ASSERT_EQ(run({"convert", "--circular", "--to", "fasta-standard", "-o", standard, turnedFasta}).exitCode, 0);
    EXPECT_TRUE(testsupport::readBytes(standard).starts_with(">turn4438 [topology=circular]\n"));
    EXPECT_TRUE(run({"sites", standard}).out == circularMap);
    EXPECT_TRUE(run({"sites", "--fasta", standard}).out == circularMap);
    EXPECT_TRUE(run({"sites", "--format", "tsv", standard}).out ==
                run({"sites", "--format", "tsv", "--circular", standard}).out);
    EXPECT_TRUE(run({"convert", "--to", "fasta-standard", "--fasta", standard})
                    .out.starts_with(">turn4438 [topology=circular]\n"));
    constexpr long length = 5680;
    const auto moved = [](long position, long turn) { return (position - 1 + turn) % length + 1; };
    struct Row {
        std::vector<std::string> args;
        std::size_t startColumn;
        std::vector<std::size_t> kept; // the columns that must not change
    };
    const std::vector<Row> rows = {
        {{"search", "--format", "tsv", "--strand", "both", "--iupac", "--circular", "ggwcc"}, 1, {3, 5}},
        {{"search", "--format", "tsv", "--strand", "both", "--circular", "aattc"}, 1, {3, 5}},
        {{"search", "--format", "tsv", "--strand", "both", "--mismatches", "2", "--circular", "gaattcg"}, 1, {3, 5, 6}},
        {{"translate", "--format", "tsv", "--strand", "both", "--circular"}, 2, {4, 8}},
        {{"rich", "--format", "tsv", "--circular", "gc", "10", "70"}, 1, {4, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.front() + " " + row.args.back());
        std::multiset<std::string> first;
        for (const long turn : {0L, 1000L, 4438L}) {
            std::vector<std::string> args = row.args;
            args.push_back(dir + "turn" + std::to_string(turn) + ".fa");
            const testsupport::ProgramRun r = run(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            std::multiset<std::string> found;
            for (const auto& fields : tsvRows(r.out)) {
                std::string key = std::to_string(moved(std::stol(fields.at(row.startColumn)), turn));
                for (const std::size_t column : row.kept) {
                    key += "\t" + fields.at(column);
                }
                found.insert(key);
            }
            if (turn == 0) {
                first = found;
                EXPECT_GT(first.size(), 4u);
            } else {
                EXPECT_EQ(found, first) << "turned by " << turn;
            }
        }
    }
}

// Fragment lengths of single and double digests, linear and circular, as
// Biopython's catalyse gives them (the second enzyme cutting each fragment of
// the first), on the plasmid turned so that EcoRI's site stands over the origin.
TEST_F(PlasmidTools, DigestsAsBiopythonCatalyse)
{
    const std::string python = pythonWithBiopython();
    if (python.empty()) {
        HELIX_SKIP_WITHOUT_TOOL("python3-biopython is not installed");
    }
    const std::string dir = scratch_.path().string() + "/";
    std::ofstream(dir + "digest.py") << R"(import sys
from Bio import SeqIO
from Bio.Restriction import Restriction as R
record = SeqIO.read(sys.argv[1], "genbank")
bases = record.seq[4438:] + record.seq[:4438]
with open(sys.argv[2] + "turned.fa", "w") as out:
    out.write(">turned\n%s\n" % bases)
for names in ("EcoRI", "BamHI", "PstI", "EcoRI,BamHI", "PstI,HindIII", "SspI,NruI", "HaeII"):
    enzymes = [getattr(R, name) for name in names.split(",")]
    for shape in ("linear", "circular"):
        pieces = list(enzymes[0].catalyse(bases, linear=(shape == "linear")))
        for enzyme in enzymes[1:]:
            pieces = [part for piece in pieces for part in enzyme.catalyse(piece, linear=True)]
        print("%s %s %s" % (names, shape, " ".join(str(n) for n in sorted(len(p) for p in pieces))))
)";
    const testsupport::ProgramRun biopython = run({"-W", "ignore", dir + "digest.py", plasmidRecord, dir}, python);
    ASSERT_EQ(biopython.exitCode, 0) << biopython.err;
    std::istringstream lines(biopython.out);
    int compared = 0;
    for (std::string line; std::getline(lines, line); ++compared) {
        SCOPED_TRACE(line);
        std::istringstream words(line);
        std::string names;
        std::string shape;
        words >> names >> shape;
        std::vector<std::string> args{"digest", "--format", "tsv", "--enzymes", names, dir + "turned.fa"};
        if (shape == "circular") {
            args.push_back("--circular");
        }
        const testsupport::ProgramRun ours = run(args);
        ASSERT_EQ(ours.exitCode, 0) << ours.err;
        std::vector<long> lengths;
        for (const auto& row : tsvRows(ours.out)) {
            lengths.push_back(std::stol(row.at(3)));
        }
        std::sort(lengths.begin(), lengths.end());
        std::string ourLine = names + " " + shape;
        for (const long length : lengths) {
            ourLine += " " + std::to_string(length);
        }
        EXPECT_EQ(ourLine, line);
    }
    EXPECT_EQ(compared, 14);
}

} // namespace
