#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace genefiles {

// One entry of a GenBank record's FEATURES table, as far as a picture needs
// it: 1-based, both ends inclusive (a joined or ordered location is taken
// from its lowest to its highest base; "<" and ">" are dropped), on the other
// strand when the location is complement(...), and its label: the value of
// /label, /gene, /locus_tag or /product, the first found in that order, else
// the feature's key.
struct GenBankFeature {
    std::string key;
    int start = 0;
    int end = 0;
    bool complement = false;
    std::string label;
    friend bool operator==(const GenBankFeature&, const GenBankFeature&) = default;
};

// The features of the FEATURES table among a record's header lines (as a
// kept GenBank record holds them), in their order, without the "source"
// feature that spans the whole record. A feature whose location holds no base
// of this record (only other records' parts, no number) is left out; never
// throws on malformed lines.
std::vector<GenBankFeature> readFeatureTable(const std::vector<std::string>& headerLines);

// The lowest and highest base of a location text ("complement(join(5..10,20..>30))"
// gives 5, 30 and complement), over its parts in this record: a part that
// names another record ("AB000001.1:1..10") is passed over. Returns false when
// no part holds a position here.
bool readLocation(std::string_view location, int& start, int& end, bool& complement);

} // namespace genefiles
