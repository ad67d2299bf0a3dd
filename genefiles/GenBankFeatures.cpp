/*
 * Walks a record's header lines once, from the FEATURES line to the next line that starts in
 * column 1, building one feature at a time in a Pending. A key line closes the feature before it
 * through finish(), which decides whether that feature is kept. Location text is gathered over its
 * continuation lines and parsed only then, because a joined location may be split across them.
 */
#include "genefiles/GenBankFeatures.h"

#include <algorithm>
#include <array>
#include <climits>

namespace genefiles {

namespace {

// Both offsets count from 0: the key stands in column 6 of the line, the location in column 22.
constexpr std::size_t keyColumn = 5;        // a feature's key starts here
constexpr std::size_t locationColumn = 21;  // its location and qualifiers here

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \r") - first + 1);
}

struct Pending {
    GenBankFeature feature;
    std::string location;
    std::array<std::string, 4> labels;  // /label, /gene, /locus_tag, /product
    // True until the first qualifier line; after it, lines without a leading slash belong to a
    // qualifier and must not reach the location.
    bool inLocation = true;
};

// An empty key marks the Pending from before the first feature. The feature is moved out, so p has
// to be replaced before another one is read into it.
void finish(Pending& p, std::vector<GenBankFeature>& out)
{
    if (p.feature.key.empty() || p.feature.key == "source") {
        return;
    }
    if (!readLocation(p.location, p.feature.start, p.feature.end, p.feature.complement)) {
        return;
    }
    p.feature.label = p.feature.key;
    for (const std::string& l : p.labels) {
        if (!l.empty()) {
            p.feature.label = l;
            break;
        }
    }
    out.push_back(std::move(p.feature));
}

// The first non-empty value of each name wins. Only the qualifier's first line is read, so the
// closing quote may be missing and is removed only if there.
void takeQualifier(Pending& p, std::string_view text)
{
    static constexpr std::array<std::string_view, 4> names{"/label=", "/gene=", "/locus_tag=", "/product="};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text.starts_with(names[i]) && p.labels[i].empty()) {
            std::string_view value = text.substr(names[i].size());
            if (!value.empty() && value.front() == '"') {
                value.remove_prefix(1);
            }
            if (!value.empty() && value.back() == '"') {
                value.remove_suffix(1);
            }
            p.labels[i] = std::string(value);
        }
    }
}

} // namespace

bool readLocation(std::string_view location, int& start, int& end, bool& complement)
{
    complement = location.find("complement(") != std::string_view::npos;
    long low = LONG_MAX;
    long high = 0;
    // The parts are parted by commas; a part that names another record
    // ("Z84723.1:8698..15872") holds none of this record's bases.
    for (std::size_t from = 0; from <= location.size();) {
        const std::size_t comma = std::min(location.find(',', from), location.size());
        const std::string_view part = location.substr(from, comma - from);
        from = comma + 1;
        if (part.find(':') != std::string_view::npos) {
            continue;
        }
        long number = -1;
        for (std::size_t k = 0; k <= part.size(); ++k) {
            // The blank past the end closes a number that ends the part: in 5..10 the dot settles
            // 5, this blank settles 10.
            const char c = k < part.size() ? part[k] : ' ';
            if (c >= '0' && c <= '9') {
                number = (number < 0 ? 0 : number) * 10 + (c - '0');
                if (number > INT_MAX) {
                    return false;
                }
            } else if (number >= 0) {
                low = std::min(low, number);
                high = std::max(high, number);
                number = -1;
            }
        }
    }
    // high is still 0 when no number was found. Bases count from 1, so 0..10 is refused as well.
    // On failure start and end keep their old values, but complement has already been set.
    if (high == 0 || low < 1) {
        return false;
    }
    start = static_cast<int>(low);
    end = static_cast<int>(high);
    return true;
}

std::vector<GenBankFeature> readFeatureTable(const std::vector<std::string>& headerLines)
{
    std::vector<GenBankFeature> features;
    bool inTable = false;
    Pending pending;
    for (const std::string& raw : headerLines) {
        const std::string_view line(raw);
        if (!inTable) {
            inTable = line.starts_with("FEATURES");
            continue;
        }
        if (!line.empty() && line.front() != ' ') {
            break;  // the next keyword ends the table
        }
        if (line.size() > keyColumn && line[keyColumn] != ' ' && line.find_first_not_of(' ') == keyColumn) {
            finish(pending, features);
            pending = Pending{};
            const std::size_t keyEnd = line.find(' ', keyColumn);
            pending.feature.key = std::string(line.substr(keyColumn, keyEnd - keyColumn));
            // A key reaching beyond locationColumn pushes the location behind it. With nothing
            // after the key, keyEnd is npos and the min gives an empty location, where substr past
            // the end would throw.
            pending.location = std::string(trimmed(line.substr(std::min(line.size(), std::max(keyEnd, locationColumn)))));
            continue;
        }
        const std::string_view text = trimmed(line);
        if (text.starts_with("/")) {
            pending.inLocation = false;
            takeQualifier(pending, text);
        } else if (pending.inLocation) {
            pending.location += std::string(text);
        }
    }
    // No key line follows the last feature, so it is closed here.
    finish(pending, features);
    return features;
}

} // namespace genefiles
