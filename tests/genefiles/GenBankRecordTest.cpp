// GenBank records of today's layout read by keyword, kept with the gene and
// written back: the helpers, and Load then Save read back by Biopython as
// the record it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/EnzymeTable.h"
#include "analysis/RestrictionMap.h"
#include "analysis/SequenceSearch.h"
#include "genefiles/GenBankRecord.h"
#include "genefiles/GeneFileFormat.h"
#include "genefiles/StandardFormats.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"
#include "workspace/GeneWorkspace.h"

namespace {

using genefiles::headerInNcbiOrder;
using genefiles::isOwnGenBankLayout;
using genefiles::locusLineWithLength;
using genefiles::locusTopology;
using testsupport::readBytes;
using testsupport::writeBytes;
using workspace::GeneKind;
using workspace::GeneWorkspace;
using workspace::Topology;

// Ends in a slash, so a file name can be appended directly.
const std::string dataDir = std::string(HELIX_TEST_DATA_DIR) + "/genefiles/";

TEST(GenBankRecord, OwnLayoutIsToldFromTodaysRecords)
{
    // The program's own layout has a fixed set of lines in a fixed order. Each variant below
    // breaks it in one way: a second DEFINITION line at index 2, a VERSION line after ACCESSION at
    // index 3, or two more lines after "o2" at index 7, which makes three under ORGANISM.
    const std::vector<std::string> own = {
        "LOCUS       A", "DEFINITION  d", "ACCESSION   a", "KEYWORDS    k", "SOURCE      s", "  ORGANISM  o",
        "            o2", "REFERENCE   1", "  AUTHORS   x", "  TITLE     t", "  JOURNAL   j", "  STANDARD  s",
        "COMMENT     c", "            c2", "BASE COUNT     1 a"};
    EXPECT_TRUE(isOwnGenBankLayout(own));
    auto twoDefinitionLines = own;
    twoDefinitionLines.insert(twoDefinitionLines.begin() + 2, "            d2");
    EXPECT_FALSE(isOwnGenBankLayout(twoDefinitionLines));
    auto withVersion = own;
    withVersion.insert(withVersion.begin() + 3, "VERSION     a.1");
    EXPECT_FALSE(isOwnGenBankLayout(withVersion));
    auto threeOrganismLines = own;
    threeOrganismLines.insert(threeOrganismLines.begin() + 7, {"            o3", "            o4"});
    EXPECT_FALSE(isOwnGenBankLayout(threeOrganismLines));
    // The first seven lines stop after "o2", before REFERENCE. Such a header is refused by default
    // and accepted only when the second argument is true.
    const std::vector<std::string> cut(own.begin(), own.begin() + 7);
    EXPECT_FALSE(isOwnGenBankLayout(cut));
    EXPECT_TRUE(isOwnGenBankLayout(cut, true));
}

TEST(GenBankRecord, TopologyAndLengthOfTheLocusLine)
{
    const std::string ncbi = "LOCUS       pHLX20                   180 bp    DNA     circular SYN 24-DEC-2026";
    EXPECT_EQ(locusTopology(ncbi), Topology::Circular);
    // The word counts in either case, but only after the name, as the next check shows.
    EXPECT_EQ(locusTopology("LOCUS       X 10 bp DNA LINEAR"), Topology::Linear);
    EXPECT_EQ(locusTopology("LOCUS       circular"), Topology::Unknown); // the name is no topology
    EXPECT_EQ(locusTopology("LOCUS       X 10 bp"), Topology::Unknown);

    EXPECT_EQ(locusLineWithLength(ncbi, 180), ncbi);
    // The number stays right-aligned: 14000 takes two of the blanks before 180, and 7 gives two
    // back, so "bp" and the columns after it do not move.
    EXPECT_EQ(locusLineWithLength(ncbi, 14000),
              "LOCUS       pHLX20                 14000 bp    DNA     circular SYN 24-DEC-2026");
    EXPECT_EQ(locusLineWithLength(ncbi, 7),
              "LOCUS       pHLX20                     7 bp    DNA     circular SYN 24-DEC-2026");
    // With a single blank before the number there is nothing to take, so the line grows by two
    // characters instead. A line without a length comes back unchanged.
    EXPECT_EQ(locusLineWithLength("LOCUS       ABC 12 bp", 1234), "LOCUS       ABC 1234 bp");
    EXPECT_EQ(locusLineWithLength("LOCUS       ABC", 5), "LOCUS       ABC");
}

TEST(GenBankRecord, HeaderBlocksInNcbiOrder)
{
    // Blocks move with their continuation lines: "c2" follows COMMENT, ORGANISM follows SOURCE and
    // AUTHORS follows REFERENCE. A keyword outside NCBI's list is kept and placed after COMMENT,
    // ahead of FEATURES, which ends the header.
    const std::vector<std::string> header = {
        "LOCUS       A", "DEFINITION  d", "KEYWORDS    .", "ACCESSION   a", "VERSION     a.1", "SOURCE      s",
        "  ORGANISM  o", "FEATURES             Location/Qualifiers", "     source          1..10",
        "COMMENT     c", "            c2", "NOTANCBIWORD x", "REFERENCE   1", "  AUTHORS   z"};
    const std::vector<std::string_view> expected = {
        "LOCUS       A", "DEFINITION  d", "ACCESSION   a", "VERSION     a.1", "KEYWORDS    .", "SOURCE      s",
        "  ORGANISM  o", "REFERENCE   1", "  AUTHORS   z", "COMMENT     c", "            c2", "NOTANCBIWORD x",
        "FEATURES             Location/Qualifiers", "     source          1..10"};
    EXPECT_EQ(headerInNcbiOrder(header), expected);
    // A header already in order must come out the same, so repeated saves do not shuffle it. The
    // copy into strings is needed because the expected lines are views.
    const std::vector<std::string> ordered(expected.begin(), expected.end());
    EXPECT_EQ(headerInNcbiOrder(ordered), expected);
}

TEST(GenBankRecord, FieldsOfARecordOfTodaysLayoutByKeyword)
{
    GeneWorkspace genes;
    ASSERT_TRUE(genefiles::loadGeneFile(GeneKind::GenBank, dataDir + "ncbi-plasmid.gb", genes));
    const auto& header = genes.genBankHeader;
    // The 18 numbered fields hold single lines, so the definition stops at its first line, "tests
    // of the", while the title is spread over fields 11 and 12. A field with nothing to show holds
    // 80 blanks instead of an empty string.
    const std::vector<std::pair<int, std::string>> fields = {
        {1, "pHLX20                   180 bp    DNA     circular SYN 24-DEC-2026"},
        {2, "Cloning vector pHLX20, a small plasmid made up for the tests of the"},
        {3, "HX000020"},
        {4, "cloning vector; plasmid."},
        {5, "synthetic DNA construct"},
        {6, "synthetic DNA construct"},
        {7, "other sequences; artificial sequences; vectors."},
        {8, std::string(80, ' ')},
        {9, "1  (bases 1 to 180)"},
        {10, "Doe,J., Roe,R. and Poe,P."},
        {11, "A plasmid written by hand for the tests of a GenBank record reader"},
        {12, "and writer"},
        {13, std::string(80, ' ')},
        {14, "Unpublished"},
        {15, std::string(80, ' ')},
        {16, "Made up by hand; not a real entry."},
        {17, std::string(80, ' ')},
        {18, std::string(80, ' ')},
    };
    for (const auto& [number, value] : fields) {
        EXPECT_EQ(header.field(number).view(), value) << "field " << number;
    }
    EXPECT_EQ(header.record.topology, Topology::Circular);
    // All 36 header lines are kept beside the fields, which lets a save write back what the fields
    // have no room for.
    EXPECT_EQ(header.record.headerLines.size(), 36u);
    EXPECT_EQ(genes.genBankSequence.length(), 180);
}

// A Python 3 that has Biopython, or empty.
std::string pythonWithBiopython()
{
    // The python3 found first on the PATH may lack Biopython while the system's own has it, so
    // both are tried in that order.
    for (const std::string python : {"python3", "/usr/bin/python3"}) {
        const std::string probe = python + " -c 'import Bio' >/dev/null 2>&1";
        // A zero status means that the shell found the interpreter and the import succeeded; a
        // missing python3 gives a nonzero status just like a failed import.
        if (std::system(probe.c_str()) == 0) {
            return python;
        }
    }
    return {};
}

// Prints what Biopython reads of each record of the files named: id, name,
// description, sequence, every annotation, every feature with its location
// and qualifiers. Warnings are errors, so a file must read cleanly.
constexpr const char* describeRecords = R"(import sys
from Bio import SeqIO
for path in sys.argv[1:]:
    for r in SeqIO.parse(path, 'genbank'):
        print(r.id, r.name, r.description, str(r.seq).lower())
        for key in sorted(r.annotations):
            print(' ', key, repr(r.annotations[key]))
        for f in r.features:
            print(' ', f.type, f.location, sorted(f.qualifiers.items()))
)";

// Lets Biopython act as an independent reader: a test writes a file, has the script describe it,
// and compares the text with that of another file or with expected lines. SetUp must have found
// python_ and written describe.py before described() can work.
class GenBankRecordReadBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        python_ = pythonWithBiopython();
        if (python_.empty()) {
            HELIX_SKIP_WITHOUT_TOOL("python3-biopython is not installed");
        }
        writeBytes(path("describe.py"), describeRecords);
    }

    std::string path(const std::string& name) const { return (scratch_.path() / name).string(); }

    // What Biopython reads of `file`; fails the test on any warning.
    std::string described(const std::string& file)
    {
        // With "-W error" a warning becomes an exception, so a file read with complaints ends in a
        // nonzero exit code and a traceback in r.err. The checks are EXPECTs because ASSERT cannot
        // be used in a function that returns a value.
        const testsupport::ProgramRun r =
            testsupport::runProgram(python_, {"-W", "error", path("describe.py"), file}, scratch_.path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    }

    std::string python_;
    testsupport::TemporaryDirectory scratch_{"helix-genbank-record"};
};

TEST_F(GenBankRecordReadBack, LoadThenSaveGivesTheRecordBiopythonRead)
{
    std::vector<std::string> files = {dataDir + "ncbi-plasmid.gb", dataDir + "ambiguous.gb",
                                      dataDir + "entry-with-comment.gb", dataDir + "entry-without-comment.gb"};
    // Real records where EMBOSS's test data is installed.
    for (const char* name : {"gbest1.seq", "gbpln1.seq", "gbpln2.seq", "gbsts1.seq", "gbvrl1.seq"}) {
        const std::string real = std::string("/usr/share/EMBOSS/test/genbank/") + name;
        if (std::filesystem::exists(real)) {
            // Real records are an extra: where they are missing the test goes on with the files of
            // its own, unless the tools are required, in which case each missing one is a failure.
            files.push_back(real);
        } else if (testsupport::toolsRequired()) {
            ADD_FAILURE() << real << " is missing: emboss-test is not installed (CI=true: every tool the tests use "
                                     "must be installed)";
        }
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        GeneWorkspace genes;
        ASSERT_TRUE(genefiles::loadGeneFile(GeneKind::GenBank, file, genes));
        ASSERT_TRUE(genes.genBankHeader.record.kept());
        ASSERT_TRUE(genefiles::saveGeneFile(GeneKind::GenBank, genes, path("saved.gb")).written());
        const std::string original = described(file);
        // Two failed reads would both give an empty text and compare equal, so the original must
        // have given something.
        EXPECT_FALSE(original.empty());
        // The first save is compared by what Biopython reads and not by bytes, so its layout may
        // differ from the original file's.
        EXPECT_EQ(described(path("saved.gb")), original);

        // Saved and loaded again, the gene is the same and saves the same bytes.
        GeneWorkspace again;
        ASSERT_TRUE(genefiles::loadGeneFile(GeneKind::GenBank, path("saved.gb"), again));
        EXPECT_TRUE(again.genBankHeader == genes.genBankHeader);
        EXPECT_TRUE(again.genBankSequence == genes.genBankSequence);
        ASSERT_TRUE(genefiles::saveGeneFile(GeneKind::GenBank, again, path("again.gb")).written());
        // From the first save on the layout is settled, so a second round of load and save must
        // give the same bytes.
        EXPECT_EQ(readBytes(path("again.gb")), readBytes(path("saved.gb")));

        // The standard layout of the same gene is the same record too.
        std::ostringstream standard;
        // The kept record supplies the identifier and description, so the two "ignored" arguments
        // must not show up in what Biopython reads.
        genefiles::writeStandardGenBank("ignored", "ignored", genes.genBankSequence.sequence(), standard,
                                        genes.genBankHeader.record);
        writeBytes(path("standard.gb"), standard.str());
        EXPECT_EQ(described(path("standard.gb")), original);
    }
}

TEST_F(GenBankRecordReadBack, AnalysesOfARecordWithAmbiguityLettersGiveItsOwnPositions)
{
    // n and r stay where the record has them: the search and the sites are
    // at the positions Biopython gives.
    GeneWorkspace genes;
    ASSERT_TRUE(genefiles::loadGeneFile(GeneKind::GenBank, dataDir + "ambiguous.gb", genes));
    const workspace::SequenceBuffer& gene = genes.genBankSequence;
    // The 130 letters include n and r. If they were dropped on loading, each position after them
    // would be too small and disagree with Biopython's.
    ASSERT_EQ(gene.length(), 130);
    const analysis::CutPositionTable cuts = analysis::findAllCutPositions(gene);
    std::string ours;
    for (const std::string pattern : {"ctgcag", "gaattc", "ccttt"}) {
        for (const int p : analysis::listMatches(gene, pattern)) {
            ours += pattern + " " + std::to_string(p) + "\n";
        }
    }
    const analysis::EnzymeTable& table = analysis::enzymeTable();
    // The cut lists run parallel to the enzyme table, so the same index e serves both. A label's
    // part before its first blank is the enzyme's name.
    for (std::size_t e = 0; e < table.size(); ++e) {
        const std::string_view label = table[e].label;
        const std::string name(label.substr(0, label.find(' ')));
        if (name == "EcoRI" || name == "PstI" || name == "TaqI") {
            // These must follow Biopython's convention: the 1-based position of the first base
            // after the cut, not the start of the recognition site.
            for (const int p : cuts[e]) {
                ours += name + " " + std::to_string(p) + "\n";
            }
        }
    }
    // The lookahead pattern matches without consuming letters, so overlapping matches are found
    // too, and adding 1 turns Python's 0-based start into a 1-based position.
    const std::string script = "import re, sys\n"
                               "from Bio import SeqIO\n"
                               "from Bio.Restriction import EcoRI, PstI, TaqI\n"
                               "s = SeqIO.read(sys.argv[1], 'genbank').seq\n"
                               "for p in ['ctgcag', 'gaattc', 'ccttt']:\n"
                               "    for m in re.finditer('(?=' + p + ')', str(s).lower()):\n"
                               "        print(p, m.start() + 1)\n"
                               "for e in [EcoRI, PstI, TaqI]:\n"
                               "    for c in e.search(s):\n"
                               "        print(e, c)\n";
    const testsupport::ProgramRun r =
        testsupport::runProgram(python_, {"-W", "error", "-c", script, dataDir + "ambiguous.gb"}, scratch_.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Compared as plain text, so the order counts: the three patterns first, then the enzymes,
    // whose order in the table must be the script's EcoRI, PstI, TaqI.
    EXPECT_EQ(ours, r.out);
    // One known match, so that two empty outputs cannot pass as agreement.
    EXPECT_NE(ours.find("ctgcag 8\n"), std::string::npos);
}

TEST_F(GenBankRecordReadBack, StandardLocusLineReadsCleanlyForIdsOfAnyLength)
{
    std::vector<std::string> args = {"-W", "error", "-c",
                                     "import sys\n"
                                     "from Bio import SeqIO\n"
                                     "for p in sys.argv[1:]:\n"
                                     "    r = SeqIO.read(p, 'genbank')\n"
                                     "    print(len(r.name), len(r.seq), r.annotations['topology'])\n"};
    std::string expected;
    workspace::GenBankRecord circular;
    circular.topology = Topology::Circular;
    // Lengths 1 to 30 cover identifiers both shorter and longer than the name column of a LOCUS
    // line. Even lengths are written as circular and odd ones with an empty record, which must
    // read as linear: length 2 expects "2 10 circular" and length 3 "3 10 linear".
    for (std::size_t length = 1; length <= 30; ++length) {
        const std::string id(length, static_cast<char>('A' + length % 26));
        std::ostringstream out;
        genefiles::writeStandardGenBank(id, "", "acgtacgtac", out, length % 2 == 0 ? circular : workspace::GenBankRecord{});
        const std::string file = path("id" + std::to_string(length) + ".gb");
        writeBytes(file, out.str());
        args.push_back(file);
        expected += std::to_string(length) + " 10 " + (length % 2 == 0 ? "circular" : "linear") + "\n";
    }
    // One run reads the 30 files in the order of the arguments, so its output lines up with
    // expected.
    const testsupport::ProgramRun r = testsupport::runProgram(python_, args, scratch_.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected);
}

} // namespace

TEST(GenBankRecord, LocusLineSaysTheTopology)
{
    using genefiles::locusLineWithTopology;
    // "linear" is padded to the eight letters of "circular", so exchanging the words leaves the
    // division and date in their columns.
    const std::string ncbiLinear = "LOCUS       pUC19                   2686 bp    DNA     linear   SYN 01-JAN-1980";
    const std::string ncbiCircular = "LOCUS       pUC19                   2686 bp    DNA     circular SYN 01-JAN-1980";
    struct Row {
        const char* name;
        std::string line;
        Topology topology;
        std::string expected;
    };
    // When the word has to be added, trailing blanks go first and one blank is put before it. A
    // blank name becomes "unnamed", since otherwise the topology would stand where the name
    // belongs. The last line has 12 + 66 = 78 columns; " circular" would make 87, beyond the limit
    // of 79, so it stays as it is.
    const Row rows[] = {
        {"already so", ncbiCircular, Topology::Circular, ncbiCircular},
        {"NCBI's columns kept, one way", ncbiLinear, Topology::Circular, ncbiCircular},
        {"and the other", ncbiCircular, Topology::Linear, ncbiLinear},
        {"unknown changes nothing", ncbiLinear, Topology::Unknown, ncbiLinear},
        {"a line that says nothing stays linear", "LOCUS       pUC19 2686 bp", Topology::Linear,
         "LOCUS       pUC19 2686 bp"},
        {"or gains the word", "LOCUS       pUC19 2686 bp    ", Topology::Circular, "LOCUS       pUC19 2686 bp circular"},
        {"a line without a name gets one", "LOCUS       " + std::string(80, ' '), Topology::Circular,
         "LOCUS       unnamed circular"},
        {"no room within 79 columns", "LOCUS       " + std::string(66, 'x'), Topology::Circular,
         "LOCUS       " + std::string(66, 'x')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(locusLineWithTopology(row.line, row.topology), row.expected);
        // Unchanged lines are left out because they need not state the topology asked for: the one
        // that stays linear has no such word, and the full one had no room for it.
        if (row.expected != row.line) {
            EXPECT_EQ(locusTopology(row.expected), row.topology);
        }
    }
}

TEST(GenBankRecord, ACircularGeneOfTheOwnLayoutSaysSoAndReadsBackCircular)
{
    GeneWorkspace genes;
    // Field 1 is the free text after LOCUS. Its 5680 is written as it stands although the sequence
    // has ten letters, so saving in this layout does not correct the length.
    genes.genBankHeader.field(1).assign("pMG103 5680 bp");
    genes.genBankSequence.assign("attcaaaaga");
    std::ostringstream linear;
    genefiles::writeGeneFile(GeneKind::GenBank, genes, linear);
    EXPECT_TRUE(linear.str().starts_with("LOCUS       pMG103 5680 bp\r\n"));
    // Set between two writes of the same gene, so any difference between the outputs comes from
    // the topology alone.
    genes.setTopology(GeneKind::GenBank, Topology::Circular);
    std::ostringstream circular;
    genefiles::writeGeneFile(GeneKind::GenBank, genes, circular);
    EXPECT_TRUE(circular.str().starts_with("LOCUS       pMG103 5680 bp circular\r\n")) << circular.str();
    // Only the LOCUS line differs.
    EXPECT_EQ(circular.str().substr(circular.str().find('\n')), linear.str().substr(linear.str().find('\n')));
    // Read into a fresh workspace, so the topology can only have come from the word on the written
    // LOCUS line.
    GeneWorkspace loaded;
    std::istringstream in(circular.str());
    genefiles::readGeneFile(GeneKind::GenBank, in, loaded);
    EXPECT_TRUE(loaded.circular(GeneKind::GenBank));
    EXPECT_EQ(loaded.genBankSequence, genes.genBankSequence);
}
