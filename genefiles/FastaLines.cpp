/*
 * Walks the "[...]" pairs of a FASTA header or description to read the topology stated there or to
 * write it anew. Both public functions step through the text with nextModifier, each search
 * starting past the bracket pair found before, until it returns none. Pairs that state no topology
 * are returned too, marked Unknown, so that the walk goes on behind them.
 */
#include "genefiles/FastaLines.h"

#include <optional>

#include "util/AsciiCase.h"
#include "workspace/FixedText.h"

namespace genefiles {

namespace {

// One "[key=value]" modifier of a header: where it stands and what it says.
struct Modifier {
    std::size_t begin = 0; // the "["
    std::size_t end = 0;   // past the "]"
    workspace::Topology topology = workspace::Topology::Unknown; // Unknown: no topology modifier
};

// The next modifier at or after `from`; none when no "[...]" follows.
std::optional<Modifier> nextModifier(std::string_view text, std::size_t from)
{
    const std::size_t open = text.find('[', from);
    if (open == std::string_view::npos) {
        return std::nullopt;
    }
    // The first "]" closes the pair: "[a [topology=circular]" is one modifier with the key "a
    // [topology", so it states no topology.
    const std::size_t close = text.find(']', open);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    Modifier modifier{open, close + 1, workspace::Topology::Unknown};
    const std::string_view inside = text.substr(open + 1, close - open - 1);
    const std::size_t equals = inside.find('=');
    // Returning none here would end the callers' loops and hide later modifiers.
    if (equals == std::string_view::npos) {
        return modifier;
    }
    const std::string key = util::lowerAscii(std::string(workspace::trimBlanks(inside.substr(0, equals))));
    const std::string value = util::lowerAscii(std::string(workspace::trimBlanks(inside.substr(equals + 1))));
    if (key == "topology" && value == "circular") {
        modifier.topology = workspace::Topology::Circular;
    } else if (key == "topology" && value == "linear") {
        modifier.topology = workspace::Topology::Linear;
    }
    return modifier;
}

} // namespace

workspace::Topology fastaHeaderTopology(std::string_view header)
{
    workspace::Topology said = workspace::Topology::Unknown;
    if (!isFastaHeader(header)) {
        return said;
    }
    for (std::optional<Modifier> m = nextModifier(header, 0); m; m = nextModifier(header, m->end)) {
        if (m->topology != workspace::Topology::Unknown) {
            said = m->topology;
        }
    }
    return said;
}

std::string descriptionWithTopology(std::string_view description, workspace::Topology topology)
{
    std::string kept;
    std::size_t from = 0;
    for (std::optional<Modifier> m = nextModifier(description, 0); m; m = nextModifier(description, m->end)) {
        // `from` stays put, so this modifier is copied with the next piece of text kept.
        if (m->topology == workspace::Topology::Unknown) {
            continue;
        }
        // Only the blanks before a modifier go; the one behind it still parts the words: "x
        // [topology=linear] y" becomes "x y".
        std::string_view before = description.substr(from, m->begin - from);
        while (!before.empty() && before.back() == ' ') {
            before.remove_suffix(1);
        }
        kept.append(before);
        from = m->end;
    }
    kept.append(description.substr(from));
    kept = std::string(workspace::trimBlanks(kept));
    // Linear and Unknown add nothing, so a linear gene's description ends up with no topology
    // modifier.
    if (topology == workspace::Topology::Circular) {
        kept.append(kept.empty() ? "" : " ").append("[topology=circular]");
    }
    return kept;
}

} // namespace genefiles
