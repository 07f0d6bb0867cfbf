#pragma once
// The search options that ask about an airport's facts and place:
// --near, --radius, --min-radius, --min-runway, --surface, --ils, --service, --words and
// --sort distance. Read here into a facts query; the facts themselves are
// read from the scenery library only when an option needs them.
#include <optional>
#include <string>
#include <vector>

#include "facility/airport_facts.h"
#include "facility/facts_filter.h"
#include "index/search_cache.h"
#include "sim/sim_table.h"

namespace wexo::cli {

// The options as given (null/empty when absent).
struct FactsOptionText {
  const std::string* near = nullptr;
  const std::string* radius = nullptr;
  const std::string* minRadius = nullptr;
  const std::string* minRunway = nullptr;
  const std::string* surface = nullptr;
  std::vector<std::string> services;
  bool ils = false;
  bool words = false;
  bool sortDistance = false;
};

struct FactsOptions {
  std::optional<GeoPoint> point;  // --near LAT,LON
  std::string nearIdent;          // --near IDENT (Windows-1252), resolved once the index is open
  FactsFilter filter;             // everything but the reference point
  bool words = false;
  bool sortDistance = false;
  bool hasNear() const { return point || !nearIdent.empty(); }
  // Distances or facts filters need the facts of every airport.
  bool needsFacts() const { return hasNear() || filter.filtersByFacts(); }
};

// Checks the values; none with *problem the usage message for a bad one.
std::optional<FactsOptions> ParseFactsOptions(const FactsOptionText& text, std::string* problem);

// The facts of every airport of the simulator's open index, read through its
// scenery library (loaded here). With `source`, the files read or tried
// (the library's and the scenery files') and when the read began, for the
// cache of the facts.
AirportFactsTable LoadFactsForSearch(const FacilityIndex& index, const WinePrefix& prefix, const SimInstall* sims,
                                     int row, FactsSource* source = nullptr);

// The reference point of --near IDENT: the first airport in table order with
// that identifier, letter case ignored, as `report --id` finds it; none with
// *problem when there is no such airport or its position is unknown.
std::optional<GeoPoint> ReferencePointOf(const FacilityIndex& index, const AirportFactsTable& facts,
                                         const std::string& ident, std::string* problem);

}  // namespace wexo::cli
