// What a typed name finds, by case and accent, in the prefix and the words
// mode, through every strategy of the search; and several identifiers at
// once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "facility/facts_filter.h"
#include "format_writer/index_writer.h"
#include "index/airport_search.h"
#include "platform/windows1252.h"

namespace wexo {
namespace {

using formats::IndexWriter;
using testing::TempDir;

// Names are stored and typed in Windows-1252, so every UTF-8 literal passes through here before it
// reaches the index or the search; Found converts results back, which keeps the expectations
// readable in UTF-8.
std::string W(const char* utf8) { return Utf8ToWindows1252(utf8); }

// One index of 13 airports, all under a single region, country, state and city, shared by every
// case of a test.
class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    const uint32_t region = w.AddRegion("Europe");
    const uint32_t country = w.AddCountry("Somewhere", region);
    const uint32_t city = w.AddCity("Town", w.AddState("Shire", country));
    // Seven names carry accents, ß, Ø or odd punctuation; the six ASCII neighbours sort close to
    // their folded forms, so a fold that goes too far or not far enough shows up as an extra or a
    // missing row.
    for (const auto& [name, ident] : std::vector<std::pair<const char*, const char*>>{
             {"Zürich", "LSZH"},
             {"São Paulo Congonhas", "SBSP"},
             {"Øresund Heliport", "EKOR"},
             {"Straße Field", "EDXS"},
             {"Seattle–Tacoma International", "KSEA"},
             {"St. John's", "CYYT"},
             {"Aéroport de Paris-Charles de Gaulle", "LFPG"},
             // Neighbours: ASCII names around the folded ones.
             {"Zurich Heliport", "LSZX"},
             {"Zz Strip", "ZZZZ"},
             {"Sao Tome", "FPST"},
             {"Strasse Park", "EDXP"},
             {"Boeing Field", "KBFI"},
             {"Paine Field", "KPAE"},
         })
      w.AddAirport(W(name), ident, city);
    w.WriteTo(dir.path());
    // The index is written first and then opened from the same folder; the call returns an empty
    // message on success, and ASSERT stops the test before any search runs on a half-opened index.
    ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), dir.path(), index), "");
  }
  // The names found, in row order, by each strategy; each must agree.
  std::vector<std::string> Found(const std::string& name, const std::string& id, bool words) {
    // Name and identifier live in the base query, which the ordered and linear searches also take;
    // the words flag exists only on the facts query.
    FactsQuery q;
    q.base.name = name;
    q.base.id = id;
    q.words = words;
    const AirportSearchResult viaFacts = SearchAirportsWithFacts(index, nullptr, q);
    // Words mode is checked through the facts search alone, since the base query cannot express
    // it; in prefix mode all three strategies must return identical row lists.
    if (!words) {
      const AirportSearchResult ordered = SearchAirports(index, q.base);
      const AirportSearchResult linear = SearchAirportsLinear(index, q.base);
      // EXPECT rather than ASSERT, so a disagreement is reported with the name and identifier and
      // the facts rows are still returned for the caller's own check.
      EXPECT_EQ(ordered.rows, linear.rows) << name << " / " << id;
      EXPECT_EQ(viaFacts.rows, linear.rows) << name << " / " << id;
    }
    std::vector<std::string> out;
    // Cell 0 of a row holds the airport name in Windows-1252.
    for (uint32_t r : viaFacts.rows) out.push_back(Windows1252ToUtf8(AirportRowCell(index, r, 0)));
    return out;
  }
  // Declared before the index, so the index is destroyed first and the folder it was opened from
  // is removed last.
  TempDir dir;
  IndexWriter w;
  FacilityIndex index;
};

TEST_F(Names, TypedTextsFindNamesByCaseAndAccent) {
  struct Case {
    const char* typed;  // UTF-8
    bool words;
    std::vector<std::string> found;  // in row order
  };
  const Case kCases[] = {
      // The name prefix; rows stay in the names' own order (Zürich after Zz).
      {"zurich", false, {"Zurich Heliport", "Zürich"}},
      {"ZÜRICH", false, {"Zurich Heliport", "Zürich"}},
      {"zür", false, {"Zurich Heliport", "Zürich"}},
      {"zuri ", false, {}},
      {"sao", false, {"Sao Tome", "São Paulo Congonhas"}},
      {"SÃO P", false, {"São Paulo Congonhas"}},
      {"oresund", false, {"Øresund Heliport"}},
      {"øre", false, {"Øresund Heliport"}},
      {"strasse", false, {"Strasse Park", "Straße Field"}},
      {"straß", false, {"Strasse Park", "Straße Field"}},
      {"seattle-tacoma", false, {}},  // a prefix keeps its dash: an en dash is no hyphen
      {"seattle–tac", false, {"Seattle–Tacoma International"}},
      {"st. john", false, {"St. John's"}},
      {"st john", false, {}},
      {"aeroport de paris-ch", false, {"Aéroport de Paris-Charles de Gaulle"}},
      {"AÉROPORT", false, {"Aéroport de Paris-Charles de Gaulle"}},
      {"paris", false, {}},
      // Words anywhere, in any order, split at any punctuation.
      {"tacoma", true, {"Seattle–Tacoma International"}},
      {"int seattle", true, {"Seattle–Tacoma International"}},
      {"seattle-tacoma", true, {"Seattle–Tacoma International"}},
      {"john st", true, {"St. John's"}},
      {"johns", true, {}},
      {"s john", true, {"St. John's"}},
      {"charles gaulle", true, {"Aéroport de Paris-Charles de Gaulle"}},
      {"paris aeroport", true, {"Aéroport de Paris-Charles de Gaulle"}},
      {"sao paulo", true, {"São Paulo Congonhas"}},
      {"são", true, {"Sao Tome", "São Paulo Congonhas"}},
      {"zurich", true, {"Zurich Heliport", "Zürich"}},
      {"field strasse", true, {"Straße Field"}},
      {"heliport ø", true, {"Øresund Heliport"}},
      {"aulle", true, {}},
  };
  // The identifier stays empty, so only the name filters; for example "straß" folds to "strass"
  // and finds both "Strasse Park" and "Straße Field".
  for (const Case& c : kCases)
    EXPECT_EQ(Found(W(c.typed), "", c.words), c.found) << c.typed << (c.words ? " (words)" : "");
}

TEST_F(Names, SeveralIdentifiersAtOnce) {
  struct Case {
    const char* id;
    const char* name;
    std::vector<std::string> found;
  };
  // An identifier list splits at spaces and commas, each piece is a prefix, and the results are
  // their union with no airport repeated; a name and identifiers must both match, so "LSZH EDX"
  // with "zu" keeps only LSZH.
  const Case kCases[] = {
      {"KSEA KBFI, KPAE", "", {"Boeing Field", "Paine Field", "Seattle–Tacoma International"}},
      {"kpae,kbfi", "", {"Boeing Field", "Paine Field"}},
      {"K KSEA KB", "", {"Boeing Field", "Paine Field", "Seattle–Tacoma International"}},  // each once
      {" , LSZ ", "", {"Zurich Heliport", "Zürich"}},
      {"LSZH EDX", "str", {"Strasse Park", "Straße Field"}},
      {"LSZH EDX", "zu", {"Zürich"}},
      {"QQQQ", "", {}},
      {" , ", "", {}},  // no prefix at all: any identifier, every airport
  };
  for (const Case& c : kCases) {
    std::vector<std::string> found = Found(W(c.name), c.id, false);
    // No piece survives the split, so every airport matches; only the count is checked, against
    // the 13 added in SetUp.
    if (std::string(c.id) == " , ") {
      EXPECT_EQ(found.size(), 13u);
      continue;
    }
    EXPECT_EQ(found, c.found) << c.id << " / " << c.name;
  }
  // Tabs also split, and the empty piece between ",," is dropped.
  EXPECT_EQ(SplitIdentList("KSEA KBFI, KPAE,,\tX"), (std::vector<std::string>{"KSEA", "KBFI", "KPAE", "X"}));
}

}  // namespace
}  // namespace wexo
