/*
 * Makes a synthetic GenBank flat file that depends only on the given shape. writeFlatFile writes
 * the release header and then calls writeEntry until enough bytes are counted. One random
 * generator is passed by reference through all entries, so adding, removing or reordering a single
 * draw changes everything written after it for the same seed. Every line goes through EntryWriter,
 * whose count decides when to stop.
 */
#include "bench/FlatFileGenerator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>

namespace bench {
namespace {

// The length of this list and of `products` is the divisor of a draw in writeEntry, so adding a
// name changes the file that a seed gives.
constexpr std::array<std::string_view, 6> organisms = {
    "Escherichia coli", "Bacillus subtilis", "Pseudomonas putida",
    "Streptomyces coelicolor", "Vibrio cholerae", "Synechocystis sp. PCC 6803",
};
constexpr std::array<std::string_view, 5> products = {
    "hypothetical protein", "ABC transporter permease", "DNA polymerase III subunit beta",
    "two-component sensor histidine kinase", "50S ribosomal protein L7/L12",
};
constexpr std::string_view aminoAcids = "ACDEFGHIKLMNPQRSTVWY";

// Counts the bytes it is asked to write, line ends included, not those the stream accepted, so the
// loop in writeFlatFile also ends when the stream has failed. It holds a reference and a view, and
// both targets must outlive it.
class EntryWriter {
public:
    EntryWriter(std::ostream& out, std::string_view lineEnd) : out_(out), lineEnd_(lineEnd) {}

    void line(std::string_view text)
    {
        out_ << text << lineEnd_;
        bytes_ += text.size() + lineEnd_.size();
    }

    std::uint64_t bytes() const { return bytes_; }

private:
    std::ostream& out_;
    std::string_view lineEnd_;
    std::uint64_t bytes_ = 0;
};

std::string format(const char* pattern, auto... values)
{
    std::array<char, 160> buffer{};
    const int n = std::snprintf(buffer.data(), buffer.size(), pattern, values...);
    // snprintf returns the length the whole text would have had, or a negative number on an error.
    // A result of 200 is cut to the 159 characters that fit before the final null, and -1 gives an
    // empty string.
    return std::string(buffer.data(), static_cast<std::size_t>(std::clamp(n, 0, 159)));
}

// A qualifier value wrapped at 79 columns under the 21-blank feature indent.
void wrappedQualifier(EntryWriter& w, std::string_view name, const std::string& value)
{
    std::string text = "/";
    text.append(name).append("=\"").append(value).append("\"");
    const std::string indent(21, ' ');
    // 21 blanks and 58 characters make 79 columns. The name and quotes count as text:
    // `/translation="` takes 14, which leaves 44 residues on the first line.
    constexpr std::size_t width = 58;
    for (std::size_t at = 0; at < text.size(); at += width) {
        w.line(indent + text.substr(at, width));
    }
}

void writeEntry(EntryWriter& w, std::mt19937& random, int number, int length)
{
    // The standard fixes the output of mt19937 but not that of its distributions, so taking a
    // remainder gives the same bytes with every standard library.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string accession = format("HX%06d", number);
    const std::string_view organism = organisms[pick(organisms.size())];
    w.line(format("LOCUS       %-16s%12d bp    DNA     linear   BCT %02d-MAR-2021", accession.c_str(), length,
                  1 + static_cast<int>(pick(28))));
    // The precision bounds the read, since a string_view need not end in a null.
    w.line(format("DEFINITION  %.*s strain HX%d genomic region.", static_cast<int>(organism.size()),
                  organism.data(), number));
    w.line("ACCESSION   " + accession);
    w.line("VERSION     " + accession + ".1");
    w.line("KEYWORDS    .");
    w.line("SOURCE      " + std::string(organism));
    w.line("  ORGANISM  " + std::string(organism));
    w.line("            Bacteria; Proteobacteria; Gammaproteobacteria; Enterobacterales.");
    w.line(format("REFERENCE   1  (bases 1 to %d)", length));
    w.line("  AUTHORS   Doe,J., Roe,R. and Moe,M.");
    w.line("  TITLE     Direct Submission");
    w.line("  JOURNAL   Submitted (01-JAN-2021) Helix Lab, Example University, 1 Main");
    w.line("            Street, Springfield 12345, USA");
    w.line("FEATURES             Location/Qualifiers");
    w.line(format("     source          1..%d", length));
    wrappedQualifier(w, "organism", std::string(organism));
    w.line("                     /mol_type=\"genomic DNA\"");
    // About one gene per 1500 bases, each with its CDS and translation.
    int start = 1 + static_cast<int>(pick(200));
    // A gene starts only with more than 300 bases left, so an entry of 300 bases has none. With
    // length 1000 and start 150, the end is drawn from 450 to 1949 and cut to 1000. The next start
    // lies beyond this end, so genes don't overlap.
    for (int gene = 1; start + 300 < length; ++gene) {
        const int end = std::min(length, start + 300 + static_cast<int>(pick(1500)));
        const std::string location = format("%d..%d", start, end);
        const std::string geneName = format("hx%c%d", static_cast<char>('A' + pick(26)), gene);
        w.line("     gene            " + location);
        w.line("                     /gene=\"" + geneName + "\"");
        w.line("     CDS             " + location);
        w.line("                     /gene=\"" + geneName + "\"");
        w.line("                     /codon_start=1");
        w.line("                     /transl_table=11");
        wrappedQualifier(w, "product", std::string(products[pick(products.size())]));
        // Entry 3, gene 7 gives HXP0000307.1. Numbers stay unique while an entry has fewer than
        // 100 genes; starts are at least 301 apart, so the default maximum of 13860 bases allows
        // 46.
        w.line(format("                     /protein_id=\"HXP%07d.1\"", number * 100 + gene));
        std::string protein = "M";
        // One letter per codon after the M. For 1..303, i runs from 3 to 297, which makes 100
        // residues for 101 codons. The letters are random and don't translate the bases below.
        for (int i = 3; i < end - start - 2; i += 3) {
            protein += aminoAcids[pick(aminoAcids.size())];
        }
        wrappedQualifier(w, "translation", protein);
        start = end + 1 + static_cast<int>(pick(400));
    }
    w.line("ORIGIN      ");
    static constexpr std::string_view bases = "acgt";
    std::string text;
    for (int first = 1; first <= length; first += 60) {
        text = format("%9d", first);
        for (int i = 0; i < 60 && first + i <= length; ++i) {
            if (i % 10 == 0) {
                text += ' ';
            }
            text += bases[random() & 3u];
        }
        w.line(text);
    }
    w.line("//");
}

} // namespace

std::uint64_t writeFlatFile(std::ostream& out, const FlatFileShape& shape)
{
    EntryWriter w(out, shape.lineEnd);
    std::mt19937 random(shape.seed);
    w.line("GBBCT1.SEQ          Genetic Sequence Data Bank");
    w.line("                         March 15 2021");
    w.line("");
    w.line("                 Helixbench Synthetic Flat File Release 1.0");
    w.line("");
    w.line("                     Bacterial Sequences, file 1");
    w.line("");
    w.line(format("   %llu bytes requested, seed %u.", static_cast<unsigned long long>(shape.targetBytes), shape.seed));
    w.line("");
    // The + 1 makes maxBases itself possible: the defaults give 13561 lengths. If maxBases is
    // below minBases, the span is 1 and every entry has minBases.
    const int span = std::max(0, shape.maxBases - shape.minBases) + 1;
    // Tested before each entry, with the header counted, so the last entry may run past the
    // target, and a target smaller than the header gives no entries.
    for (int number = 1; w.bytes() < shape.targetBytes; ++number) {
        const int length = shape.minBases + static_cast<int>(random() % static_cast<unsigned>(span));
        writeEntry(w, random, number, length);
    }
    return w.bytes();
}

} // namespace bench
