// An arbitrary INDEX_FILE/STR_INDEX pair, opened as the program opens one:
// validation must refuse or accept it without reading outside either file,
// and an accepted pair must answer every question the window asks without
// leaving them, the search over the orders worked out at open giving the
// same rows as the walk over the whole table, and the ordering by name and
// identifier the same as the row comparison.
//
// Input: a 32-bit word that splits the rest into INDEX_FILE and STR_INDEX.
// The custom mutator writes most of its inputs with the format writer (a
// valid pair, then at most a few targeted faults) so that they get past
// validation; the rest are the engine's byte mutations.
//
// Run it with resource limits so that a slow or greedy open counts:
//   nice -n 19 build-fuzz/fuzz/index_pair_fuzzer -rss_limit_mb=512 -timeout=5
//     -max_len=65536 CORPUS_DIR fuzz/corpus/index_pair_fuzzer
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format_writer/index_writer.h"
#include "index/airport_search.h"

using namespace wexo;

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Questions made from what the pair holds: prefixes of its names and
// identifiers in other cases, and the ancestors of some airports.
std::vector<AirportQuery> QuestionsFor(const FacilityIndex& index, uint32_t salt) {
  std::vector<AirportQuery> questions(1);
  const std::vector<uint32_t>& byName = index.order().byName();
  if (byName.empty()) return questions;
  const MappedFile* idx = index.indexFile.get();
  for (int i = 0; i < 4; ++i) {
    const uint32_t airport = byName[(salt + uint32_t(i) * 7919u) % byName.size()];
    AirportQuery q;
    std::string name = EntryName(idx, airport);
    q.name = name.substr(0, 1 + (salt + i) % 4);
    if (i & 1) std::transform(q.name.begin(), q.name.end(), q.name.begin(), [](char c) { return char(c ^ 0x20); });
    if (i >= 2) q.id = std::string(AirportIdentText(idx, airport)).substr(0, 1 + i % 3);
    if (i == 3) q.name.clear();
    const uint32_t city = EntryParent(idx, airport);
    const uint32_t state = EntryParent(idx, city);
    const uint32_t country = EntryParent(idx, state);
    switch ((salt + i) % 8) {
      case 1: q.filters.city = city; break;
      case 2: q.filters.state = state; break;
      case 3: q.filters.region = EntryParent(idx, country); break;
      case 4:
        q.filters.country = country;
        q.filters.city = city;
        break;
      // Values no list offers: an entry of another kind, an offset past the
      // end of the file or inside an entry.
      case 5: q.filters.country = state; break;
      case 6: q.filters.state = uint32_t(MappedFileSize(idx)) - 2; break;
      case 7: q.filters.city = airport + 1; break;
      default: break;
    }
    questions.push_back(q);
  }
  return questions;
}

void AskEverything(const FacilityIndex& index, uint32_t salt) {
  const MappedFile* idx = index.indexFile.get();
  FilterSelection any;
  for (int level = 0; level < 4; ++level) {
    const auto list = FillFilterList(index, FilterLevel(level), any);
    Check(list.has_value());
    for (uint32_t entry : list->items) {
      FilterAncestors(index, FilterLevel(level), entry);
      volatile size_t n = std::strlen(EntryName(idx, entry));
      (void)n;
    }
    // Narrow the next list by the first item of this one.
    if (!list->items.empty()) {
      uint32_t* field[] = {&any.region, &any.country, &any.state, &any.city};
      *field[level] = list->items.front();
    }
  }
  for (const AirportQuery& q : QuestionsFor(index, salt)) {
    const AirportSearchResult fast = SearchAirports(index, q);
    const AirportSearchResult linear = SearchAirportsLinear(index, q);
    Check(fast.rows == linear.rows && fast.countText == linear.countText);
    for (uint32_t row : fast.rows) {
      const AirportRowCells cells = ReadAirportRow(index, row);
      volatile size_t n = std::strlen(cells.name) + std::strlen(cells.ident) + std::strlen(cells.region);
      (void)n;
      ReadAirportFileRef(idx, row);
    }
    // From the name order, reversed and shuffled, both ways: the orders
    // worked out at open against the row comparison.
    std::mt19937 shuffle(salt);
    for (int start = 0; start < 3; ++start)
      for (int column : {0, 1})
        for (bool ascending : {true, false}) {
          std::vector<uint32_t> ordered = fast.rows;
          if (start == 1) std::reverse(ordered.begin(), ordered.end());
          if (start == 2) std::shuffle(ordered.begin(), ordered.end(), shuffle);
          std::vector<uint32_t> compared = ordered;
          SortResultRows(index, ordered, column, ascending);
          SortRowsByComparison(idx, compared, column, ascending);
          Check(ordered == compared);
        }
  }
}

// A pair written with the format writer from a random description: few
// distinct names (equal ones, case variants, bytes above 127, names near the
// longest allowed), identifiers repeated or missing.
struct WrittenPair {
  std::vector<uint8_t> index, str;
};

WrittenPair WritePair(std::mt19937& random) {
  static const char* const kNames[] = {"Alpha",
                                       "ALPHA",
                                       "alpha field",
                                       "Saint-Pierre A",
                                       "SAINT-PIERRE B",
                                       "b",
                                       "\xC9"
                                       "cole",
                                       "\xE9"
                                       "cole",
                                       "_x",
                                       "Zulu",
                                       ""};
  static const char* const kIdents[] = {"K1", "k1", "K10", "", "E\xE9", "LFPG", "A"};
  auto pick = [&](size_t n) { return size_t(random() % n); };
  auto name = [&]() -> std::string {
    if (pick(16) == 0) return std::string(250 + pick(12), 'N');  // around the longest name
    return kNames[pick(std::size(kNames))];
  };
  formats::IndexWriter w;
  std::vector<uint32_t> levels[4];
  for (int k = 0; k < 4; ++k) {
    const size_t n = 1 + pick(4);
    for (size_t i = 0; i < n; ++i) {
      const std::string text = name();
      switch (k) {
        case 0: levels[0].push_back(w.AddRegion(text)); break;
        case 1: levels[1].push_back(w.AddCountry(text, levels[0][pick(levels[0].size())])); break;
        case 2: levels[2].push_back(w.AddState(text, levels[1][pick(levels[1].size())])); break;
        case 3:
          // Now and then the nameless city, listed in no table, of airports
          // that have no city of their own.
          if (pick(4) == 0)
            levels[3].push_back(w.AddLooseEntry("", levels[2][pick(levels[2].size())]));
          else
            levels[3].push_back(w.AddCity(text, levels[2][pick(levels[2].size())]));
          break;
      }
    }
  }
  const size_t airports = pick(40);
  for (size_t i = 0; i < airports; ++i)
    w.AddAirport(name(), kIdents[pick(std::size(kIdents))], levels[3][pick(levels[3].size())]);
  WrittenPair pair{w.IndexFileBytes(), w.StrIndexBytes()};

  // A few faults of the kinds the validation must refuse.
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (at + 4 <= b.size())
      for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  auto elements = [&]() { return (pair.str.size() - 24) / 4; };
  const int faults = int(pick(4)) - 1;
  for (int f = 0; f < faults && elements() > 0; ++f) {
    const size_t element = 24 + 4 * pick(elements());
    const uint32_t other = ReadU32(pair.str.data() + 24 + 4 * pick(elements()));
    switch (pick(6)) {
      case 0: put32(pair.str, element, other); break;                                   // listed twice
      case 1: put32(pair.index, ReadU32(pair.str.data() + element), other); break;      // parent of another kind
      case 2: put32(pair.index, ReadU32(pair.str.data() + element) + 4, other); break;  // identifier link
      case 3: put32(pair.index, ReadU32(pair.str.data() + element) + 24, uint32_t(random())); break;  // nameLength
      case 4: put32(pair.str, 4 * pick(6), uint32_t(24 + 4 * pick(elements() + 2))); break;           // table offset
      case 5: pair.index.resize(pick(pair.index.size() + 1)); break;
    }
  }
  return pair;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The first word splits the rest into the two files; each gets a buffer
  // of exactly its size so that any overread is caught.
  const size_t rest = size - 4;
  const size_t split = ReadU32(data) % (rest + 1);
  const size_t indexSize = split, strSize = rest - split;
  if (indexSize == 0 || strSize == 0) return 0;
  auto* exactIndex = new uint8_t[indexSize];
  auto* exactStr = new uint8_t[strSize];
  std::memcpy(exactIndex, data + 4, indexSize);
  std::memcpy(exactStr, data + 4 + split, strSize);
  {
    FacilityIndex index;
    IndexProblem problem;
    if (OpenIndexPairFromMemory(exactIndex, indexSize, exactStr, strSize, index, &problem)) {
      Check(index.isOpen() && index.order().size() == size_t(AirportCount(index.strIndex.get())));
      AskEverything(index, uint32_t(size));
    } else {
      Check(!index.isOpen() && !problem.field.empty() && !problem.what.empty());
    }
  }
  delete[] exactIndex;
  delete[] exactStr;
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::mt19937 random(seed);
  if (LLVMFuzzerMutate && random() % 3 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  const WrittenPair pair = WritePair(random);
  const size_t total = 4 + pair.index.size() + pair.str.size();
  if (total > maxSize) return LLVMFuzzerMutate ? LLVMFuzzerMutate(data, size, maxSize) : size;
  const uint32_t split = uint32_t(pair.index.size());
  for (int i = 0; i < 4; ++i) data[i] = uint8_t(split >> (8 * i));
  std::memcpy(data + 4, pair.index.data(), pair.index.size());
  std::memcpy(data + 4 + pair.index.size(), pair.str.data(), pair.str.size());
  return total;
}
