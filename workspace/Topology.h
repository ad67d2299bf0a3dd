#pragma once

#include <cstdint>
#include <string_view>

namespace workspace {

// Whether a gene's last base is joined to its first (a plasmid, a bacterial
// chromosome): on a circular gene a site or an open reading frame may run over
// the origin, from the last bases into the first.
enum class Topology : std::uint8_t { Linear, Circular };

// "linear" or "circular", as a GenBank LOCUS line writes it.
constexpr std::string_view topologyName(Topology topology)
{
    return topology == Topology::Circular ? "circular" : "linear";
}

} // namespace workspace
