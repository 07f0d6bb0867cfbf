#pragma once
// The search by what an airport offers and where it lies: the facts filters,
// the word matching of the name, distance and bearing from a reference
// point, and the search that joins them to the name, identifier and
// region filters of the airport search.
#include <cstdint>
#include <optional>
#include <vector>

#include "facility/airport_facts.h"
#include "facility/geo.h"
#include "index/airport_search.h"

namespace wexo {

struct FactsFilter {
  std::optional<GeoPoint> near;       // the reference point of distances
  std::optional<double> radiusNm;     // keep airports within this distance (inclusive); needs `near`
  std::optional<double> minRadiusNm;  // keep airports at least this far (inclusive); needs `near`
  // The runway criteria, met together by one runway of the airport.
  std::optional<int32_t> minRunway;  // at least this long (feet)
  uint8_t surface = 0;               // of this class (kSurface* bits, any of them); 0 any
  bool ils = false;                  // with an ILS serving one of its ends
  uint16_t services = 0;             // keep airports that have every one of these ServiceBits

  // True when some filter leaves airports out by their facts.
  bool filtersByFacts() const { return byDistance() || asksRunway() || services; }
  bool byDistance() const { return radiusNm || minRadiusNm; }
  bool asksRunway() const { return minRunway || surface || ils; }
};

// True when this one runway meets every runway criterion of the filter.
bool RunwayMeets(const FactsFilter& filter, const RunwayFacts& runway);

// True when the airport passes every facts filter; an airport without facts
// (null) passes only when no facts filter is set. The runway criteria are
// met by one runway: an airport with several (kSeveralRunways) is judged by
// `runways`, its list from the table; one with a single runway or none by
// its summary, which tells that runway exactly.
bool FactsFilterAccepts(const FactsFilter& filter, const AirportFacts* facts, RunwayList runways = {});
// The same for the airport at a table position.
bool FactsFilterAccepts(const FactsFilter& filter, const AirportFactsTable& table, int32_t position);

// Distance in nautical miles and bearing of an airport from the reference
// point; none when the airport has no known position.
struct Placement {
  double distanceNm;
  int bearingDeg;
};
std::optional<Placement> PlaceFrom(const GeoPoint& near, const AirportFacts* facts);

struct FactsQuery {
  AirportQuery base;   // name, identifier and region/country/state/city
  bool words = false;  // the name holds words to find anywhere in the name
  FactsFilter facts;
};

// The rows of the airport search for `query.base`, further narrowed by the
// facts filters and, with `words`, by word matching in place of the name
// prefix: the one search (`Search` of facility/airport_query) by the
// index's orders. Same row order (by name) and count text as the airport
// search; with neither words nor facts filters it is exactly the airport
// search. Without a facts table every facts filter keeps nothing.
AirportSearchResult SearchAirportsWithFacts(const FacilityIndex& index, const AirportFactsTable* facts,
                                            const FactsQuery& query);

// The airport a reference identifier names: the first in table order whose
// identifier equals `ident` without regard to case; -1 when none does.
int32_t AirportPositionOfIdent(const FacilityIndex& index, const std::string& ident);

// Orders rows by distance from `near` (stable); rows without a position go
// after all others in either direction.
void SortRowsByDistance(std::vector<uint32_t>& rows, const AirportFactsTable& facts, const GeoPoint& near,
                        bool ascending);

}  // namespace wexo
