/*
 * Turns the three text files of a dataset folder into a Dataset: countries first, then regions
 * checked against the countries, then airports checked against both, so the files must be parsed
 * in that order. LineReader and SplitTabs split each file into lines and tab-separated fields. The
 * first malformed line throws std::runtime_error naming the file and the line. In the airports
 * text an "A" line opens an airport, and the R, I, F, P and T lines after it add runways, landing
 * aids, frequencies, parking and taxiways to that airport.
 */
#include "sample_sim/airport_dataset.h"

#include <zlib.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace wexo::sample {
namespace {

// Keeps empty fields and always returns at least one: "a\t\tb" gives "a", "", "b", and a trailing
// tab adds an empty last field, which Expect counts.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// Walks the lines of a text, numbering them for messages.
class LineReader {
 public:
  // Keeps only a reference to the text, which must outlive the reader since every returned line
  // points into it.
  LineReader(const std::string& text, std::string fileName) : m_text(text), m_file(std::move(fileName)) {}

  // Returns the next line without its newline or a trailing CR, so CRLF files parse alike. A final
  // line without a newline is still returned, and a text ending in a newline yields no extra empty
  // line because m_pos then equals the size.
  bool Next(std::string_view* line) {
    if (m_pos >= m_text.size()) return false;
    size_t end = m_text.find('\n', m_pos);
    if (end == std::string::npos) end = m_text.size();
    *line = std::string_view(m_text).substr(m_pos, end - m_pos);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    m_pos = end + 1;
    ++m_number;
    return true;
  }

  // m_number is the 1-based number of the line Next returned last.
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(m_file + " line " + std::to_string(m_number) + ": " + what);
  }

  // The whole field must parse: "12x", an empty field, a value outside T's range and "-1" for an
  // unsigned T all fail, since from_chars takes no minus sign for unsigned types and no leading
  // '+' or spaces.
  template <typename T>
  T Integer(std::string_view field, const char* what) const {
    T value{};
    const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
    if (r.ec != std::errc() || r.ptr != field.data() + field.size())
      Fail(std::string("bad ") + what + " '" + std::string(field) + "'");
    return value;
  }

  double Decimal(std::string_view field, const char* what) const {
    double value = 0;
    const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
    if (r.ec != std::errc() || r.ptr != field.data() + field.size())
      Fail(std::string("bad ") + what + " '" + std::string(field) + "'");
    return value;
  }

  void Expect(const std::vector<std::string_view>& fields, size_t count) const {
    if (fields.size() != count)
      Fail("expected " + std::to_string(count) + " fields, found " + std::to_string(fields.size()));
  }

 private:
  const std::string& m_text;
  std::string m_file;
  size_t m_pos = 0;
  size_t m_number = 0;
};

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// gzread also passes a file that is not gzip-compressed through unchanged. It returns 0 at the end
// and a negative count on error.
std::string ReadGzipFile(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  std::string text;
  char buf[1 << 16];
  for (;;) {
    const int n = gzread(f, buf, sizeof buf);
    if (n < 0) {
      int code = 0;
      // The message is copied before gzclose because the string gzerror returns belongs to the
      // gzFile.
      const std::string msg = gzerror(f, &code);
      gzclose(f);
      throw std::runtime_error("cannot read " + path + ": " + msg);
    }
    if (n == 0) break;
    text.append(buf, size_t(n));
  }
  gzclose(f);
  return text;
}

}  // namespace

// The same table checks the continent column of countries.txt, where an unknown code gives the
// empty string.
std::string ContinentName(const std::string& code) {
  static const std::map<std::string, std::string> kNames = {
      {"AF", "Africa"},        {"AN", "Antarctica"}, {"AS", "Asia"},         {"EU", "Europe"},
      {"NA", "North America"}, {"OC", "Oceania"},    {"SA", "South America"}};
  const auto it = kNames.find(code);
  return it == kNames.end() ? std::string() : it->second;
}

Dataset ParseDataset(const std::string& airportsText, const std::string& countriesText,
                     const std::string& regionsText) {
  Dataset data;
  std::string_view line;

  LineReader countries(countriesText, "countries.txt");
  while (countries.Next(&line)) {
    if (line.empty()) continue;
    const auto f = SplitTabs(line);
    countries.Expect(f, 3);
    if (ContinentName(std::string(f[2])).empty()) countries.Fail("unknown continent '" + std::string(f[2]) + "'");
    DatasetCountry c{std::string(f[0]), std::string(f[1]), std::string(f[2])};
    // A repeated code replaces the earlier country; regions below do the same.
    data.countries[c.code] = c;
  }

  LineReader regions(regionsText, "regions.txt");
  while (regions.Next(&line)) {
    if (line.empty()) continue;
    const auto f = SplitTabs(line);
    regions.Expect(f, 3);
    if (!data.countries.count(std::string(f[2]))) regions.Fail("unknown country '" + std::string(f[2]) + "'");
    DatasetRegion r{std::string(f[0]), std::string(f[1]), std::string(f[2])};
    data.regions[r.code] = r;
  }

  LineReader airports(airportsText, "airports.txt.gz");
  DatasetAirport* current = nullptr;
  while (airports.Next(&line)) {
    if (line.empty()) continue;
    const auto f = SplitTabs(line);
    // f[0] always exists because SplitTabs returns at least one field.
    const std::string_view kind = f[0];
    if (kind == "A") {
      airports.Expect(f, 9);
      DatasetAirport a;
      a.ident = std::string(f[1]);
      a.name = std::string(f[2]);
      a.city = std::string(f[3]);
      a.regionCode = std::string(f[4]);
      a.countryCode = std::string(f[5]);
      a.latitude = airports.Decimal(f[6], "latitude");
      a.longitude = airports.Decimal(f[7], "longitude");
      a.elevationMeters = airports.Decimal(f[8], "elevation");
      if (a.ident.empty()) airports.Fail("airport without identifier");
      if (!data.countries.count(a.countryCode)) airports.Fail("unknown country '" + a.countryCode + "'");
      if (!data.regions.count(a.regionCode)) airports.Fail("unknown region '" + a.regionCode + "'");
      data.airports.push_back(std::move(a));
      // Detail lines attach to this airport. The pointer is taken again after every push_back, so
      // a reallocation of data.airports never leaves it pointing at old storage.
      current = &data.airports.back();
      continue;
    }
    // A detail line before any "A" line has no airport to join and fails.
    if (!current) airports.Fail("detail line before the first airport");
    if (kind == "R") {
      airports.Expect(f, 6);
      // The fields are end 1, end 2 (empty for a helipad), length, surface code and the heading of
      // end 1.
      current->runways.push_back(
          DatasetRunway{std::string(f[1]), std::string(f[2]), airports.Integer<int32_t>(f[3], "length"),
                        airports.Integer<uint32_t>(f[4], "surface"), airports.Integer<int>(f[5], "heading")});
    } else if (kind == "I") {
      airports.Expect(f, 5);
      current->ils.push_back(DatasetIls{std::string(f[1]), airports.Integer<uint32_t>(f[2], "frequency"),
                                        airports.Integer<int>(f[3], "heading"), std::string(f[4])});
    } else if (kind == "F") {
      airports.Expect(f, 3);
      current->frequencies.push_back(
          DatasetFrequency{airports.Integer<uint32_t>(f[1], "kind"), airports.Integer<uint32_t>(f[2], "frequency")});
    } else if (kind == "P") {
      airports.Expect(f, 5);
      current->parking.push_back(DatasetParking{airports.Integer<uint32_t>(f[1], "name code"),
                                                airports.Integer<uint32_t>(f[2], "number"),
                                                airports.Integer<uint32_t>(f[3], "type code"), std::string(f[4])});
    } else if (kind == "T") {
      airports.Expect(f, 2);
      current->taxiways.push_back(std::string(f[1]));
    } else {
      airports.Fail("unknown record kind '" + std::string(kind) + "'");
    }
  }
  return data;
}

Dataset LoadDataset(const std::string& dataFolder) {
  return ParseDataset(ReadGzipFile(dataFolder + "/airports.txt.gz"), ReadTextFile(dataFolder + "/countries.txt"),
                      ReadTextFile(dataFolder + "/regions.txt"));
}

}  // namespace wexo::sample
