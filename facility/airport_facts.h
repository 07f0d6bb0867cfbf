#pragma once
// What each airport offers and where it lies, read once from its record in
// the scenery library so that a search can ask "hard runway of 6,000 ft with
// an ILS within 60 nm" without opening a scenery file per keystroke.
//
// The table is compact (24 bytes per airport plus 4-byte lookups by entry and
// by latitude)
// and keyed by the airport's position in the airport table; its entry offset
// finds it too. An airport whose record cannot be read has no facts.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facility/airport_record.h"
#include "facility/facility_report.h"
#include "index/facility_index.h"
#include "sim/scenery_catalogue.h"

namespace wexo {

// Runway surface classes, as bits of AirportFacts::classes.
inline constexpr uint8_t kSurfaceHard = 0x01;   // Cement, Asphalt, Oil Treated
inline constexpr uint8_t kSurfaceSoft = 0x02;   // Dirt, Grass, Gravel, Mats, Snow, Coral
inline constexpr uint8_t kSurfaceWater = 0x04;  // Water
// The class bits of a runway's SurfaceCode; 0 for Unknown and codes outside the table.
uint8_t SurfaceClassOf(uint32_t surfaceCode);
// "hard", "soft", "water" -> its bit; none for any other word.
std::optional<uint8_t> SurfaceClassByName(std::string_view name);

// The bit of a FrequencyService in AirportFacts::services.
constexpr uint16_t ServiceBit(FrequencyService s) { return uint16_t(1u << int(s)); }
// The service a FrequencyKind belongs to (12 and 13 are both AWOS); none for
// kinds the report lists nowhere.
std::optional<FrequencyService> ServiceOfKind(uint32_t kind);
// The query tool's and the window's short names: "atis", "clearance",
// "ctaf", "ground", "tower", "departure", "approach", "center", "fss",
// "multicom", "unicom", "awos".
const char* ServiceKeyword(FrequencyService s);
std::optional<FrequencyService> ServiceByKeyword(std::string_view keyword);

struct AirportFacts {
  static constexpr uint8_t kKnown = 0x80;           // the record was read
  static constexpr uint8_t kHasPosition = 0x40;     // it held a position on the globe
  static constexpr uint8_t kSeveralRunways = 0x08;  // the table holds its runways one by one

  float latDeg = 0;
  float lonDeg = 0;
  int32_t longestRunway = 0;  // the report's "Length" figure (feet), 0 without runways
  uint32_t entryOffset = 0;   // the airport's INDEX_FILE entry
  int16_t elevationFt = 0;
  uint16_t services = 0;      // ServiceBit of each service with a frequency
  uint16_t parkingCount = 0;  // parking places, at most 65535 counted
  uint8_t ilsCount = 0;       // landing aids of kind ILS, at most 255 counted
  uint8_t classes = 0;        // surface class bits, kKnown, kHasPosition, kSeveralRunways

  bool known() const { return classes & kKnown; }
  bool hasPosition() const { return (classes & (kKnown | kHasPosition)) == (kKnown | kHasPosition); }
  uint8_t surfaces() const { return classes & (kSurfaceHard | kSurfaceSoft | kSurfaceWater); }
};
static_assert(sizeof(AirportFacts) == 24);

// One runway, as the runway filters ask about it: length, surface class and
// whether an ILS serves one of its ends.
struct RunwayFacts {
  int32_t lengthFt = 0;
  uint8_t surfaceClass = 0;  // one kSurface* bit; 0 for an unknown surface
  bool ils = false;
};

// The runways of one airport, as the table holds them.
struct RunwayList {
  const RunwayFacts* first = nullptr;
  const RunwayFacts* last = nullptr;
  bool empty() const { return first == last; }
  size_t size() const { return size_t(last - first); }
};

// True when a latitude and longitude lie on the globe (within ±90° and
// ±180°); the format stores far larger values, which place nothing.
bool IsOnGlobe(double latDeg, double lonDeg);

// The facts of one airport record, read through the bounded readers; none
// when the record's header does not lie inside its file. Each runway is
// appended to `runways` when given. A position off the globe is left out
// (the airport has no known position).
std::optional<AirportFacts> ReadFactsOfRecord(const RecordView& record, std::vector<RunwayFacts>* runways = nullptr);

class AirportFactsTable {
 public:
  AirportFactsTable() = default;
  // `facts` by airport table position; the lookup by entry is built here.
  // `runways`, when not empty, holds each position's runways: an airport
  // with one runway or none is told exactly by its summary, so only those
  // with several keep their list (and get kSeveralRunways).
  explicit AirportFactsTable(std::vector<AirportFacts> facts,
                             const std::vector<std::vector<RunwayFacts>>& runways = {});

  size_t size() const { return m_facts.size(); }
  // The facts at a table position, or null (outside the table, or unread).
  const AirportFacts* AtPosition(int32_t position) const;
  // The facts of an airport entry, or null.
  const AirportFacts* ForEntry(uint32_t entryOffset) const;
  // The table position of an airport entry; -1 when the table has none.
  int32_t PositionOfEntry(uint32_t entryOffset) const;
  // The runways of an airport with several (kSeveralRunways); empty for
  // the others, whose summary tells them.
  RunwayList RunwaysAt(int32_t position) const;
  // Airports whose record was read.
  size_t KnownCount() const;
  // The table positions of the airports with a known position whose
  // latitude lies in [minLatDeg, maxLatDeg], ascending by latitude.
  std::pair<const uint32_t*, const uint32_t*> PositionsInLatitudes(double minLatDeg, double maxLatDeg) const;
  // Bytes held per airport, the lookups included (airports with several
  // runways hold their list besides; the entry lookup's buckets take at
  // most 2 bytes an airport more).
  static constexpr size_t kBytesPerAirport = sizeof(AirportFacts) + 3 * sizeof(uint32_t);

 private:
  std::vector<AirportFacts> m_facts;
  std::vector<uint32_t> m_byEntry;    // table positions ascending by entry offset
  std::vector<uint32_t> m_entryKeys;  // their entry offsets, side by side: a lookup
                                      // walks this array alone, not the facts
  // Where the keys of each bucket of the offsets' range begin in
  // m_entryKeys (one more at the end): bucket b holds the offsets o with
  // (o - m_entryKeys[0]) >> m_bucketShift == b; about one bucket in four airports.
  std::vector<uint32_t> m_bucketStart;
  int m_bucketShift = 0;
  std::vector<uint32_t> m_byLatitude;  // positions of placed airports ascending by latitude
  // The airports with several runways: their positions ascending, where
  // each one's runways begin in m_runways (one more at the end).
  std::vector<uint32_t> m_severalAt;
  std::vector<uint32_t> m_runwayStart;
  std::vector<RunwayFacts> m_runways;
};

// The facts of the airports whose record was read, as the query tool keeps
// them beside its cache of the search rows: each airport's facts with its
// place in the name order (`byName`: the airports' entries by name, as the
// cache's rows lie), ascending by latitude, then the runways of those with
// several. Empty when an airport of the table is missing from `byName`.
std::vector<uint8_t> CachedFactsBytes(const AirportFactsTable& table, const std::vector<uint32_t>& byName);

// Those bytes, read in place: a question about facts takes the airports of
// its latitude band, or all, and decodes those alone.
class CachedFacts {
 public:
  // False for bytes of a size CachedFactsBytes does not give.
  bool Open(const uint8_t* bytes, size_t size);
  uint32_t size() const { return m_count; }
  // The airports [first, last) whose latitude lies in [minLatDeg, maxLatDeg]
  // (in the latitude order; airports without a position count as at 0).
  std::pair<uint32_t, uint32_t> InLatitudes(double minLatDeg, double maxLatDeg) const;
  uint32_t EntryAt(uint32_t i) const;
  // The airport's place in the name order.
  uint32_t SlotAt(uint32_t i) const;
  // The airport's facts, and its runways when it has several (kept in
  // `runways`, which `*list` then spans); false when they lie outside the
  // bytes.
  bool At(uint32_t i, AirportFacts* facts, std::vector<RunwayFacts>* runways, RunwayList* list) const;

 private:
  const uint8_t* m_bytes = nullptr;
  uint32_t m_count = 0, m_runways = 0;
};

// Which scenery file holds which airports: worked out on the thread that owns
// the scenery catalogue, so the reading pass needs nothing process-wide.
struct FactsReadPlan {
  struct File {
    std::string path;  // "<sim>\<name>.bgl"
    // (airportOffset, table position), ascending by offset.
    std::vector<std::pair<uint32_t, int32_t>> airports;
  };
  WinePrefix prefix;  // the one the files' paths lie in
  std::vector<File> files;
  std::vector<uint32_t> entries;  // entry offset by table position
};

// Groups the airports of an open index by scenery file, looking each GUID up
// in the scenery catalogue once. Airports whose GUID the catalogue does not
// know, whose path would not fit, or whose record offset is 0 are left out
// (they get no facts).
FactsReadPlan PlanFactsRead(const FacilityIndex& index, const SceneryCatalogue& catalogue, const WinePrefix& prefix,
                            const std::string& simFolder);

// Called now and then with the number of airports read so far and the total.
using FactsProgress = std::function<void(size_t done, size_t total)>;

// Maps each scenery file of the plan once and reads the facts of its
// airports. Stops early, with what it has, when `cancel` becomes true.
AirportFactsTable ReadAirportFacts(const FactsReadPlan& plan, const FactsProgress& progress = {},
                                   const std::atomic<bool>* cancel = nullptr);

}  // namespace wexo
