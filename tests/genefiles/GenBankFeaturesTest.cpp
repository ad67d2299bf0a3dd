// The FEATURES table of a kept GenBank record, read for the pictures of a gene.
#include "genefiles/GenBankFeatures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using genefiles::GenBankFeature;

TEST(GenBankFeatures, KeysLocationsStrandsAndLabelsWithoutTheSource)
{
    const std::vector<std::string> header{
        "LOCUS       pTEST                   2686 bp    DNA     circular SYN 01-JAN-2000",
        "DEFINITION  A test plasmid.",
        "FEATURES             Location/Qualifiers",
        "     source          1..2686",
        "                     /organism=\"synthetic construct\"",
        "     gene            complement(<146..>469)",
        "                     /gene=\"lacZ\"",
        "     CDS             join(100..200,",
        "                     300..400)",
        "                     /product=\"a protein",
        "                     with a long name\"",
        "                     /locus_tag=\"T_001\"",
        "     rep_origin      1455..2043",
        "     misc_feature    AB000001.1:1..10",
        "     gene            order(complement(904..1015),",
        "                     complement(Z84723.1:8698..15872))",
        "     misc_feature    2500",
        "                     /label=one base",
        "BASE COUNT      600 a    700 c    700 g    686 t",
    };
    // The marks in <146..>469 are ignored, and a join is reduced to its outer span, so 100..200
    // with 300..400 becomes 100 to 400. For the CDS, /locus_tag wins over /product although it
    // comes later; a feature with no usable qualifier is labelled with its key. The misc_feature
    // lying wholly in AB000001.1 gives no entry at all, and a single base has equal start and end.
    const std::vector<GenBankFeature> expected{
        {"gene", 146, 469, true, "lacZ"},
        {"CDS", 100, 400, false, "T_001"},
        {"rep_origin", 1455, 2043, false, "rep_origin"},
        {"gene", 904, 1015, true, "gene"},  // the part in another record passed over
        {"misc_feature", 2500, 2500, false, "one base"},
    };
    EXPECT_EQ(genefiles::readFeatureTable(header), expected);
}

TEST(GenBankFeatures, NoTableOrBrokenLinesGiveWhatCanBeRead)
{
    EXPECT_TRUE(genefiles::readFeatureTable({}).empty());
    EXPECT_TRUE(genefiles::readFeatureTable({"LOCUS       x", "DEFINITION  y"}).empty());
    // One line has a key but no location, one a range without numbers, and one no indent. The last
    // holds a good range, but it starts in column 12 instead of 22 and follows the unindented
    // line, so it yields nothing either.
    const std::vector<std::string> odd{"FEATURES", "     gene", "     gene            ..", "x", "     gene  1..5"};
    EXPECT_TRUE(genefiles::readFeatureTable(odd).empty());
    int start = 0;
    int end = 0;
    bool complement = false;
    // The span runs from the smallest to the largest position whatever the order of the parts:
    // 9..12 and 1..3 give 1 to 12.
    EXPECT_TRUE(genefiles::readLocation("order(9..12,1..3)", start, end, complement));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 12);
    // A position too large for an int makes the location unreadable; it must not wrap round to
    // some other number.
    EXPECT_FALSE(genefiles::readLocation("99999999999..1", start, end, complement));
}

// The features EMBOSS's featcopy reads from a record, as GFF3: each feature's
// line with an ID (a joined one's parts follow with a Parent), but the first,
// the record itself; as start, end and the other strand.
std::vector<std::tuple<int, int, bool>> embossFeatures(const std::string& gff)
{
    std::vector<std::tuple<int, int, bool>> found;
    std::istringstream in(gff);
    bool first = true;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> columns;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');) {
            columns.push_back(f);
        }
        // GFF3 lines have nine tab-separated columns, the attributes last. The parts of a joined
        // feature carry a Parent there instead of a leading ID, so they drop out and only the
        // whole span is counted.
        if (columns.size() < 9 || columns[8].rfind("ID=", 0) != 0) {
            continue;
        }
        // Tested after the ID filter, so that the line passed over is the record's own and not a
        // comment or a part. It matches the source feature that readFeatureTable leaves out.
        if (first) {
            first = false;
            continue;
        }
        found.emplace_back(std::stoi(columns[3]), std::stoi(columns[4]), columns[6] == "-");
    }
    return found;
}

TEST(GenBankFeatures, TheSpansEmbossReadsFromItsOwnTestRecords)
{
    if (!testsupport::hasCommand("featcopy") || !std::filesystem::is_directory("/usr/share/EMBOSS/test/genbank")) {
        HELIX_SKIP_WITHOUT_TOOL("EMBOSS (featcopy) or its test records (emboss-test) are not installed");
    }
    testsupport::TemporaryDirectory scratch{"helix-features"};
    std::size_t records = 0;
    std::size_t features = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/EMBOSS/test/genbank")) {
        if (entry.path().extension() != ".seq") {
            continue;
        }
        std::ifstream in(entry.path());
        std::vector<std::string> record;
        // A .seq file may hold many records. Lines gather until a "//" line closes one, and the
        // rest of the loop body then handles that record alone.
        for (std::string line; std::getline(in, line);) {
            record.push_back(line);
            if (line.rfind("//", 0) != 0) {
                continue;
            }
            const std::filesystem::path one = scratch.path() / "record.gb";
            // The stream is a temporary that closes at the end of this statement, so the whole
            // record is on disk before featcopy opens it. The same file name serves each record in
            // turn.
            std::ofstream(one) << [&] {
                std::string text;
                for (const std::string& l : record) {
                    text += l + "\n";
                }
                return text;
            }();
            std::vector<std::string> header;
            for (const std::string& l : record) {
                if (l.rfind("ORIGIN", 0) == 0) {
                    break;
                }
                header.push_back(l);
            }
            // Emptied only after the header lines have been copied out, so the next record starts
            // fresh.
            record.clear();
            const std::string gff = (scratch.path() / "record.gff").string();
            const testsupport::ProgramRun run = testsupport::runProgram(
                "featcopy", {"-features", one.string(), "-outfeat", gff, "-offormat", "gff3", "-auto"},
                scratch.path());
            ASSERT_EQ(run.exitCode, 0) << run.err;
            std::ifstream gffIn(gff);
            std::stringstream gffText;
            gffText << gffIn.rdbuf();
            std::vector<std::tuple<int, int, bool>> ours;
            for (const GenBankFeature& f : genefiles::readFeatureTable(header)) {
                ours.emplace_back(f.start, f.end, f.complement);
            }
            SCOPED_TRACE(entry.path().filename().string() + ": " + header.front().substr(0, 40));
            // The vectors are compared element by element, so the order of the features must agree
            // as well as their spans and strands.
            EXPECT_EQ(ours, embossFeatures(gffText.str()));
            ++records;
            features += ours.size();
        }
    }
    // Without these floors the test would pass on a directory with no records, or if both sides
    // found no features anywhere.
    EXPECT_GE(records, 10u);
    EXPECT_GE(features, 10u);
}

} // namespace
