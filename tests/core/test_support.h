#pragma once
// Helpers the core tests share: a scenery file in memory, a scratch folder per
// test and the Wine prefix pointed at it, the scenery catalogue a test fills
// and the records it is filled with.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "facility/airport_record.h"
#include "format_writer/airport_record_writer.h"
#include "format_writer/scenery_writer.h"
#include "index/facility_index.h"
#include "sim/scenery_catalogue.h"

namespace wexo::testing {

// A scenery file held in a block of exactly its size, so that the address
// sanitizer reports any read past its end.
class SceneryImage {
 public:
  explicit SceneryImage(const std::vector<formats::AirportRecordSpec>& airports) {
    const std::vector<uint8_t> bytes = formats::SceneryFileBytes(airports, &m_offsets);
    m_size = bytes.size();
    m_bytes.reset(new uint8_t[m_size]);
    std::memcpy(m_bytes.get(), bytes.data(), m_size);
  }
  RecordView Record(size_t k = 0) const { return RecordView{m_bytes.get(), m_size, m_offsets.at(k)}; }
  RecordView At(uint64_t offset) const { return RecordView{m_bytes.get(), m_size, offset}; }
  uint64_t size() const { return m_size; }

 private:
  std::vector<uint32_t> m_offsets;
  uint64_t m_size = 0;
  std::unique_ptr<uint8_t[]> m_bytes;
};

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Sets $WINEPREFIX for the life of the object and restores it after: the
// environment the front ends read (the core is handed its prefix).
class ScopedWinePrefix {
 public:
  explicit ScopedWinePrefix(const std::string& prefix);
  ~ScopedWinePrefix();

 private:
  std::string m_old;
  bool m_had;
};

// The scenery catalogue the tests of a program fill; EmptyTestCatalogue at
// the end of each test leaves it as a library load finds it.
SceneryCatalogue& TestCatalogue();
void EmptyTestCatalogue();

// Catalogue record number `n` with the file name `name`. Its GUID words lie
// far above any offset inside the small test files, so that a walk that
// strays into record bytes never takes them for record offsets.
formats::CatalogueEntry NumberedEntry(uint32_t n, std::string name);

// The file name the test catalogue gives for the GUID of `e`, or "(none)".
// Opens a pair as the program does: empty when it opened, else the message
// the window would show, for an assertion to print.
std::string OpenPairMessage(const WinePrefix& prefix, const std::string& simFolder, FacilityIndex& index);

std::string FoundName(const formats::CatalogueEntry& e);

// Waits until the files at these host paths were last changed more than 2
// seconds ago: no search cache is written or used for a pair changed more
// recently than that.
void WaitUntilSettled(const std::vector<std::string>& hostPaths);
// The same for INDEX_FILE and STR_INDEX in a host folder.
void WaitUntilPairSettled(const std::string& hostFolder);

// What a program run by RunProgram did: its exit status (-1 when it did not
// exit by itself, or could not be started) and what it wrote.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A limit the program runs under: setrlimit(resource, {bytes, bytes}).
struct ProgramLimit {
  int resource = 0;
  uint64_t bytes = 0;
};

// Runs `program` with `args` and exactly the environment `env` ("NAME=value"
// each), its standard output and error to files, and waits for it to end.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const ProgramLimit* limit = nullptr);

}  // namespace wexo::testing
