#include "facility/geo.h"

#include <charconv>
#include <cmath>
#include <string>

namespace wexo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180.0;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<double> ParseNumber(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double value = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

DistanceOrderKey::DistanceOrderKey(const GeoPoint& centre)
    : m_latRad(centre.latDeg * kRadPerDeg), m_cosLat(std::cos(m_latRad)), m_lonDeg(centre.lonDeg) {}

double DistanceOrderKey::operator()(const GeoPoint& to) const {
  // Haversine: well conditioned for the short hops this is mostly asked for.
  const double lat2 = to.latDeg * kRadPerDeg;
  const double dLat = lat2 - m_latRad;
  const double dLon = (to.lonDeg - m_lonDeg) * kRadPerDeg;
  const double s1 = std::sin(dLat / 2), s2 = std::sin(dLon / 2);
  const double h = s1 * s1 + m_cosLat * std::cos(lat2) * s2 * s2;
  return h > 1 ? 1 : h;
}

double GreatCircleNm(const GeoPoint& from, const GeoPoint& to) {
  // The same figure as the order key's, so that ordering by the key and by
  // this distance agree.
  return 2 * kEarthRadiusNm * std::asin(std::sqrt(DistanceOrderKey(from)(to)));
}

int InitialBearingDeg(const GeoPoint& from, const GeoPoint& to) {
  const double lat1 = from.latDeg * kRadPerDeg, lat2 = to.latDeg * kRadPerDeg;
  const double dLon = (to.lonDeg - from.lonDeg) * kRadPerDeg;
  const double y = std::sin(dLon) * std::cos(lat2);
  const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
  if (y == 0 && x == 0) return 0;
  double deg = std::atan2(y, x) / kRadPerDeg;
  int whole = int(std::lround(deg));
  whole %= 360;
  if (whole < 0) whole += 360;
  return whole;
}

std::optional<GeoPoint> ParseGeoPoint(std::string_view text) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<double> lat = ParseNumber(text.substr(0, comma));
  const std::optional<double> lon = ParseNumber(text.substr(comma + 1));
  if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180) return std::nullopt;
  return GeoPoint{*lat, *lon};
}

LatitudeBand LatitudeBandAround(const GeoPoint& centre, double radiusNm) {
  // A degree of latitude is the same length everywhere on the sphere; a
  // little slack keeps float-stored positions on the edge inside.
  const double span = radiusNm / (kEarthRadiusNm * kRadPerDeg) + 1e-4;
  return {centre.latDeg - span, centre.latDeg + span};
}

}  // namespace wexo
