// The query tool's TSV and CSV rows: Windows-1252 cells as UTF-8, control
// characters as U+FFFD, tabs and line breaks as spaces in TSV, quoted in CSV.
#include "index/row_output.h"

#include <gtest/gtest.h>

#include <string>

namespace wexo {
namespace {

struct CellCase {
  const char* cell;  // Windows-1252
  const char* tsv;   // UTF-8, as the line shows it
  const char* csv;
};

// The expected texts are the code page's characters written out by hand.
const CellCase kCells[] = {
    {"Z\xFCrich", "Z\xC3\xBCrich", "Z\xC3\xBCrich"},
    {"S\xE3o Paulo", "S\xC3\xA3o Paulo", "S\xC3\xA3o Paulo"},
    {"Stra\xDF"
     "e \xD8resund",
     "Stra\xC3\x9F"
     "e \xC3\x98resund",
     "Stra\xC3\x9F"
     "e \xC3\x98resund"},
    {"Seattle\x96Tacoma", "Seattle\xE2\x80\x93Tacoma", "Seattle\xE2\x80\x93Tacoma"},
    {"\x80 \x9F \xA0 \xFF", "\xE2\x82\xAC \xC5\xB8 \xC2\xA0 \xC3\xBF", "\xE2\x82\xAC \xC5\xB8 \xC2\xA0 \xC3\xBF"},
    // Bytes the code page leaves undefined are C1 controls.
    {"a\x81"
     "b\x8D"
     "c\x9D",
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD"
     "c\xEF\xBF\xBD",
     "a\xEF\xBF\xBD"
     "b\xEF\xBF\xBD"
     "c\xEF\xBF\xBD"},
    {"x\x01y\x7F", "x\xEF\xBF\xBDy\xEF\xBF\xBD", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
    {"a\tb", "a b",
     "a\xEF\xBF\xBD"
     "b"},
    {"a\nb\rc", "a b c", "\"a\nb\rc\""},
    {"St. John's", "St. John's", "St. John's"},
    {"Say \"hi\", go", "Say \"hi\", go", "\"Say \"\"hi\"\", go\""},
    {"", "", ""},
};

TEST(RowWriter, CellsOfEveryKindInTsvAndCsv) {
  for (const CellCase& c : kCells) {
    SCOPED_TRACE(c.tsv);
    for (RowFormat format : {RowFormat::kTsv, RowFormat::kCsv}) {
      const bool tsv = format == RowFormat::kTsv;
      RowWriter writer(format);
      std::string out;
      writer.Row(out, {c.cell, "KSEA", c.cell, "", "United States", "North America"}, 3985836);
      const std::string sep = tsv ? "\t" : ",";
      const std::string cell = tsv ? c.tsv : c.csv;
      EXPECT_EQ(out, cell + sep + "KSEA" + sep + cell + sep + sep + "United States" + sep + "North America" + sep +
                         "3985836\n");
    }
  }
}

}  // namespace
}  // namespace wexo
