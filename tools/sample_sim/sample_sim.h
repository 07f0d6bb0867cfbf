#pragma once
// The sample simulator: a Wine prefix holding Combat Flight Simulator 2,
// Flight Simulator 2002 and Flight Simulator 2004 installations generated from
// the real-world airport dataset, for trying the program without a simulator,
// for the benchmarks and for the large tests.
//
// Layout of one installation (the folder its registry value names):
//   INDEX_FILE, STR_INDEX        the airport directory
//   Scenery.cfg                  one area per continent, numbered with gaps,
//                                Oceania's "Local" naming a .cab file, and an
//                                add-on area without a catalogue
//   Scenery/<area>/...           the area's catalogue (SCENERY.DAT, or
//                                Scenery\FILELIST.DAT for Combat Flight
//                                Simulator 2) and its scenery files in
//                                scenery/, spelled in other letter cases on
//                                disk than in the configuration and catalogue
// Flight Simulator 2002 and 2004 get the whole world; Combat Flight Simulator 2
// the Pacific (see InPacific).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format_writer/airport_record_writer.h"
#include "platform/result.h"
#include "sample_sim/airport_dataset.h"

namespace wexo::sample {

// One installation of the sample.
struct SampleSimLayout {
  int row;                  // the simulator table row: 4, 5 or 6
  int catalogueKind;        // 9, 22 or 27
  const char* registryKey;  // under HKEY_LOCAL_MACHINE, as a 64-bit prefix keeps it
  const char* folder;       // "EXE PATH": the Windows folder, ending in a backslash
  bool wholeWorld;          // false: the Pacific only
};

// The three installations, in row order.
const std::vector<SampleSimLayout>& SampleSimLayouts();

// The countries wholly in the Combat Flight Simulator 2 sample: every country
// of Oceania and the Asian countries of the Pacific war (Japan, both Koreas,
// Taiwan, the Philippines, Indonesia, Malaysia, Brunei, East Timor).
bool InPacificCountry(const std::string& countryCode, const Dataset& data);

// True when an airport belongs to the Combat Flight Simulator 2 sample: it
// lies in a Pacific country, in Hawaii or in Alaska.
bool InPacific(const DatasetAirport& airport, const Dataset& data);

// Runway number and designator code of a runway's end 1, as the record keeps
// them: "16L" gives 16 and 1 (left), "34R" 34 and 2, "18C" 18 and 3, "09" 9
// and 0, a helipad "H1" 1 and 4; another letter after the number ("13T",
// "3W") gives no letter (0); a designator without a number ("NW", "N")
// takes its number from the heading (whole tens, 36 for north).
struct RunwayDesignator {
  int number;
  uint32_t code;
};
RunwayDesignator ParseRunwayDesignator(const std::string& end1, int heading);

// The airport record of a dataset airport in the record writer's units:
// position, elevation (a negative elevation, which the record cannot hold,
// becomes 0), the first four characters of the identifier, frequencies in
// MHz, runways with each landing aid on the runway whose end it serves
// (the primary end when it names end 1, else the reciprocal end), parking
// codes as given, taxiway names of at most 8 characters. Texts become
// Windows-1252. *droppedIls (if given) counts landing aids whose runway end
// names no runway of the airport; they are left out.
formats::AirportRecordSpec AirportRecordFor(const DatasetAirport& airport, size_t* droppedIls = nullptr);

// What was written for one installation.
struct SampleSimSummary {
  int row = 0;
  size_t airports = 0;
  size_t sceneryFiles = 0;
  size_t areas = 0;  // areas of Scenery.cfg, the one without a catalogue included
  size_t droppedIls = 0;
};

// The most airports one scenery file holds; more airports than this in a
// country are spread over files by region.
inline constexpr size_t kMaxAirportsPerSceneryFile = 500;

// Writes the sample prefix into `prefix` (a host folder, created when
// missing; files already there are overwritten). Deterministic: the same
// dataset gives the same bytes. Throws std::runtime_error when a file cannot
// be written or an installation would need 1000 or more scenery files.
std::vector<SampleSimSummary> WriteSampleSim(const Dataset& data, const std::string& prefix);

// Writes the sample prefix from the dataset folder `dataFolder` to the host
// folder `prefix` whole: into a new folder beside it, which gets the file
// `markName` holding `markText` last and then takes the place of whatever
// `prefix` held; a reader finds the old folder or the complete new one. The
// new folders that earlier writes stopped half-way left are removed first;
// nothing is made when the dataset cannot be read. A failure says why in
// its text (what the generator threw) and leaves no new folder behind;
// nothing is thrown.
Result<void> PutSampleInPlace(const std::string& dataFolder, const std::string& prefix, const std::string& markName,
                              const std::string& markText);

}  // namespace wexo::sample
