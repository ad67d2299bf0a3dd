// The FEATURES table of a kept GenBank record, read for the pictures of a gene.
#include "genefiles/GenBankFeatures.h"

#include <gtest/gtest.h>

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
        "     misc_feature    2500",
        "                     /label=one base",
        "BASE COUNT      600 a    700 c    700 g    686 t",
    };
    const std::vector<GenBankFeature> expected{
        {"gene", 146, 469, true, "lacZ"},
        {"CDS", 100, 400, false, "T_001"},
        {"rep_origin", 1455, 2043, false, "rep_origin"},
        {"misc_feature", 2500, 2500, false, "one base"},
    };
    EXPECT_EQ(genefiles::readFeatureTable(header), expected);
}

TEST(GenBankFeatures, NoTableOrBrokenLinesGiveWhatCanBeRead)
{
    EXPECT_TRUE(genefiles::readFeatureTable({}).empty());
    EXPECT_TRUE(genefiles::readFeatureTable({"LOCUS       x", "DEFINITION  y"}).empty());
    const std::vector<std::string> odd{"FEATURES", "     gene", "     gene            ..", "x", "     gene  1..5"};
    EXPECT_TRUE(genefiles::readFeatureTable(odd).empty());
    int start = 0;
    int end = 0;
    bool complement = false;
    EXPECT_TRUE(genefiles::readLocation("order(9..12,1..3)", start, end, complement));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 12);
    EXPECT_FALSE(genefiles::readLocation("99999999999..1", start, end, complement));
}

} // namespace
