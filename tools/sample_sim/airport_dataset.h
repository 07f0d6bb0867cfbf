#pragma once
// The compact real-world airport dataset of data/ as plain records: the
// airports with their runways, landing aids, frequencies, parking positions
// and taxiway names, and the countries and regions they name. Texts are UTF-8
// as the dataset stores them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wexo::sample {

struct DatasetRunway {
  std::string end1;  // designator of end 1 as printed: "16L", "09", "H1", "NW"
  std::string end2;  // designator of end 2; empty for a helipad or a one-ended runway
  int32_t lengthFeet = 0;
  uint32_t surface = 0;  // the record's surface codes, 0 to 10
  int heading = 0;       // true heading of end 1, whole degrees
};

struct DatasetIls {
  std::string runwayEnd;  // the designator of the end it serves
  uint32_t frequencyKhz = 0;
  int heading = 0;  // localizer course, true, whole degrees
  std::string ident;
};

struct DatasetFrequency {
  uint32_t kind = 0;  // the record's frequency kinds, 1 to 13
  uint32_t frequencyKhz = 0;
};

struct DatasetParking {
  uint32_t nameCode = 0;  // the record's parking names, 1 to 37
  uint32_t number = 0;    // 0 to 8191
  uint32_t typeCode = 0;  // the record's parking types, 0 to 11
  std::string label;
};

struct DatasetAirport {
  std::string ident;
  std::string name;
  std::string city;         // empty when the sources name none
  std::string regionCode;   // "US-WA", a key of Dataset::regions
  std::string countryCode;  // "US", a key of Dataset::countries
  double latitude = 0;
  double longitude = 0;
  double elevationMeters = 0;
  std::vector<DatasetRunway> runways;
  std::vector<DatasetIls> ils;
  std::vector<DatasetFrequency> frequencies;
  std::vector<DatasetParking> parking;
  std::vector<std::string> taxiways;
};

struct DatasetCountry {
  std::string code;
  std::string name;
  std::string continent;  // AF, AN, AS, EU, NA, OC, SA
};

struct DatasetRegion {
  std::string code;
  std::string name;
  std::string countryCode;
};

struct Dataset {
  std::vector<DatasetAirport> airports;  // in the dataset's order (by identifier)
  std::map<std::string, DatasetCountry> countries;
  std::map<std::string, DatasetRegion> regions;
};

// The display name of a continent code ("NA" -> "North America"); empty for
// a code the dataset does not use.
std::string ContinentName(const std::string& code);

// Reads airports.txt.gz, countries.txt and regions.txt of a data folder.
// Throws std::runtime_error naming the file and line of anything it cannot
// read, and of an airport whose country, region or continent is unknown.
Dataset LoadDataset(const std::string& dataFolder);

// Parses the text of the three files (airports uncompressed); the same checks.
Dataset ParseDataset(const std::string& airportsText, const std::string& countriesText, const std::string& regionsText);

}  // namespace wexo::sample
