/*
 * Checks that sequence buffers and header fields read as blanks wherever nothing was assigned, and
 * again after a clear.
 */
#include <gtest/gtest.h>

#include "workspace/GeneWorkspace.h"

using namespace workspace;

TEST(SequenceBuffer, LengthRunsToFirstBlankAndBeyondCapacityReadsBlank)
{
    SequenceBuffer b;
    EXPECT_EQ(b.length(), 0);
    b.assign("acgu");
    EXPECT_EQ(b.length(), 4);
    EXPECT_EQ(b.sequence(), "acgu");
    // Positions count from 1, so 5 is the first one after "acgu"; 0 and capacity + 1 lie outside
    // and read as blanks.
    EXPECT_EQ(b.at(5), ' ');
    b.assign(std::string(SequenceBuffer::capacity, 'a'));
    EXPECT_EQ(b.length(), SequenceBuffer::capacity);
    EXPECT_EQ(b.at(SequenceBuffer::capacity + 1), ' ');
    EXPECT_EQ(b.at(0), ' ');
}

TEST(GeneWorkspace, ClearGivesEightyBlankFieldsAndBlankBases)
{
    GeneWorkspace w;
    w.fastaName.assign("abc");
    w.genBankHeader.field(18).assign("x");
    w.rawDataSequence.assign("acgt");
    // One value of each kind is set first, so clear() has something to wipe.
    w.clear();
    EXPECT_EQ(w.fastaName.length(), 80u);
    EXPECT_EQ(w.fastaName.view(), std::string(80, ' '));
    for (int i = 1; i <= genBankFieldCount; ++i) {
        EXPECT_EQ(w.genBankHeader.field(i).view(), std::string(80, ' '));
    }
    EXPECT_EQ(w.rawDataSequence.length(), 0);
}

