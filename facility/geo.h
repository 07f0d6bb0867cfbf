#pragma once
// Distance and direction between two places on the earth, for finding
// airports near a reference point. The earth is taken as a sphere, which is
// well within what a pilot planning a hop needs.
#include <optional>
#include <string_view>

namespace wexo {

// The sphere's radius in nautical miles.
inline constexpr double kEarthRadiusNm = 3440.065;

// Degrees north (negative south) and east (negative west).
struct GeoPoint {
  double latDeg = 0;
  double lonDeg = 0;
};

// Great-circle distance in nautical miles.
double GreatCircleNm(const GeoPoint& from, const GeoPoint& to);

// Orders places by their distance from one centre without working the
// distance out: the haversine of the central angle (0 to 1), which grows
// with GreatCircleNm from the same centre, the centre's own terms worked out
// once. Ordering a million rows nearest first needs no inverse sine.
class DistanceOrderKey {
 public:
  explicit DistanceOrderKey(const GeoPoint& centre);
  double operator()(const GeoPoint& to) const;

 private:
  double m_latRad;
  double m_cosLat;
  double m_lonDeg;
};

// The initial true course from `from` to `to`, whole degrees 0 to 359
// (rounded to the nearest degree; 0 for the same place).
int InitialBearingDeg(const GeoPoint& from, const GeoPoint& to);

// "47.449,-122.309": decimal degrees, latitude first, blanks around either
// number allowed; none unless both are numbers within -90..90 and -180..180.
std::optional<GeoPoint> ParseGeoPoint(std::string_view text);

// The latitude band that can hold places within `radiusNm` of `centre`:
// a cheap first test before the exact distance.
struct LatitudeBand {
  double minLatDeg;
  double maxLatDeg;
};
LatitudeBand LatitudeBandAround(const GeoPoint& centre, double radiusNm);

}  // namespace wexo
