/*
 * Gathers facts about each airport from the scenery files' airport records: position, elevation,
 * longest runway, surface classes, radio services, and ILS and parking counts. PlanFactsRead
 * groups the index's airports by the scenery file that holds them. ReadAirportFacts opens each
 * file once and runs ReadFactsOfRecord on every record in it. The AirportFactsTable constructor
 * then builds lookups by entry offset through buckets and by latitude through a sorted list, plus
 * a packed runway list for airports with several runways. CachedFactsBytes flattens the known
 * facts into latitude order with their name-order slot, and CachedFacts reads fields straight from
 * the caller's bytes, which must outlive it.
 */
#include "facility/airport_facts.h"

// Before anything that may pull in Qt: the catalogue has a member named as
// one of Qt's keyword macros.
#include "sim/scenery_catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace wexo {
namespace {

struct ServiceName {
  FrequencyService service;
  const char* keyword;
};
// One keyword per service, all lower case; the static_assert keeps the table's length equal to
// kFrequencyServiceCount.
constexpr ServiceName kServiceNames[] = {
    {FrequencyService::kAtis, "atis"},         {FrequencyService::kClearanceDelivery, "clearance"},
    {FrequencyService::kCtaf, "ctaf"},         {FrequencyService::kGround, "ground"},
    {FrequencyService::kTower, "tower"},       {FrequencyService::kDeparture, "departure"},
    {FrequencyService::kApproach, "approach"}, {FrequencyService::kCenter, "center"},
    {FrequencyService::kFss, "fss"},           {FrequencyService::kMulticom, "multicom"},
    {FrequencyService::kUnicom, "unicom"},     {FrequencyService::kAwos, "awos"},
};
static_assert(std::size(kServiceNames) == size_t(kFrequencyServiceCount));

// Only ASCII A-Z in `a` is lowered, so `b` must already be lower case. For example, "ToWer"
// against "tower" is true, but any keyword with capitals never matches.
bool SameNoCase(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Saturates instead of wrapping: an elevation of 40000 ft becomes 32767 for int16_t, and -40000
// becomes -32768.
template <typename T>
T Clamped(int64_t v) {
  return T(std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// A scenery file's GUID as four 32-bit words, compared bytewise, so it can key an unordered_map.
struct GuidKey {
  uint32_t g[4];
  bool operator==(const GuidKey& o) const { return std::memcmp(g, o.g, sizeof g) == 0; }
};
struct GuidHash {
  // Folds in each word by xor and then multiply, so the same words in another order hash
  // differently.
  size_t operator()(const GuidKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t w : k.g) h = (h ^ w) * 1099511628211ull;
    return size_t(h);
  }
};

}  // namespace

// Maps a runway surface code to a single class bit. A result of 0 adds nothing to the airport's
// classes when ReadFactsOfRecord ORs it in.
uint8_t SurfaceClassOf(uint32_t surfaceCode) {
  switch (surfaceCode) {
    case 2:  // Cement
    case 3:  // Asphalt
    case 6:  // Oil Treated
      return kSurfaceHard;
    case 1:  // Dirt
    case 4:  // Grass
    case 5:  // Gravel
    case 7:  // Mats: laid on a prepared field, not a paved one
    case 8:  // Snow
    case 9:  // Coral
      return kSurfaceSoft;
    case 10:  // Water
      return kSurfaceWater;
    default:  // Unknown and codes the report shows as "***"
      return 0;
  }
}

// Case-insensitive; any other name, the empty one included, gives nullopt.
std::optional<uint8_t> SurfaceClassByName(std::string_view name) {
  if (SameNoCase(name, "hard")) return kSurfaceHard;
  if (SameNoCase(name, "soft")) return kSurfaceSoft;
  if (SameNoCase(name, "water")) return kSurfaceWater;
  return std::nullopt;
}

// Maps frequency record kinds to services; kinds 12 and 13 both count as AWOS. An unknown kind
// gives nullopt, so that frequency sets no service bit.
std::optional<FrequencyService> ServiceOfKind(uint32_t kind) {
  switch (kind) {
    case 1: return FrequencyService::kAtis;
    case 2: return FrequencyService::kMulticom;
    case 3: return FrequencyService::kUnicom;
    case 4: return FrequencyService::kCtaf;
    case 5: return FrequencyService::kGround;
    case 6: return FrequencyService::kTower;
    case 7: return FrequencyService::kClearanceDelivery;
    case 8: return FrequencyService::kApproach;
    case 9: return FrequencyService::kDeparture;
    case 10: return FrequencyService::kCenter;
    case 11: return FrequencyService::kFss;
    case 12:
    case 13: return FrequencyService::kAwos;
    default: return std::nullopt;
  }
}

// Linear scan of kServiceNames; a service not in the table gives the empty string.
const char* ServiceKeyword(FrequencyService s) {
  for (const ServiceName& n : kServiceNames)
    if (n.service == s) return n.keyword;
  return "";
}

// Case-insensitive reverse of ServiceKeyword: "Tower" gives kTower.
std::optional<FrequencyService> ServiceByKeyword(std::string_view keyword) {
  for (const ServiceName& n : kServiceNames)
    if (SameNoCase(keyword, n.keyword)) return n.service;
  return std::nullopt;
}

// Bounds are inclusive, so the poles and ±180 count as on the globe; NaN fails both tests.
bool IsOnGlobe(double latDeg, double lonDeg) { return std::abs(latDeg) <= 90.0 && std::abs(lonDeg) <= 180.0; }

// Walks the subrecords once, accumulating into one AirportFacts. It gives nullopt only when
// CheckAirportRecord rejects the record, so a record without readable subrecords still yields
// known facts without a position. When `runways` is not null, it gets one entry per readable
// runway subrecord, in record order.
std::optional<AirportFacts> ReadFactsOfRecord(const RecordView& record, std::vector<RunwayFacts>* runways) {
  if (!CheckAirportRecord(record)) return std::nullopt;
  AirportFacts facts;
  facts.classes = AirportFacts::kKnown;
  bool havePosition = false;
  uint32_t ils = 0, parking = 0;
  SubRecordWalk walk(record);
  SubRecord sub;
  while (walk.Next(&sub)) {
    switch (sub.type) {
      case kPositionRecordType:
        // The report shows the first position; so do the facts.
        if (!havePosition) {
          if (const std::optional<PositionFields> p = ReadPosition(record, sub)) {
            havePosition = true;
            const double lat = DecodeLatitude(p->latitude), lon = DecodeLongitude(p->longitude);
            // Elevation is taken from the first readable position even when that position's
            // latitude or longitude is off the globe.
            facts.elevationFt = Clamped<int16_t>(std::llround(DecodeFixedValue(p->elevation) * kFeetPerMeter));
            // A latitude of thousands of degrees measures nothing: such an
            // airport has no place to measure distances from or to.
            if (IsOnGlobe(lat, lon)) {
              facts.latDeg = float(lat);
              facts.lonDeg = float(lon);
              facts.classes |= AirportFacts::kHasPosition;
            }
          }
        }
        break;
      case kRunwayRecordType:
        if (const std::optional<RunwayFields> r = ReadRunway(record, sub)) {
          // longestRunway keeps the maximum over all runways. Surface classes OR together, so an
          // airport with an asphalt runway and a grass runway has both the hard and the soft bit.
          facts.longestRunway = std::max(facts.longestRunway, r->length);
          const uint8_t surfaceClass = SurfaceClassOf(r->surfaceCode);
          facts.classes |= surfaceClass;
          // The runway's landing aids serve its ends.
          LandingAidWalk aids(record, sub);
          IlsFields aid;
          uint32_t own = 0;
          while (aids.Next(&aid)) ++own;
          ils += own;
          if (runways) runways->push_back(RunwayFacts{r->length, surfaceClass, own > 0});
        }
        break;
      case kFrequencyRecordType:
        if (const std::optional<FrequencyFields> f = ReadFrequency(record, sub))
          if (const std::optional<FrequencyService> s = ServiceOfKind(f->kind)) facts.services |= ServiceBit(*s);
        break;
      case kParkingTaxiwayRecordType: {
        EntryArrayWalk arrays(record, sub);
        EntryArray array;
        while (arrays.Next(&array))
          if (array.elementSize == kParkingEntrySize) parking += array.count;
        break;
      }
      default: break;
    }
  }
  // Counts saturate rather than wrap: 300 ILS become 255, and 70000 parking places become 65535.
  facts.ilsCount = uint8_t(std::min<uint32_t>(ils, 255));
  facts.parkingCount = uint16_t(std::min<uint32_t>(parking, 65535));
  return facts;
}

// m_runways concatenates the lists of known airports with two or more runways. m_severalAt holds
// their positions, in ascending order because the loop visits positions in order, which
// RunwaysAt's binary search relies on. m_runwayStart[k] and m_runwayStart[k + 1] bound the k-th
// list.
AirportFactsTable::AirportFactsTable(std::vector<AirportFacts> facts,
                                     const std::vector<std::vector<RunwayFacts>>& runways)
    : m_facts(std::move(facts)) {
  m_runwayStart.push_back(0);
  for (size_t i = 0; i < m_facts.size(); ++i) {
    // Clears any kSeveralRunways bit that came in with `facts`, so only the lists given here set
    // it; `runways` may be shorter than `facts`.
    m_facts[i].classes &= uint8_t(~AirportFacts::kSeveralRunways);
    if (i >= runways.size() || runways[i].size() < 2 || !m_facts[i].known()) continue;
    m_facts[i].classes |= AirportFacts::kSeveralRunways;
    m_severalAt.push_back(uint32_t(i));
    m_runways.insert(m_runways.end(), runways[i].begin(), runways[i].end());
    m_runwayStart.push_back(uint32_t(m_runways.size()));
  }
  // m_byEntry holds positions sorted by entry offset. m_entryKeys repeats those offsets as a flat
  // array, so a search reads only keys.
  m_byEntry.resize(m_facts.size());
  for (size_t i = 0; i < m_facts.size(); ++i) m_byEntry[i] = uint32_t(i);
  std::sort(m_byEntry.begin(), m_byEntry.end(),
            [this](uint32_t a, uint32_t b) { return m_facts[a].entryOffset < m_facts[b].entryOffset; });
  m_entryKeys.resize(m_byEntry.size());
  for (size_t i = 0; i < m_byEntry.size(); ++i) m_entryKeys[i] = m_facts[m_byEntry[i]].entryOffset;
  if (!m_entryKeys.empty()) {
    // About one bucket for every four airports over the offsets' range.
    const uint64_t span = uint64_t(m_entryKeys.back()) - m_entryKeys.front();
    uint64_t buckets = 1;
    while (buckets * 4 < m_entryKeys.size()) buckets *= 2;
    while ((span >> m_bucketShift) >= buckets) ++m_bucketShift;
    // Two extra slots: each key is counted at its bucket plus one, and after the prefix sum,
    // m_bucketStart[b] to m_bucketStart[b + 1] are bucket b's keys.
    m_bucketStart.assign(size_t(span >> m_bucketShift) + 2, 0);
    for (uint32_t key : m_entryKeys) ++m_bucketStart[size_t((key - m_entryKeys.front()) >> m_bucketShift) + 1];
    for (size_t b = 1; b < m_bucketStart.size(); ++b) m_bucketStart[b] += m_bucketStart[b - 1];
  }
  // Only airports with a position enter the latitude order.
  for (size_t i = 0; i < m_facts.size(); ++i)
    if (m_facts[i].hasPosition()) m_byLatitude.push_back(uint32_t(i));
  std::sort(m_byLatitude.begin(), m_byLatitude.end(),
            [this](uint32_t a, uint32_t b) { return m_facts[a].latDeg < m_facts[b].latDeg; });
}

// Both ends are inclusive: lower_bound finds the first latitude at or above min, and upper_bound,
// starting there, finds the first above max. When min exceeds max, the range is empty. The
// pointers stay valid while the table lives.
std::pair<const uint32_t*, const uint32_t*> AirportFactsTable::PositionsInLatitudes(double minLatDeg,
                                                                                    double maxLatDeg) const {
  const auto first = std::lower_bound(m_byLatitude.begin(), m_byLatitude.end(), minLatDeg,
                                      [this](uint32_t pos, double lat) { return m_facts[pos].latDeg < lat; });
  const auto last = std::upper_bound(first, m_byLatitude.end(), maxLatDeg,
                                     [this](double lat, uint32_t pos) { return lat < m_facts[pos].latDeg; });
  return {m_byLatitude.data() + (first - m_byLatitude.begin()), m_byLatitude.data() + (last - m_byLatitude.begin())};
}

// Unknown airports read as null, just like positions out of range, so callers need only one check.
const AirportFacts* AirportFactsTable::AtPosition(int32_t position) const {
  if (position < 0 || size_t(position) >= m_facts.size()) return nullptr;
  const AirportFacts& f = m_facts[size_t(position)];
  return f.known() ? &f : nullptr;
}

int32_t AirportFactsTable::PositionOfEntry(uint32_t entryOffset) const {
  // The bucket of the offset's range narrows the search to a few keys: a
  // list nearest first looks up every airport, and a binary search over all
  // of them waits on a dozen dependent loads each time.
  if (m_entryKeys.empty() || entryOffset < m_entryKeys.front()) return -1;
  const size_t bucket = size_t((entryOffset - m_entryKeys.front()) >> m_bucketShift);
  // bucket + 1 must index m_bucketStart as the end of the bucket's range; an offset beyond the
  // last key's bucket gives -1.
  if (bucket + 1 >= m_bucketStart.size()) return -1;
  const auto first = m_entryKeys.begin() + m_bucketStart[bucket],
             last = m_entryKeys.begin() + m_bucketStart[bucket + 1];
  const auto it = std::lower_bound(first, last, entryOffset);
  if (it == last || *it != entryOffset) return -1;
  // m_byEntry maps the key's index back to the airport's position.
  return int32_t(m_byEntry[size_t(it - m_entryKeys.begin())]);
}

const AirportFacts* AirportFactsTable::ForEntry(uint32_t entryOffset) const {
  // The -1 from a missing offset fails AtPosition's range check, so the result is null.
  return AtPosition(PositionOfEntry(entryOffset));
}

// Positions with fewer than two runways, unknown positions and negative positions all get an empty
// list; otherwise the list points into m_runways.
RunwayList AirportFactsTable::RunwaysAt(int32_t position) const {
  const auto it = std::lower_bound(m_severalAt.begin(), m_severalAt.end(), uint32_t(position));
  if (position < 0 || it == m_severalAt.end() || *it != uint32_t(position)) return {};
  const size_t k = size_t(it - m_severalAt.begin());
  return {m_runways.data() + m_runwayStart[k], m_runways.data() + m_runwayStart[k + 1]};
}

size_t AirportFactsTable::KnownCount() const {
  return size_t(std::count_if(m_facts.begin(), m_facts.end(), [](const AirportFacts& f) { return f.known(); }));
}

namespace {

// The bytes (little-endian): the number of airports and of runways (u32
// each); each airport: entry, latitude and longitude (float bits), longest
// runway, elevation, services, parking places, ILS count, classes (as
// AirportFacts holds them), its place in the name order, where its runways
// begin and how many (u16; 0 unless several); then each runway: length,
// surface class, ILS.
constexpr size_t kHeadBytes = 8;
constexpr size_t kAirportBytes = 34;
constexpr size_t kRunwayBytes = 6;

void Put(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}
float BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace

// Gives an empty vector when a known airport's entry is missing from byName, or when a count would
// not fit in 32 bits. For example, airport k = 2 starts at 8 + 34 * 2 = 76, and with 5 airports
// the runway section starts at 8 + 170 = 178.
std::vector<uint8_t> CachedFactsBytes(const AirportFactsTable& table, const std::vector<uint32_t>& byName) {
  // Each entry's place in the name order, by entry.
  std::vector<std::pair<uint32_t, uint32_t>> slotOf(byName.size());
  for (size_t i = 0; i < byName.size(); ++i) slotOf[i] = {byName[i], uint32_t(i)};
  // Sorted by entry and then slot, so the lower_bound with slot 0 finds the entry's lowest slot
  // when the entry appears more than once.
  std::sort(slotOf.begin(), slotOf.end());
  struct Kept {
    const AirportFacts* facts;
    int32_t position;
    uint32_t slot;
  };
  std::vector<Kept> kept;
  size_t runways = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const AirportFacts* f = table.AtPosition(int32_t(i));
    if (!f) continue;
    const auto it = std::lower_bound(slotOf.begin(), slotOf.end(), std::make_pair(f->entryOffset, uint32_t(0)));
    if (it == slotOf.end() || it->first != f->entryOffset) return {};
    kept.push_back({f, int32_t(i), it->second});
    // Uses the same 65535 cap per airport as the writing loop, so the buffer size matches what is
    // written.
    runways += std::min<size_t>(table.RunwaysAt(int32_t(i)).size(), UINT16_MAX);
  }
  // Stable, so airports at equal latitude keep their position order. Airports without a position
  // sort as latitude 0, matching the 0.0 written for them, which keeps the stored latitudes
  // ascending for CachedFacts::InLatitudes.
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    return (a.facts->hasPosition() ? a.facts->latDeg : 0.0f) < (b.facts->hasPosition() ? b.facts->latDeg : 0.0f);
  });
  if (kept.size() > UINT32_MAX || runways > UINT32_MAX) return {};
  std::vector<uint8_t> out(kHeadBytes + kAirportBytes * kept.size() + kRunwayBytes * runways);
  Put(out.data(), uint32_t(kept.size()), 4);
  Put(out.data() + 4, uint32_t(runways), 4);
  uint8_t* runwayAt = out.data() + kHeadBytes + kAirportBytes * kept.size();
  uint32_t runway = 0;
  for (size_t k = 0; k < kept.size(); ++k) {
    const AirportFacts& f = *kept[k].facts;
    uint8_t* p = out.data() + kHeadBytes + kAirportBytes * k;
    Put(p, f.entryOffset, 4);
    // An airport without a position lies at latitude 0 in the order.
    Put(p + 4, FloatBits(f.hasPosition() ? f.latDeg : 0.0f), 4);
    Put(p + 8, FloatBits(f.hasPosition() ? f.lonDeg : 0.0f), 4);
    Put(p + 12, uint32_t(f.longestRunway), 4);
    // Elevation goes through uint16_t, so a negative value keeps its two's-complement bits; At
    // turns it back with int16_t.
    Put(p + 16, uint16_t(f.elevationFt), 2);
    Put(p + 18, f.services, 2);
    Put(p + 20, f.parkingCount, 2);
    p[22] = f.ilsCount;
    p[23] = f.classes;
    Put(p + 24, kept[k].slot, 4);
    const RunwayList list = table.RunwaysAt(kept[k].position);
    const size_t n = std::min<size_t>(list.size(), UINT16_MAX);
    // `runway` is the running index into the runway section; an airport without a list records the
    // current index with a count of 0.
    Put(p + 28, runway, 4);
    Put(p + 32, uint32_t(n), 2);
    for (size_t r = 0; r < n; ++r, ++runway, runwayAt += kRunwayBytes) {
      Put(runwayAt, uint32_t(list.first[r].lengthFt), 4);
      runwayAt[4] = list.first[r].surfaceClass;
      runwayAt[5] = list.first[r].ils ? 1 : 0;
    }
  }
  return out;
}

// Accepts the bytes only when the head's two counts account for their size exactly. On any
// failure, the reader is left with no bytes and zero counts.
bool CachedFacts::Open(const uint8_t* bytes, size_t size) {
  m_bytes = nullptr;
  m_count = m_runways = 0;
  if (!bytes || size < kHeadBytes) return false;
  const uint64_t count = ReadU32(bytes), runways = ReadU32(bytes + 4);
  // The sum is computed in 64 bits, so counts up to 2^32 - 1 cannot wrap around to match a small
  // size.
  if (kHeadBytes + kAirportBytes * count + kRunwayBytes * runways != size) return false;
  m_bytes = bytes;
  m_count = uint32_t(count);
  m_runways = uint32_t(runways);
  return true;
}

// Returns the index range [first, second) of airports whose latitude lies from min to max
// inclusive, found by two halvings over the stored order. For example, stored latitudes 10, 20,
// 20, 30 with the range 20 to 20 give 1 and 3.
std::pair<uint32_t, uint32_t> CachedFacts::InLatitudes(double minLatDeg, double maxLatDeg) const {
  auto latAt = [&](uint32_t i) { return double(BitsFloat(ReadU32(m_bytes + kHeadBytes + kAirportBytes * i + 4))); };
  // The first at or above each end, by halving.
  auto firstFrom = [&](double lat, bool above) {
    uint32_t lo = 0, hi = m_count;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (above ? latAt(mid) <= lat : latAt(mid) < lat)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  const uint32_t first = firstFrom(minLatDeg, false);
  // The max gives an empty range when max lies below min.
  return {first, std::max(first, firstFrom(maxLatDeg, true))};
}

// Reads the entry at field offset 0 of airport i; i must be below the airport count.
uint32_t CachedFacts::EntryAt(uint32_t i) const { return ReadU32(m_bytes + kHeadBytes + kAirportBytes * i); }

// Reads the name-order slot at field offset 24 of airport i; i must be below the airport count.
uint32_t CachedFacts::SlotAt(uint32_t i) const { return ReadU32(m_bytes + kHeadBytes + kAirportBytes * i + 24); }

// Decodes airport i into *facts and copies its runways into *runways. *list then points into that
// vector, so it is valid only while the vector keeps that content. Returns whether the airport is
// known. A several-runway airport whose slice has fewer than two runways, or runs past the runway
// section, gives false.
bool CachedFacts::At(uint32_t i, AirportFacts* facts, std::vector<RunwayFacts>* runways, RunwayList* list) const {
  if (i >= m_count) return false;
  const uint8_t* p = m_bytes + kHeadBytes + kAirportBytes * i;
  AirportFacts& f = *facts;
  f.entryOffset = ReadU32(p);
  f.latDeg = BitsFloat(ReadU32(p + 4));
  f.lonDeg = BitsFloat(ReadU32(p + 8));
  f.longestRunway = int32_t(ReadU32(p + 12));
  f.elevationFt = int16_t(ReadU16(p + 16));
  f.services = ReadU16(p + 18);
  f.parkingCount = ReadU16(p + 20);
  f.ilsCount = p[22];
  f.classes = p[23];
  const uint32_t first = ReadU32(p + 28), n = ReadU16(p + 32);
  runways->clear();
  *list = {};
  if (!(f.classes & AirportFacts::kSeveralRunways)) return f.known();
  // first is compared with m_runways before the subtraction, so the subtraction cannot wrap.
  if (n < 2 || first > m_runways || m_runways - first < n) return false;
  runways->resize(n);
  const uint8_t* r = m_bytes + kHeadBytes + kAirportBytes * m_count + kRunwayBytes * first;
  for (uint32_t k = 0; k < n; ++k, r += kRunwayBytes) {
    (*runways)[k].lengthFt = int32_t(ReadU32(r));
    (*runways)[k].surfaceClass = r[4];
    (*runways)[k].ils = r[5] != 0;
  }
  *list = {runways->data(), runways->data() + n};
  return f.known();
}

// Groups the index's airports by scenery file, so each file is opened once. An index lacking
// either file, or holding no airports, gives a plan with only the prefix. fileOf looks each GUID
// up in the catalogue once; it remembers -1 for a GUID with no file name or path, so later
// airports of that GUID are skipped without another lookup.
FactsReadPlan PlanFactsRead(const FacilityIndex& index, const SceneryCatalogue& catalogue, const WinePrefix& prefix,
                            const std::string& simFolder) {
  FactsReadPlan plan;
  plan.prefix = prefix;
  const MappedFile* str = index.strIndex.get();
  const MappedFile* idx = index.indexFile.get();
  const int32_t count = str && idx ? AirportCount(str) : -1;
  const uint8_t* table = count > 0 ? AirportTable(str) : nullptr;
  if (!table) return plan;
  plan.entries.resize(size_t(count));
  std::unordered_map<GuidKey, int32_t, GuidHash> fileOf;  // -1: no file for that GUID
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t airport = TableElement(table, i);
    // entries keeps every airport in table order, even one without a file, so a position means the
    // same in the plan and in the table.
    plan.entries[size_t(i)] = airport;
    const AirportFileRef ref = ReadAirportFileRef(idx, airport);
    // An airport at offset 0 cannot be shown by the report either.
    if (ref.airportOffset == 0) continue;
    GuidKey key;
    std::memcpy(key.g, ref.fileGuid, sizeof key.g);
    auto [it, added] = fileOf.try_emplace(key, -1);
    if (added) {
      if (const char* name = FindSceneryFileName(catalogue, ref.fileGuid)) {
        if (std::optional<std::string> path = SceneryFilePath(simFolder, name)) {
          it->second = int32_t(plan.files.size());
          plan.files.push_back({std::move(*path), {}});
        }
      }
    }
    // Each pair is the record's offset in its file and the airport's position in entries.
    if (it->second >= 0) plan.files[size_t(it->second)].airports.emplace_back(ref.airportOffset, i);
  }
  // Sorted by record offset, so each file's records are visited in ascending order.
  for (FactsReadPlan::File& f : plan.files) std::sort(f.airports.begin(), f.airports.end());
  return plan;
}

// An airport whose file does not open, whose record is rejected, or which no file holds keeps only
// its entry offset.
AirportFactsTable ReadAirportFacts(const FactsReadPlan& plan, const FactsProgress& progress,
                                   const std::atomic<bool>* cancel) {
  std::vector<AirportFacts> facts(plan.entries.size());
  std::vector<std::vector<RunwayFacts>> runways(plan.entries.size());
  std::vector<RunwayFacts> read;
  for (size_t i = 0; i < facts.size(); ++i) facts[i].entryOffset = plan.entries[i];
  size_t done = 0;
  const size_t total = facts.size();
  for (const FactsReadPlan::File& file : plan.files) {
    // Cancellation is checked only between files, and the table is still built from what was read
    // so far.
    if (cancel && cancel->load(std::memory_order_relaxed)) break;
    // A file that cannot be opened leaves its airports without facts.
    MappedFilePtr mapped(OpenMappedFile(plan.prefix, file.path.c_str()));
    if (mapped) {
      for (const auto& [offset, position] : file.airports) {
        const RecordView record = AirportRecordAt(mapped.get(), offset);
        read.clear();
        if (std::optional<AirportFacts> f = ReadFactsOfRecord(record, &read)) {
          // The record's facts replace the default ones, except the entry offset, which stays the
          // index's.
          f->entryOffset = facts[size_t(position)].entryOffset;
          facts[size_t(position)] = *f;
          // Only lists of two or more runways are kept, the same threshold the table applies.
          if (read.size() > 1) runways[size_t(position)] = read;
        }
      }
    }
    // Counts a file's airports whether or not the file opened; airports held by no file are never
    // counted, so done may stay below total.
    done += file.airports.size();
    if (progress) progress(done, total);
  }
  return AirportFactsTable(std::move(facts), runways);
}

}  // namespace wexo
