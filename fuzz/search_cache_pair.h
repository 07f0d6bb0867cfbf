#pragma once
// The small pair whose identity the search cache fuzzer's sealed caches
// name, and from which its seeds are written: every level of places, an
// airport without an identifier, two countries of one name in different
// cases, a name at the longest allowed.
#include <string>

#include "format_writer/index_writer.h"

namespace wexo::fuzz {

inline void WriteSearchCachePair(const std::string& hostFolder) {
  formats::IndexWriter w;
  const uint32_t europe = w.AddRegion("Europe");
  const uint32_t america = w.AddRegion("North America");
  const uint32_t freedonia = w.AddCountry("Freedonia", europe);
  const uint32_t sylvania = w.AddCountry("FREEDONIA", america);
  const uint32_t riverside = w.AddState("Riverside", freedonia);
  const uint32_t hills = w.AddState("Hills", sylvania);
  const uint32_t port = w.AddCity("Port", riverside);
  const uint32_t town = w.AddCity("Town", hills);
  w.AddAirport("Alpha", "K1", port);
  w.AddAirport("alpha", "K2", town);
  w.AddAirport("Beta", "", w.AddLooseEntry("", riverside));
  w.AddAirport("Gamma Field", "KGAM", town);
  w.AddAirport(std::string(259, 'Z'), "ZZZZ", port);
  w.WriteTo(hostFolder);
}

}  // namespace wexo::fuzz
