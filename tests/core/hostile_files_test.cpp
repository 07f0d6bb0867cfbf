// The simulator's files as another program may leave them: special files in
// place of a data file, files the user may not read, huge sparse files, and
// files changed while the program holds them. Every reader must answer at
// once with a reason, never block, never die of a signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "facility/airport_record.h"
#include "facility/facility_report.h"
#include "format_writer/airport_record_writer.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/index_writer.h"
#include "format_writer/scenery_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "index/airport_search.h"
#include "index/facility_index.h"
#include "platform/last_error.h"
#include "platform/mapped_file.h"
#include "platform/private_profile.h"
#include "platform/wine_registry.h"
#include "sim/scenery_catalogue.h"
#include "sim/sim_choice.h"
#include "sim/sim_table.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Running a reader in a child with a time limit.

constexpr unsigned kSecondsAllowed = 10;
constexpr uint32_t kHung = 0xFFFFFFFF;
constexpr uint32_t kCrashed = 0xFFFFFFFE;
constexpr uint32_t kNotRun = 0xFFFFFFFD;

// Runs `read` in a forked child (as user 65534 when `asNobody`), which gets
// kSecondsAllowed to finish; gives what it returned, kHung when the alarm
// ended it, kCrashed for any other signal, kNotRun when it could not drop to
// user 65534.
uint32_t InChild(const std::function<uint32_t()>& read, bool asNobody = false) {
  int fds[2];
  if (::pipe(fds) != 0) return kNotRun;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    uint32_t result = kNotRun;
    if (!asNobody || (::setgid(65534) == 0 && ::setuid(65534) == 0)) {
      ::alarm(kSecondsAllowed);
      result = read();
    }
    (void)!::write(fds[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(fds[1]);
  uint32_t result = kNotRun;
  const bool got = ::read(fds[0], &result, sizeof result) == sizeof result;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? kHung : kCrashed;
  return got ? result : kCrashed;
}

// ---------------------------------------------------------------------------
// Each kind of file the program reads, read by its own reader. Each gives the
// last error the reader left, 0 when it read the file.

struct Reader {
  const char* kind;
  std::function<uint32_t(const std::string& hostPath)> read;
  // The answer for a sparse file of 64 GiB: refused as too large, or read
  // within the reader's budget.
  uint32_t hugeFile;
};

uint32_t AfterReading(const std::function<bool()>& read) {
  SetLastError(ERROR_SUCCESS);
  return read() ? ERROR_SUCCESS : LastError();
}

const std::vector<Reader>& Readers() {
  static const std::vector<Reader> readers = {
      {"system_reg",
       [](const std::string& p) {
         FileFailure failure;
         WineRegistry::LoadFile(p, &failure);
         return failure.code;
       },
       ERROR_FILE_TOO_LARGE},
      {"index_file",
       [](const std::string& p) {
         return AfterReading([&] { return MappedFilePtr(OpenMappedFile(WinePrefix(), p.c_str())) != nullptr; });
       },
       ERROR_FILE_TOO_LARGE},
      {"scenery_cfg",
       [](const std::string& p) { return AfterReading([&] { return PrivateProfile::LoadHostFile(p).loaded(); }); },
       ERROR_SUCCESS},
      {"settings",
       [](const std::string& p) {
         SetLastError(ERROR_SUCCESS);
         // The default row, whatever the file: the reason is left behind.
         return ReadDefaultSim(p) == kDefaultSimRow ? LastError() : kNotRun;
       },
       ERROR_SUCCESS},
      {"catalogue",
       [](const std::string& p) {
         SceneryCatalogue catalogue;
         AllocateCatalogueSlots(catalogue);
         return AfterReading([&] { return ReadCatalogueFile(catalogue, WinePrefix(), p.c_str()) == 1; });
       },
       ERROR_FILE_TOO_LARGE},
      {"scenery_file",
       [](const std::string& p) {
         return AfterReading([&] { return ReadAirportRecord(WinePrefix(), p.c_str(), 16).has_value(); });
       },
       ERROR_SUCCESS},
  };
  return readers;
}

struct SpecialFile {
  const char* name;
  std::function<void(const std::string& path)> make;
  uint32_t expected;  // kNotRun: the reader's own `hugeFile` answer
  bool asNobody = false;
};

const std::vector<SpecialFile>& SpecialFiles() {
  static const std::vector<SpecialFile> files = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, ERROR_NOT_SUPPORTED},
      {"folder", [](const std::string& p) { fs::create_directory(p); }, ERROR_ACCESS_DENIED},
      {"no_permission",
       [](const std::string& p) {
         formats::WriteFileText(p, "[General]\nDefaultSim=4\n");
         ASSERT_EQ(::chmod(p.c_str(), 0), 0);
       },
       ERROR_ACCESS_DENIED, true},
      {"symbolic_link_loop",
       [](const std::string& p) {
         fs::create_symlink(p + ".other", p);
         fs::create_symlink(p, p + ".other");
       },
       ERROR_CANT_RESOLVE_FILENAME},
      {"sparse_64_gib",
       [](const std::string& p) {
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);
         ::close(fd);
       },
       kNotRun},
  };
  return files;
}

TEST(HostileFiles, EveryReaderAnswersAtOnceWithTheCause) {
  testing::TempDir dir;
  // Others may pass through the folder, for the reads as user 65534.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  for (const SpecialFile& file : SpecialFiles()) {
    for (const Reader& reader : Readers()) {
      SCOPED_TRACE(std::string(file.name) + " read as " + reader.kind);
      const std::string path = dir / (std::string(file.name) + "." + reader.kind);
      file.make(path);
      const uint32_t expected = file.expected == kNotRun ? reader.hugeFile : file.expected;
      const uint32_t got = InChild([&] { return reader.read(path); }, file.asNobody && ::geteuid() == 0);
      if (got == kNotRun) GTEST_SKIP() << "cannot read as user 65534 here";
      EXPECT_NE(got, kHung) << "the reader blocked";
      EXPECT_NE(got, kCrashed) << "the reader died of a signal";
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(HostileFiles, FailuresNameTheFileAndTheCause) {
  testing::TempDir dir;
  const std::string fifo = dir / "system.reg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string huge = dir / "huge.reg";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);
    ::close(fd);
  }
  const struct {
    std::string path;
    uint32_t code;
    std::string text;
  } cases[] = {
      {fifo, ERROR_NOT_SUPPORTED, fifo + ": a named pipe, not a regular file"},
      {dir.path(), ERROR_ACCESS_DENIED, dir.path() + ": a folder, not a file"},
      {huge, ERROR_FILE_TOO_LARGE,
       huge + ": too large (68719476736 bytes; at most " + std::to_string(kMaxRegistryFileBytes) + " are read)"},
      {dir / "missing.reg", ERROR_FILE_NOT_FOUND, dir / "missing.reg: the file does not exist"},
      {"", ERROR_INVALID_NAME, ": the name holds characters no Windows name may hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const uint32_t got = InChild([&] {
      OpenedFile file;
      FileFailure failure;
      const bool opened = OpenRegularFile(c.path, kMaxRegistryFileBytes, &file, &failure);
      return opened || failure.code != LastError() || failure.text != c.text ? kNotRun : failure.code;
    });
    EXPECT_EQ(got, c.code);
  }
}

// A system.reg that cannot be read is a reason of its own, named in the
// message, not "nothing installed".
TEST(HostileFiles, AnUnreadableRegistryIsNamed) {
  testing::TempDir dir;
  const std::string prefix = dir / "wine";
  formats::WriteWinePrefix(prefix, {});
  const std::string reg = prefix + "/system.reg";
  fs::remove(reg);
  ASSERT_EQ(::mkfifo(reg.c_str(), 0644), 0);
  const uint32_t got = InChild([&] {
    SimTable sims;
    FileFailure failure;
    if (DetectSupportedSims(sims, WinePrefix(prefix), &failure)) return kNotRun;
    return failure.text == reg + ": a named pipe, not a regular file" ? LastError() : kNotRun;
  });
  EXPECT_EQ(got, ERROR_NOT_SUPPORTED);

  // Without a registry file at all the prefix simply holds no simulator.
  fs::remove(reg);
  SimTable sims;
  FileFailure failure;
  EXPECT_EQ(DetectSupportedSims(sims, WinePrefix(prefix), &failure), 0);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(failure.text, "");
}

// ---------------------------------------------------------------------------
// Files changed while they are held.

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 31 + seed);
  return v;
}

// Writes `bytes` over the file in place: same inode, no truncation first.
void Overwrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
  ::close(fd);
}

struct Change {
  const char* name;
  std::function<void(const std::string& path, const std::vector<uint8_t>& original)> apply;
};

const std::vector<Change>& Changes() {
  static const std::vector<Change> changes = {
      {"truncated", [](const std::string& p, const std::vector<uint8_t>&) { fs::resize_file(p, 0); }},
      {"rewritten_smaller",
       [](const std::string& p, const std::vector<uint8_t>& original) {
         formats::WriteFileBytes(p, Pattern(original.size() / 3, 99));
       }},
      {"same_size_in_place",
       [](const std::string& p, const std::vector<uint8_t>& original) {
         struct stat before;
         ASSERT_EQ(::stat(p.c_str(), &before), 0);
         Overwrite(p, Pattern(original.size(), 200));
         // Even with the old modification time put back.
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
       }},
      {"replaced",
       [](const std::string& p, const std::vector<uint8_t>& original) {
         formats::WriteFileBytes(p + ".new", original);
         fs::rename(p + ".new", p);
       }},
      {"removed", [](const std::string& p, const std::vector<uint8_t>&) { fs::remove(p); }},
  };
  return changes;
}

TEST(FilesChangedWhileHeld, TheBytesReadStayAndTheChangeIsSeen) {
  for (const Change& change : Changes()) {
    SCOPED_TRACE(change.name);
    testing::TempDir dir;
    const std::string path = dir / "INDEX_FILE";
    const std::vector<uint8_t> original = Pattern(3 * 4096 + 5, 7);
    formats::WriteFileBytes(path, original);
    MappedFilePtr file(OpenMappedFile(WinePrefix(), path.c_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(MappedFileChangedOnDisk(WinePrefix(), file.get()));
    change.apply(path, original);
    // Every byte still reads as it was read at the open: no signal, no new bytes.
    EXPECT_EQ(std::vector<uint8_t>(file->view, file->view + MappedFileSize(file.get())), original);
    EXPECT_TRUE(MappedFileChangedOnDisk(WinePrefix(), file.get()));
  }
}

// The index pair, open for a session, searched again after its files changed.
TEST(FilesChangedWhileHeld, TheSearchGoesOnOverTheIndexRead) {
  formats::IndexWriter writer;
  const uint32_t region = writer.AddRegion("Europe");
  const uint32_t country = writer.AddCountry("Switzerland", region);
  const uint32_t state = writer.AddState("Zurich", country);
  const uint32_t city = writer.AddCity("Kloten", state);
  writer.AddAirport("Zurich Kloten", "LSZH", city);
  writer.AddAirport("Zurich Dubendorf", "LSMD", city);
  for (const Change& change : Changes()) {
    for (const char* changed : {"INDEX_FILE", "STR_INDEX"}) {
      SCOPED_TRACE(std::string(change.name) + " " + changed);
      testing::TempDir dir;
      writer.WriteTo(dir.path());
      FacilityIndex index;
      ASSERT_EQ(wexo::testing::OpenPairMessage(WinePrefix(), dir.path(), index), "");
      AirportQuery query;
      query.name = "zurich";
      const std::vector<uint32_t> before = SearchAirports(index, query).rows;
      ASSERT_EQ(before.size(), 2u);
      const std::string path = dir / changed;
      std::ifstream in(path, std::ios::binary);
      const std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)), {});
      change.apply(path, original);
      EXPECT_EQ(SearchAirports(index, query).rows, before);
      EXPECT_EQ(std::string(EntryName(index.indexFile.get(), before[0])).rfind("Zurich", 0), 0u);
      EXPECT_TRUE(MappedFileChangedOnDisk(WinePrefix(), index.indexFile.get()) ||
                  MappedFileChangedOnDisk(WinePrefix(), index.strIndex.get()));
    }
  }
}

// A scenery file changed before its report: the report is built from the
// bytes read once, or refused with the dialog's message.
TEST(FilesChangedWhileHeld, TheReportReadsTheRecordOnce) {
  formats::AirportRecordSpec zurich;
  zurich.ident = "LSZH";
  std::vector<uint32_t> offsets;
  const std::vector<uint8_t> scenery = formats::SceneryFileBytes({zurich, zurich}, &offsets);
  const struct {
    const char* name;
    std::function<void(const std::string& path)> apply;
    bool reported;
  } cases[] = {
      {"unchanged", [](const std::string&) {}, true},
      {"truncated", [](const std::string& p) { fs::resize_file(p, 0); }, false},
      {"cut_inside_the_header", [&](const std::string& p) { fs::resize_file(p, offsets[1] + 8); }, false},
      {"cut_inside_the_record", [&](const std::string& p) { fs::resize_file(p, offsets[1] + 20); }, true},
      {"same_size_zeros", [&](const std::string& p) { Overwrite(p, std::vector<uint8_t>(scenery.size(), 0)); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string path = dir / "AP.bgl";
    formats::WriteFileBytes(path, scenery);
    c.apply(path);
    const uint32_t got =
        InChild([&] { return FacilityReportFromFile(WinePrefix(), path, offsets[1], "Zurich").ok() ? 1u : 0u; });
    EXPECT_EQ(got, c.reported ? 1u : 0u);
    const Result<std::string> report = FacilityReportFromFile(WinePrefix(), path, offsets[1], "Zurich");
    EXPECT_EQ(report.ok(), c.reported);
    if (!c.reported) {
      EXPECT_EQ(report.failure().code, ERROR_INVALID_DATA);
      EXPECT_EQ(report.failure().offset, offsets[1]);
      EXPECT_EQ(FacilityReportMessage(report.failure(), MessageForm::kErrorBox),
                "ERROR:D Cannot get container.\r\n\r\nThe data is invalid.\r\n");
      EXPECT_EQ(FacilityReportMessage(report.failure(), MessageForm::kTerminal),
                "ERROR:D Cannot get container.\n\nThe data is invalid.\n");
    }
  }
}

TEST(FilesChangedWhileHeld, TheRecordIsReadWithACap) {
  testing::TempDir dir;
  const std::string path = dir / "big.bgl";
  // A record whose size word reaches far past what is read.
  std::vector<uint8_t> bytes(kMaxAirportRecordBytes * 3, 0);
  bytes[20] = 0xFF;
  bytes[21] = 0xFF;
  bytes[22] = 0xFF;
  bytes[23] = 0x7F;
  formats::WriteFileBytes(path, bytes);
  const std::optional<AirportRecordCopy> record = ReadAirportRecord(WinePrefix(), path.c_str(), 16);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->bytes.size(), kMaxAirportRecordBytes);
  EXPECT_EQ(record->fileOffset, 16u);
  EXPECT_EQ(CheckAirportRecord(record->view()), 1);
  // An offset at or past the end reads nothing, which the check refuses.
  const std::optional<AirportRecordCopy> past = ReadAirportRecord(WinePrefix(), path.c_str(), uint32_t(bytes.size()));
  ASSERT_TRUE(past.has_value());
  EXPECT_TRUE(past->bytes.empty());
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CheckAirportRecord(past->view()), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_DATA);
}

}  // namespace
}  // namespace wexo
