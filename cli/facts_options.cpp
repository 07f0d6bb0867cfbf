/*
 * Turns the search's facts options, as typed, into a FactsOptions query or a usage message for the
 * first bad value. It then loads the airport facts a search needs and finds the reference point of
 * --near IDENT. ParseFactsOptions runs before any simulator is chosen, so an identifier given to
 * --near is only kept as text. ReferencePointOf resolves it once the index is open and
 * LoadFactsForSearch has read the facts table.
 */
#include "cli/facts_options.h"

#include <charconv>
#include <cmath>

#include "platform/windows1252.h"
#include "sim/scenery_library.h"

namespace wexo::cli {
namespace {

// Reads only fixed notation that covers the whole text: "12.5" gives 12.5, but "1e3" stops after
// "1", so r.ptr != end and it gives none. The isfinite test refuses the infinities and NaN that
// from_chars still parses.
std::optional<double> Number(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whole text as an int32_t: "3000ft" stops early and gives none, and a value beyond int32_t fails
// with result_out_of_range. "-5" parses here and is refused by the caller.
std::optional<int32_t> WholeNumber(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return value;
}

}  // namespace

// Checks run in option order and stop at the first failure; *problem is written only when none is
// returned.
std::optional<FactsOptions> ParseFactsOptions(const FactsOptionText& text, std::string* problem) {
  FactsOptions o;
  if (text.near) {
    // A comma chooses coordinates, so "47.449,-122.309" goes to ParseGeoPoint while "KSEA" is
    // taken as an identifier.
    if (text.near->find(',') != std::string::npos) {
      o.point = ParseGeoPoint(*text.near);
      if (!o.point) {
        *problem = "--near takes an airport identifier or LAT,LON in decimal degrees, not '" + *text.near + "'";
        return std::nullopt;
      }
    } else if (text.near->empty()) {
      *problem = "--near needs an airport identifier or LAT,LON";
      return std::nullopt;
    } else {
      // Kept in Windows-1252, the encoding the index holds names in, for ReferencePointOf to look
      // up later.
      o.nearIdent = Utf8ToWindows1252(*text.near);
    }
  }
  // A distance of 0 nm would keep the centre alone, or nothing: a ring is
  // from more than 0 to more than 0, and no radius means any distance.
  const struct {
    const std::string* text;
    const char* option;
    std::optional<double>* into;
  } distances[] = {{text.radius, "--radius", &o.filter.radiusNm},
                   {text.minRadius, "--min-radius", &o.filter.minRadiusNm}};
  // --near is checked before the value, so "--radius x" without --near reports the missing --near
  // first.
  for (const auto& d : distances) {
    if (!d.text) continue;
    if (!text.near) {
      *problem = std::string(d.option) + " needs --near";
      return std::nullopt;
    }
    const std::optional<double> nm = Number(*d.text);
    // "0" and "-5" both fail here: neither distance may be zero or below.
    if (!nm || *nm <= 0) {
      *problem = std::string(d.option) + " takes a distance above 0 in nautical miles, not '" + *d.text + "'";
      return std::nullopt;
    }
    *d.into = *nm;
  }
  // Equal values pass; min 20 with radius 10 is refused.
  if (o.filter.radiusNm && o.filter.minRadiusNm && *o.filter.minRadiusNm > *o.filter.radiusNm) {
    *problem = "--min-radius must not be more than --radius";
    return std::nullopt;
  }
  if (text.minRunway) {
    const std::optional<int32_t> ft = WholeNumber(*text.minRunway);
    // "0" is accepted and keeps any runway length; only negatives and non-numbers are refused.
    if (!ft || *ft < 0) {
      *problem = "--min-runway takes a length in feet, not '" + *text.minRunway + "'";
      return std::nullopt;
    }
    o.filter.minRunway = *ft;
  }
  if (text.surface) {
    const std::optional<uint8_t> c = SurfaceClassByName(*text.surface);
    if (!c) {
      *problem = "--surface takes hard, soft or water, not '" + *text.surface + "'";
      return std::nullopt;
    }
    o.filter.surface = *c;
  }
  for (const std::string& name : text.services) {
    const std::optional<FrequencyService> s = ServiceByKeyword(name);
    if (!s) {
      *problem =
          "--service takes atis, multicom, unicom, ctaf, ground, tower, clearance, approach, departure, "
          "center, fss or awos, not '" +
          name + "'";
      return std::nullopt;
    }
    // Each service ORs its bit in, so a service named twice changes nothing.
    o.filter.services |= ServiceBit(*s);
  }
  o.filter.ils = text.ils;
  o.words = text.words;
  // Checked last, so a bad filter value is reported before a distance sort without a centre.
  if (text.sortDistance && !text.near) {
    *problem = "--sort distance needs --near";
    return std::nullopt;
  }
  o.sortDistance = text.sortDistance;
  return o;
}

AirportFactsTable LoadFactsForSearch(const FacilityIndex& index, const WinePrefix& prefix, const SimInstall* sims,
                                     int row, FactsSource* source) {
  // The source is reset and stamped before any file is read, so its time precedes every read it
  // lists.
  if (source) *source = FactsSource{{}, CacheClockNow()};
  // A library that cannot be read leaves every airport without facts.
  SceneryCatalogue catalogue;
  LoadSceneryLibrary(prefix, sims, row, catalogue, source ? &source->files : nullptr);
  const std::string* folder = SimPath(sims, row);
  // Without a simulator folder, an empty path goes to the plan.
  const FactsReadPlan plan = PlanFactsRead(index, catalogue, prefix, folder ? *folder : std::string());
  // Scenery files are listed after the library's own files, which LoadSceneryLibrary has already
  // appended.
  if (source)
    for (const FactsReadPlan::File& f : plan.files) source->files.push_back(f.path);
  return ReadAirportFacts(plan);
}

std::optional<GeoPoint> ReferencePointOf(const FacilityIndex& index, const AirportFactsTable& facts,
                                         const std::string& ident, std::string* problem) {
  // A negative position means no airport has the identifier; a found airport whose facts are
  // missing or unplaced gets its own message below.
  const int32_t position = AirportPositionOfIdent(index, ident);
  if (position >= 0) {
    const AirportFacts* f = facts.AtPosition(position);
    if (!f || !f->hasPosition()) {
      *problem = "the position of airport '" + Windows1252ToUtf8(ident) + "' cannot be read from its scenery file.";
      return std::nullopt;
    }
    return GeoPoint{f->latDeg, f->lonDeg};
  }
  *problem = "no airport has the identifier '" + Windows1252ToUtf8(ident) + "'.";
  return std::nullopt;
}

}  // namespace wexo::cli
