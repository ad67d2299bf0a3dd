// helixbench-batch map and plot: the SVG pictures as the tool writes them, and
// as a real browser (headless Chromium) draws them.
#include <gtest/gtest.h>

#include <isa-l/igzip_lib.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ContentPlot.h"
#include "analysis/GeneDrawing.h"
#include "analysis/GeneMap.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

// Checks the pictures at two depths. The first test searches the SVG that the tool prints; the
// second has it write files, lets Chromium draw each one, and examines both the screenshot's
// pixels and the text in the browser's DOM. The screenshot is unpacked here by a small PNG reader
// on top of ISA-L's inflate. Labels for the browser test come from the analysis functions, run on
// the same bases that the tool is given.
const std::string toolPath = std::string(HELIX_BINARY_DIR) + "/batch/helixbench-batch";
const std::string plasmid = std::string(HELIX_TEST_DATA_DIR) + "/genefiles/ncbi-plasmid.gb";

// A file that cannot be opened gives an empty string, which decodePng turns into an empty Picture.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The texts of every <text> element of an SVG (or of a browser's DOM of it).
std::multiset<std::string> textsOf(const std::string& svg)
{
    std::multiset<std::string> texts;
    // Matches only elements whose content is plain text: one with a nested element inside is not
    // counted. Entities stay as they are written.
    static const std::regex element("<text[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        texts.insert((*it)[1].str());
    }
    return texts;
}

// The pixels of an 8-bit RGB or RGBA PNG, as Chromium's screenshots are: 3 or
// 4 bytes a pixel, row by row. Empty when the file is no such PNG.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    // Holds width * channels bytes a row, without the filter byte that starts each row in the PNG
    // data.
    std::vector<std::uint8_t> pixels;
};

// The casts to unsigned char keep bytes from 0x80 up from turning negative. The bytes 00 00 03 E8
// give 1000. The caller makes sure that four bytes are there.
std::uint32_t bigEndian(const std::string& s, std::size_t at)
{
    return (std::uint32_t{static_cast<unsigned char>(s[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(s[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(s[at + 2])} << 8) | std::uint32_t{static_cast<unsigned char>(s[at + 3])};
}

// Collects the IDAT data, inflates it and undoes the row filters in place order, top to bottom.
// Every failure returns a Picture of width 0, which is what the caller tests for.
Picture decodePng(const std::string& png)
{
    Picture picture;
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
        return picture;
    }
    std::string idat;
    int colourType = -1;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so it takes 12 +
    // length bytes. The 13 data bytes of IHDR move the offset from 8 to 33.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = bigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + length > png.size()) {
            return {};
        }
        if (type == "IHDR") {
            picture.width = static_cast<int>(bigEndian(png, at + 8));
            picture.height = static_cast<int>(bigEndian(png, at + 12));
            if (png[at + 16] != 8) {
                return {};
            }
            colourType = static_cast<unsigned char>(png[at + 17]);
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of a single zlib stream and can be split anywhere, so
            // they are joined before inflating.
            idat += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // Colour type 6 is RGBA and 2 is RGB. Other types, and the -1 left when no IHDR was seen, give
    // 0 and are refused below.
    picture.channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 0;
    if (picture.channels == 0 || picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    const std::size_t stride = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    // Each row has one filter byte in front: 1000 by 700 pixels in RGB need 3001 * 700 = 2100700
    // bytes.
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(picture.height));
    inflate_state state;
    isal_inflate_init(&state);
    // Set after the init call, which resets the state to raw deflate; PNG data has a zlib header
    // and trailer.
    state.crc_flag = ISAL_ZLIB;
    state.next_in = reinterpret_cast<std::uint8_t*>(idat.data());
    state.avail_in = static_cast<std::uint32_t>(idat.size());
    state.next_out = raw.data();
    state.avail_out = static_cast<std::uint32_t>(raw.size());
    // Output space left over means fewer rows than the header promised, so the loop below only
    // ever reads inflated bytes.
    if (isal_inflate(&state) != ISAL_DECOMP_OK || state.avail_out != 0) {
        return {};
    }
    picture.pixels.resize(stride * static_cast<std::size_t>(picture.height));
    const std::size_t bpp = static_cast<std::size_t>(picture.channels);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* out = &picture.pixels[y * stride];
        const std::uint8_t* up = y > 0 ? &picture.pixels[(y - 1) * stride] : nullptr;
        for (std::size_t x = 0; x < stride; ++x) {
            // The neighbours are decoded bytes, hence read from the output: a is the same channel
            // one pixel to the left, b the byte above, c the one above a. Those outside the
            // picture count as 0.
            const int a = x >= bpp ? out[x - bpp] : 0;
            const int b = up != nullptr ? up[x] : 0;
            const int c = up != nullptr && x >= bpp ? up[x - bpp] : 0;
            int value = in[x];
            switch (filter) {
            case 0: break;
            case 1: value += a; break;
            case 2: value += b; break;
            case 3: value += (a + b) / 2; break;
            case 4: {
                // The Paeth filter picks the neighbour nearest to a + b - c, with ties going to a,
                // then b. For a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so
                // b is added.
                const int p = a + b - c;
                const int pa = std::abs(p - a);
                const int pb = std::abs(p - b);
                const int pc = std::abs(p - c);
                value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: return {};
            }
            // Filters work modulo 256, and the cast does the wrapping: 250 + 10 is stored as 4.
            out[x] = static_cast<std::uint8_t>(value);
        }
    }
    return picture;
}

// How many pixels are far from white.
std::size_t inkedPixels(const Picture& p)
{
    std::size_t inked = 0;
    for (std::size_t i = 0; i + 2 < p.pixels.size(); i += static_cast<std::size_t>(p.channels)) {
        // Counts a pixel when its channels average below 160, alpha ignored. Pure red sums to 255
        // and counts; a light grey of 200 sums to 600 and does not.
        if (p.pixels[i] + p.pixels[i + 1] + p.pixels[i + 2] < 3 * 160) {
            ++inked;
        }
    }
    return inked;
}

struct BatchPictures : ::testing::Test {
    testsupport::TemporaryDirectory scratch{"helix-pictures"};

    testsupport::ProgramRun tool(const std::vector<std::string>& args)
    {
        return testsupport::runProgram(toolPath, args, scratch.path());
    }

    // Chromium's headless run over `svg`: the screenshot and the DOM it built.
    void render(const std::filesystem::path& svg, Picture& picture, std::string& dom)
    {
        // Results go out through references because ASSERT_EQ needs a void function. If the first
        // run fails, the picture keeps width 0 and the caller stops at its own check.
        const std::string png = (scratch.path() / "shot.png").string();
        // As root and in containers: no sandbox, no /dev/shm, a profile of its own.
        const std::vector<std::string> common{"--headless",         "--no-sandbox",     "--disable-gpu",
                                              "--hide-scrollbars",  "--no-first-run",   "--disable-dev-shm-usage",
                                              "--user-data-dir=" + (scratch.path() / "profile").string()};
        std::vector<std::string> shot = common;
        shot.push_back("--window-size=1000,700");
        shot.push_back("--screenshot=" + png);
        shot.push_back("file://" + svg.string());
        const testsupport::ProgramRun drawn = testsupport::runProgram("chromium", shot, scratch.path());
        ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
        picture = decodePng(readAll(png));
        std::vector<std::string> dump = common;
        dump.push_back("--dump-dom");
        dump.push_back("file://" + svg.string());
        const testsupport::ProgramRun read = testsupport::runProgram("chromium", dump, scratch.path());
        ASSERT_EQ(read.exitCode, 0) << read.err;
        dom = read.out;
    }
};

TEST_F(BatchPictures, MapOfARecordHoldsItsTitleSitesFeaturesAndScale)
{
    const testsupport::ProgramRun run = tool({"map", "--genbank", "--enzymes", "EcoRI,bamhi,all", plasmid});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::multiset<std::string> texts = textsOf(run.out);
    EXPECT_NE(run.out.find("<title>pHLX20, 180 bases, circular</title>"), std::string::npos);
    EXPECT_EQ(texts.count("origin"), 1u);
    EXPECT_EQ(texts.count("hlx"), 1u);          // the CDS by its /gene
    EXPECT_EQ(texts.count("misc_feature"), 1u); // no label: its key
    EXPECT_GE(texts.count("EcoRI"), 1u);
    EXPECT_EQ(texts.count("180"), 1u);
    EXPECT_EQ(run.out.find("<script"), std::string::npos);
    // An unknown plot name and a window of 0 must both end with exit code 2.
    const testsupport::ProgramRun wrong = tool({"plot", "cg", plasmid});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(tool({"plot", "--window", "0", "gc", plasmid}).exitCode, 2);
}

TEST_F(BatchPictures, ChromiumDrawsTheMapAndThePlotWithEveryLabel)
{
    if (!testsupport::hasCommand("chromium")) {
        HELIX_SKIP_WITHOUT_TOOL("chromium is not installed");
    }
    // A gene of the size the program holds, every enzyme that cuts it.
    std::string bases;
    // The fixed seed gives the same bases, and so the same sites, on every run. Unsigned
    // arithmetic wraps by definition. Bits 16 and 17 choose the base because the lowest bits of
    // such a generator repeat after a few steps. The first seed is 1025555898, which gives 'a'.
    std::uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bases.push_back("acgt"[(seed >> 16) % 4]);
    }
    const std::filesystem::path gene = scratch.path() / "gene.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool reads it.
    std::ofstream(gene) << bases << "\n";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> labels;  // must each be the text of an element
    };
    const analysis::CutPositionTable cuts = analysis::findAllCutPositions(bases);
    std::vector<std::string> unknown;
    std::vector<std::string> siteNames;
    // The map run below passes no --enzymes, so its default choice has to show at least the
    // enzymes that "unique" selects.
    for (const analysis::SiteMark& s : analysis::siteMarks(cuts, analysis::chooseEnzymes("unique", cuts, unknown))) {
        siteNames.push_back(s.name);
    }
    // Keeps the label check from passing on a nearly empty list.
    ASSERT_GE(siteNames.size(), 3u);
    std::vector<std::string> mapLabels = siteNames;
    for (const int mark : analysis::scaleMarks(3000, 12)) {
        mapLabels.push_back(std::to_string(mark));
    }
    std::vector<std::string> plotLabels{"0%", "25%", "50%", "75%", "100%", "Position (bases)", "GC %"};
    for (const int mark : analysis::scaleMarks(3000, 12)) {
        plotLabels.push_back(std::to_string(mark));
    }
    // The output path must stay the last argument, since the loop hands args.back() to render.
    const Case cases[] = {
        {{"map", gene.string(), "-o", (scratch.path() / "map.svg").string()}, mapLabels},
        {{"plot", "gc", gene.string(), "-o", (scratch.path() / "plot.svg").string()}, plotLabels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const testsupport::ProgramRun run = tool(c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Picture picture;
        std::string dom;
        render(c.args.back(), picture, dom);
        ASSERT_GT(picture.width, 0) << "no PNG came out";
        // Not empty: some ink, and not all of it.
        const std::size_t inked = inkedPixels(picture);
        const std::size_t all = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
        // For a 1000 by 700 screenshot the ink must lie between 3500 and 350000 pixels, which
        // rules out a blank page and a mostly dark one.
        EXPECT_GT(inked, all / 200);
        EXPECT_LT(inked, all / 2);
        EXPECT_NE(dom.find("gene, 3000 bases"), std::string::npos);
        const std::multiset<std::string> texts = textsOf(dom);
        for (const std::string& label : c.labels) {
            EXPECT_GE(texts.count(label), 1u) << label;
        }
    }
}

} // namespace
