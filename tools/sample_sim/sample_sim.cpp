#include "sample_sim/sample_sim.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "format_writer/byte_buffer.h"
#include "format_writer/index_writer.h"
#include "format_writer/scenery_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "index/facility_index.h"
#include "platform/last_error.h"
#include "platform/replace_file.h"
#include "platform/windows1252.h"

namespace wexo::sample {
namespace {

using formats::AirportRecordSpec;

// One scenery area per continent. The numbers leave gaps, Oceania's "Local"
// names a cabinet file (the reader keeps its folder), and the folders are
// spelled on disk in other letter cases than in Scenery.cfg and the
// catalogues, as installations copied between file systems often are.
struct AreaPlan {
  const char* continent;
  int number;
  const char* title;
  const char* local;       // as Scenery.cfg writes it
  const char* folder;      // the area folder the reader makes of it, no trailing backslash
  const char* diskFolder;  // on disk, relative to the simulator folder
};

constexpr AreaPlan kAreas[] = {
    {"AF", 1, "Africa", "Scenery\\Afri", "Scenery\\Afri", "Scenery/AFRI"},
    {"AN", 2, "Antarctica", "Scenery\\Anta", "Scenery\\Anta", "Scenery/anta"},
    {"AS", 4, "Asia", "Scenery\\Asia", "Scenery\\Asia", "Scenery/ASIA"},
    {"EU", 5, "Europe", "Scenery\\Euro", "Scenery\\Euro", "Scenery/EURO"},
    {"NA", 7, "North America", "Scenery\\NAme", "Scenery\\NAme", "Scenery/name"},
    {"OC", 8, "Oceania", "Scenery\\Ocen\\Ocen.cab", "Scenery\\Ocen", "Scenery/OCEN"},
    {"SA", 10, "South America", "Scenery\\SAme", "Scenery\\SAme", "Scenery/SAME"},
};

// An add-on area whose folder holds no catalogue: it adds nothing.
constexpr int kAddonAreaNumber = 12;
constexpr const char* kAddonLocal = "Addon Scenery";
constexpr const char* kAddonDiskFolder = "Addon Scenery/scenery";

const std::set<std::string> kPacificAsia = {"JP", "KR", "KP", "TW", "PH", "ID", "MY", "BN", "TL"};
const std::set<std::string> kPacificRegions = {"US-HI", "US-AK"};

std::string W1252(const std::string& utf8) { return Utf8ToWindows1252(utf8); }

// The host folder of a Windows folder on drive C: of the prefix.
std::string HostFolder(const std::string& prefix, const std::string& windowsFolder) {
  std::string rest = windowsFolder.substr(3);  // after "C:\"
  while (!rest.empty() && rest.back() == '\\') rest.pop_back();
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return prefix + "/drive_c/" + rest;
}

// The rest of a region code after its country ("US-WA" -> "WA"), letters and
// digits only, for file names.
std::string RegionSuffix(const std::string& regionCode) {
  const size_t dash = regionCode.find('-');
  std::string s = dash == std::string::npos ? regionCode : regionCode.substr(dash + 1);
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A GUID that looks like any other, fixed by the installation and file name.
struct Guid {
  uint32_t w[4];
  bool operator<(const Guid& o) const { return std::lexicographical_compare(w, w + 4, o.w, o.w + 4); }
};

uint64_t SplitMix(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Guid MakeGuid(int row, const std::string& name, std::set<Guid>* used) {
  uint64_t seed = 0xCBF29CE484222325ull;  // FNV-1a of the row and the name
  for (char c : std::to_string(row) + ":" + name) seed = (seed ^ uint8_t(c)) * 0x100000001B3ull;
  for (;;) {
    const uint64_t a = SplitMix(&seed), b = SplitMix(&seed);
    Guid g{{uint32_t(a >> 32), uint32_t(a), uint32_t(b >> 32), uint32_t(b)}};
    // Version-4 style bits, as a generated GUID carries them.
    g.w[1] = (g.w[1] & 0xFFFF0FFFu) | 0x00004000u;
    g.w[2] = (g.w[2] & 0x3FFFFFFFu) | 0x80000000u;
    if (used->insert(g).second) return g;
  }
}

struct SceneryFilePlan {
  std::string baseName;          // "AP_US_WA"
  std::vector<size_t> airports;  // dataset positions, in dataset order
};

// Groups the airports of one area into scenery files: a file per country,
// and a country with more than kMaxAirportsPerSceneryFile airports spread over
// files of whole regions (a larger region over numbered files of its own).
std::vector<SceneryFilePlan> PlanSceneryFiles(const std::vector<size_t>& airports, const Dataset& data) {
  std::map<std::string, std::vector<size_t>> byCountry;
  for (size_t i : airports) byCountry[data.airports[i].countryCode].push_back(i);

  std::vector<SceneryFilePlan> files;
  for (const auto& [country, list] : byCountry) {
    const std::string base = "AP_" + country;
    if (list.size() <= kMaxAirportsPerSceneryFile) {
      files.push_back({base, list});
      continue;
    }
    std::map<std::string, std::vector<size_t>> byRegion;
    for (size_t i : list) byRegion[data.airports[i].regionCode].push_back(i);
    SceneryFilePlan pack;
    auto flush = [&] {
      if (pack.airports.empty()) return;
      std::sort(pack.airports.begin(), pack.airports.end());
      files.push_back(std::move(pack));
      pack = SceneryFilePlan{};
    };
    for (const auto& [region, inRegion] : byRegion) {
      if (inRegion.size() > kMaxAirportsPerSceneryFile) {
        flush();
        for (size_t at = 0, part = 1; at < inRegion.size(); at += kMaxAirportsPerSceneryFile, ++part) {
          const size_t end = std::min(inRegion.size(), at + kMaxAirportsPerSceneryFile);
          files.push_back({base + "_" + RegionSuffix(region) + "_" + std::to_string(part),
                           std::vector<size_t>(inRegion.begin() + ptrdiff_t(at), inRegion.begin() + ptrdiff_t(end))});
        }
        continue;
      }
      if (pack.airports.size() + inRegion.size() > kMaxAirportsPerSceneryFile) flush();
      if (pack.airports.empty()) pack.baseName = base + "_" + RegionSuffix(region);
      pack.airports.insert(pack.airports.end(), inRegion.begin(), inRegion.end());
    }
    flush();
  }
  return files;
}

// Sorts entries for a filter list the way the window compares names, ties
// broken by a key that is unique, so the order never depends on the input's.
template <typename T>
void SortByName(std::vector<T>& v) {
  std::sort(v.begin(), v.end(), [](const T& a, const T& b) {
    const int c = CompareNoCase(a.name.c_str(), b.name.c_str());
    if (c != 0) return c < 0;
    return a.key < b.key;
  });
}

struct NamedKey {
  std::string name;  // Windows-1252
  std::string key;   // unique
};

struct SimWriter {
  const Dataset& data;
  const SampleSimLayout& layout;
  std::string simHost;  // host folder of the installation
  SampleSimSummary summary;

  void Write(const std::vector<size_t>& airports);
};

void SimWriter::Write(const std::vector<size_t>& airports) {
  summary.row = layout.row;
  summary.airports = airports.size();
  std::filesystem::create_directories(simHost);

  // Scenery files and catalogues, area by area.
  std::map<std::string, std::vector<size_t>> byContinent;
  for (size_t i : airports) byContinent[data.countries.at(data.airports[i].countryCode).continent].push_back(i);

  std::vector<formats::FileRefSpec> refs(data.airports.size());
  std::vector<formats::SceneryArea> cfgAreas;
  std::set<Guid> used;
  for (const AreaPlan& area : kAreas) {
    const auto it = byContinent.find(area.continent);
    if (it == byContinent.end()) continue;
    const std::string areaHost = simHost + "/" + area.diskFolder;
    std::vector<formats::CatalogueEntry> catalogue;
    for (const SceneryFilePlan& file : PlanSceneryFiles(it->second, data)) {
      std::vector<AirportRecordSpec> specs;
      specs.reserve(file.airports.size());
      for (size_t i : file.airports) specs.push_back(AirportRecordFor(data.airports[i], &summary.droppedIls));
      std::vector<uint32_t> offsets;
      formats::WriteFileBytes(areaHost + "/scenery/" + Lower(file.baseName) + ".bgl",
                              formats::SceneryFileBytes(specs, &offsets));

      formats::CatalogueEntry entry;
      entry.name = std::string(area.folder) + "\\Scenery\\" + file.baseName;
      const Guid guid = MakeGuid(layout.row, entry.name, &used);
      std::copy(guid.w, guid.w + 4, entry.guid);
      catalogue.push_back(entry);
      for (size_t k = 0; k < file.airports.size(); ++k) {
        formats::FileRefSpec& ref = refs[file.airports[k]];
        std::copy(guid.w, guid.w + 4, ref.guid);
        ref.airportOffset = offsets[k];
      }
    }
    summary.sceneryFiles += catalogue.size();
    const std::vector<uint8_t> bytes = formats::CatalogueFileBytes(layout.catalogueKind, catalogue);
    formats::WriteFileBytes(areaHost + (layout.catalogueKind == 9 ? "/scenery/FileList.dat" : "/Scenery.dat"), bytes);

    formats::SceneryArea cfg;
    cfg.number = area.number;
    cfg.title = area.title;
    cfg.local = area.local;
    cfg.active = true;
    cfgAreas.push_back(cfg);
  }
  if (summary.sceneryFiles >= 1000)
    throw std::runtime_error("row " + std::to_string(layout.row) + " would need " +
                             std::to_string(summary.sceneryFiles) + " scenery files; the catalogue holds 999");

  std::filesystem::create_directories(simHost + "/" + kAddonDiskFolder);
  formats::SceneryArea addon;
  addon.number = kAddonAreaNumber;
  addon.title = "Addon Scenery";
  addon.local = kAddonLocal;
  addon.active = true;
  cfgAreas.push_back(addon);
  summary.areas = cfgAreas.size();
  formats::WriteFileText(simHost + "/Scenery.cfg", formats::SceneryCfgText(cfgAreas));

  // The airport directory: every list in name order, airports in the
  // dataset's order (by identifier).
  std::set<std::string> continents, countries, regions;
  std::map<std::pair<std::string, std::string>, size_t> cities;  // (region, city) -> first airport
  for (size_t i : airports) {
    const DatasetAirport& a = data.airports[i];
    continents.insert(data.countries.at(a.countryCode).continent);
    countries.insert(a.countryCode);
    regions.insert(a.regionCode);
    if (!a.city.empty()) cities.emplace(std::make_pair(a.regionCode, a.city), i);
  }
  formats::IndexWriter index;
  auto named = [](const std::set<std::string>& codes, auto nameOf) {
    std::vector<NamedKey> v;
    for (const std::string& code : codes) v.push_back({W1252(nameOf(code)), code});
    SortByName(v);
    return v;
  };
  std::map<std::string, uint32_t> continentAt, countryAt, regionAt;
  std::map<std::pair<std::string, std::string>, uint32_t> cityAt;
  for (const NamedKey& k : named(continents, [](const std::string& c) { return ContinentName(c); }))
    continentAt[k.key] = index.AddRegion(k.name);
  for (const NamedKey& k : named(countries, [&](const std::string& c) { return data.countries.at(c).name; }))
    countryAt[k.key] = index.AddCountry(k.name, continentAt.at(data.countries.at(k.key).continent));
  for (const NamedKey& k : named(regions, [&](const std::string& c) { return data.regions.at(c).name; }))
    regionAt[k.key] = index.AddState(k.name, countryAt.at(data.regions.at(k.key).countryCode));
  std::vector<NamedKey> cityList;
  for (const auto& [key, first] : cities) {
    // The region's and country's names order cities of one name.
    const DatasetAirport& a = data.airports[first];
    cityList.push_back({W1252(key.second), a.regionCode + "\t" + a.city});
  }
  SortByName(cityList);
  for (const NamedKey& k : cityList) {
    const size_t tab = k.key.find('\t');
    const std::string region = k.key.substr(0, tab);
    cityAt[{region, k.key.substr(tab + 1)}] = index.AddCity(k.name, regionAt.at(region));
  }
  // An airport without a city still needs a city entry above it, since every
  // reader finds an airport's state, country and region through that entry's
  // parent links. It gets one nameless entry per state that the city table
  // does not list: the city list offers no empty or stand-in item, the row's
  // city cell is empty, and the state, country and region filters still find
  // the airport.
  std::map<std::string, uint32_t> noCityAt;
  for (size_t i : airports) {
    const DatasetAirport& a = data.airports[i];
    uint32_t city;
    if (!a.city.empty()) {
      city = cityAt.at({a.regionCode, a.city});
    } else {
      auto it = noCityAt.find(a.regionCode);
      if (it == noCityAt.end())
        it = noCityAt.emplace(a.regionCode, index.AddLooseEntry("", regionAt.at(a.regionCode))).first;
      city = it->second;
    }
    index.AddAirport(W1252(a.name), W1252(a.ident), city, refs[i]);
  }
  index.WriteTo(simHost);
}

}  // namespace

const std::vector<SampleSimLayout>& SampleSimLayouts() {
  static const std::vector<SampleSimLayout> kLayouts = {
      {4, 9, "Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0",
       "C:\\Program Files\\Microsoft Games\\Combat Flight Simulator 2\\", false},
      {5, 22, "Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0",
       "C:\\Program Files\\Microsoft Games\\FS2002\\", true},
      {6, 27, "Software\\Wow6432Node\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0",
       "C:\\Program Files\\Microsoft Games\\Flight Simulator 9\\", true},
  };
  return kLayouts;
}

bool InPacificCountry(const std::string& countryCode, const Dataset& data) {
  const auto it = data.countries.find(countryCode);
  return it != data.countries.end() && (it->second.continent == "OC" || kPacificAsia.count(countryCode) > 0);
}

bool InPacific(const DatasetAirport& airport, const Dataset& data) {
  return InPacificCountry(airport.countryCode, data) || kPacificRegions.count(airport.regionCode) > 0;
}

RunwayDesignator ParseRunwayDesignator(const std::string& end1, int heading) {
  size_t digits = 0;
  while (digits < end1.size() && std::isdigit(static_cast<unsigned char>(end1[digits]))) ++digits;
  if (digits > 0) {
    const int number = std::stoi(end1.substr(0, std::min<size_t>(digits, 4)));
    uint32_t code = 0;
    if (digits < end1.size()) {
      switch (end1[digits]) {
        case 'L': code = 1; break;
        case 'R': code = 2; break;
        case 'C': code = 3; break;
        default: break;
      }
    }
    return {number, code};
  }
  if (!end1.empty() && (end1[0] == 'H' || end1[0] == 'h')) {
    // A helipad: "H", "H1", "H02", also a name such as "Hel".
    size_t at = 1;
    while (at < end1.size() && !std::isdigit(static_cast<unsigned char>(end1[at]))) ++at;
    size_t end = at;
    while (end < end1.size() && std::isdigit(static_cast<unsigned char>(end1[end]))) ++end;
    const int number = end > at ? std::stoi(end1.substr(at, std::min<size_t>(end - at, 4))) : 0;
    return {number, 4};
  }
  int tens = ((heading % 360 + 360) % 360 + 5) / 10;
  if (tens == 0) tens = 36;
  if (tens > 36) tens -= 36;
  return {tens, 0};
}

AirportRecordSpec AirportRecordFor(const DatasetAirport& a, size_t* droppedIls) {
  AirportRecordSpec spec;
  spec.position = AirportRecordSpec::Position{a.latitude, a.longitude, std::max(0.0, a.elevationMeters)};
  spec.ident = W1252(a.ident);
  for (const DatasetFrequency& f : a.frequencies) spec.frequencies.push_back({f.kind, f.frequencyKhz / 1000.0});
  for (const DatasetRunway& r : a.runways) {
    const RunwayDesignator d = ParseRunwayDesignator(r.end1, r.heading);
    AirportRecordSpec::Runway runway;
    runway.number = d.number;
    runway.designatorCode = d.code;
    runway.length = r.lengthFeet;
    runway.surface = r.surface;
    // The dataset's headings are true headings, so nothing is taken off the
    // landing aids' courses.
    runway.headingDeg = 0;
    spec.runways.push_back(runway);
  }
  for (const DatasetIls& ils : a.ils) {
    AirportRecordSpec::Runway* served = nullptr;
    bool primary = true;
    for (size_t k = 0; k < a.runways.size() && !served; ++k) {
      if (a.runways[k].end1 == ils.runwayEnd) {
        served = &spec.runways[k];
      } else if (!a.runways[k].end2.empty() && a.runways[k].end2 == ils.runwayEnd) {
        served = &spec.runways[k];
        primary = false;
      }
    }
    if (!served) {
      if (droppedIls) ++*droppedIls;
      continue;
    }
    AirportRecordSpec::Ils aid;
    aid.mhz = ils.frequencyKhz / 1000.0;
    aid.headingDeg = ils.heading;
    aid.ident = W1252(ils.ident).substr(0, 8);
    aid.primaryEnd = primary;
    served->ils.push_back(aid);
  }
  for (const DatasetParking& p : a.parking) spec.parking.push_back({p.nameCode, p.number, p.typeCode});
  for (const std::string& t : a.taxiways) spec.taxiways.push_back(W1252(t).substr(0, 8));
  return spec;
}

std::vector<SampleSimSummary> WriteSampleSim(const Dataset& data, const std::string& prefix) {
  std::vector<formats::RegistryKey> keys;
  for (const SampleSimLayout& layout : SampleSimLayouts())
    keys.push_back({layout.registryKey, {formats::StringValue("EXE PATH", layout.folder)}});
  formats::WriteWinePrefix(prefix, keys);

  std::vector<SampleSimSummary> summaries;
  for (const SampleSimLayout& layout : SampleSimLayouts()) {
    std::vector<size_t> airports;
    for (size_t i = 0; i < data.airports.size(); ++i)
      if (layout.wholeWorld || InPacific(data.airports[i], data)) airports.push_back(i);
    SimWriter writer{data, layout, HostFolder(prefix, layout.folder), {}};
    writer.Write(airports);
    summaries.push_back(writer.summary);
  }
  return summaries;
}

namespace {

// The sample written whole, throwing as the generator does.
void PutInPlace(const std::string& dataFolder, const std::string& prefix, const std::string& markName,
                const std::string& markText) {
  const Dataset dataset = LoadDataset(dataFolder);
  const size_t slash = prefix.rfind('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == prefix.size())
    throw std::runtime_error(prefix + ": not a folder path");
  const std::string above = prefix.substr(0, slash);
  const std::string leaf = prefix.substr(slash + 1);
  std::filesystem::create_directories(above);
  const UniqueFd folder(::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) throw std::runtime_error(above + ": " + std::strerror(errno));
  SweepAbandonedReplacements(folder.get(), leaf);
  // What an earlier version left when a write stopped half-way.
  RemoveTreeAt(folder.get(), leaf + ".partial");

  Replacement written;
  if (!written.Begin(folder.get(), leaf, Replacement::kFolder))
    throw std::runtime_error(above + ": a new folder cannot be made there (" + std::strerror(errno) + ")");
  WriteSampleSim(dataset, above + "/" + written.temporaryName());
  const UniqueFd mark(::openat(written.fd(), markName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!mark || ::write(mark.get(), markText.data(), markText.size()) != ssize_t(markText.size()))
    throw std::runtime_error(markName + ": " + std::strerror(errno));
  if (!written.Commit()) throw std::runtime_error("the folder cannot be renamed");
}

}  // namespace

Result<void> PutSampleInPlace(const std::string& dataFolder, const std::string& prefix, const std::string& markName,
                              const std::string& markText) {
  try {
    PutInPlace(dataFolder, prefix, markName, markText);
    return {};
  } catch (const std::bad_alloc&) {
    return Failure{ERROR_NOT_ENOUGH_MEMORY, prefix, 0, {}, "out of memory"};
  } catch (const std::exception& e) {
    return Failure{ERROR_GEN_FAILURE, prefix, 0, {}, e.what()};
  }
}

}  // namespace wexo::sample
