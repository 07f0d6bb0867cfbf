/*
 * Tests for the layer that opens a simulator file whole, given as a Windows path resolved through
 * a WinePrefix or as a host path, and hands back a MappedFile record holding the view, two
 * handles, the path and the file's info. MappedFileAt and MappedFileSize read through that record.
 * CloseMappedFile releases the bytes and handles but not the record itself, which FreeBlock frees
 * afterwards; MappedFilePtr does both. Each failure is judged by the last error it leaves and by
 * the process's descriptor count staying the same. The memory helpers, the system and message-box
 * texts and the errno-to-code table are checked here as well.
 */
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/wine_prefix_writer.h"
#include "platform/last_error.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

// Set as the last error before a call, so that a call which fails without setting an error, or
// sets one when it should not, shows up as this value.
constexpr uint32_t kUntouched = 0xC0FFEE;

// The process's open descriptors, to see that a failed open leaves none.
size_t OpenDescriptors() {
  // The listing itself holds a descriptor while it runs, so a single count means little; only the
  // difference between two calls is compared.
  const fs::directory_iterator fds("/proc/self/fd");
  return size_t(std::distance(begin(fds), end(fds)));
}

// Byte i is (i * 31 + 7) mod 256; for example, byte 9 is 286 - 256 = 30. A copy that is shifted,
// cut short or taken from the wrong place therefore compares unequal.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 31 + 7);
  return v;
}

// A prefix whose drive C: holds a simulator folder with one index file of a
// size that is not a page multiple, an empty file and a sub-folder.
class MappedFileTest : public ::testing::Test {
 protected:
  // The Windows folder C:\Sim used by the tests below is drive_c/Sim under the prefix.
  void SetUp() override {
    formats::WriteWinePrefix(m_prefix, {});
    formats::WriteFileBytes(m_prefix + "/drive_c/Sim/INDEX_FILE", m_content);
    formats::WriteFileBytes(m_prefix + "/drive_c/Sim/EMPTY.DAT", {});
    fs::create_directories(m_prefix + "/drive_c/Sim/Scenery");
  }

  testing::TempDir m_dir;
  // m_prefix is built from m_dir and m_wine from m_prefix, so these members must stay declared in
  // this order.
  std::string m_prefix = m_dir / "wine";
  WinePrefix m_wine{m_prefix};
  // 4097 bytes is one byte more than 4096, so the last byte lies past the first 4096 bytes; the
  // test that opens INDEX_FILE reads that byte.
  std::vector<uint8_t> m_content = Pattern(4097);
};

struct OpenFailure {
  const char* name;
  std::string path;  // {dir}: the scratch folder
  uint32_t error;
};

// Makes gtest print only the case name when a case fails, instead of dumping the struct's bytes.
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class OpenFailureTable : public MappedFileTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTable, RefusesAndLeavesNothingOpen) {
  std::string path = GetParam().path;
  // Replaces the five characters of "{dir}" with the scratch folder, which turns the case into a
  // host path rather than a drive-letter path.
  if (const size_t at = path.find("{dir}"); at != std::string::npos) path.replace(at, 5, m_dir.path());
  const size_t before = OpenDescriptors();
  SetLastError(kUntouched);
  EXPECT_EQ(OpenMappedFile(m_wine, path.c_str()), nullptr);
  EXPECT_EQ(LastError(), GetParam().error);
  EXPECT_EQ(OpenDescriptors(), before);
}

// Each case's name is used as its instance name, so names must be unique and valid as identifiers.
// A missing folder, an unmapped drive and a file used as a folder all give ERROR_PATH_NOT_FOUND;
// only a missing last component gives ERROR_FILE_NOT_FOUND.
INSTANTIATE_TEST_SUITE_P(
    MappedFile, OpenFailureTable,
    ::testing::Values(OpenFailure{"missing_file", "C:\\Sim\\STR_INDEX", ERROR_FILE_NOT_FOUND},
                      OpenFailure{"missing_folder", "C:\\Nowhere\\INDEX_FILE", ERROR_PATH_NOT_FOUND},
                      OpenFailure{"drive_not_mapped", "Q:\\INDEX_FILE", ERROR_PATH_NOT_FOUND},
                      OpenFailure{"file_used_as_folder", "C:\\Sim\\INDEX_FILE\\x", ERROR_PATH_NOT_FOUND},
                      OpenFailure{"missing_host_file", "{dir}/nope.dat", ERROR_FILE_NOT_FOUND},
                      OpenFailure{"missing_host_folder", "{dir}/nowhere/nope.dat", ERROR_PATH_NOT_FOUND},
                      OpenFailure{"folder", "C:\\Sim\\Scenery", ERROR_ACCESS_DENIED},
                      OpenFailure{"empty_file", "C:\\Sim\\EMPTY.DAT", ERROR_FILE_INVALID}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MappedFileTest, NullPathIsAMissingArgument) {
  SetLastError(kUntouched);
  EXPECT_EQ(OpenMappedFile(m_wine, nullptr), nullptr);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(MappedFileTest, OpensAWindowsPathWholeAndRecordsIt) {
  const size_t before = OpenDescriptors();
  // The case differs from the Sim/INDEX_FILE written in SetUp, so the lookup must ignore case,
  // while the record keeps the spelling as given.
  const char* path = "C:\\SIM\\index_file";
  MappedFilePtr file(OpenMappedFile(m_wine, path));
  ASSERT_NE(file, nullptr);
  ASSERT_NE(file->view, nullptr);
  EXPECT_NE(file->fileHandle, -1);
  EXPECT_NE(file->mappingHandle, -1);
  EXPECT_EQ(std::vector<uint8_t>(file->view, file->view + m_content.size()), m_content);
  // The path as given, zero-padded to 260 characters.
  EXPECT_EQ(std::string(file->path, std::strlen(path)), path);
  // Every byte after the path, up to kMaxPath, must be zero.
  EXPECT_EQ(std::string(file->path + std::strlen(path), kMaxPath - std::strlen(path)),
            std::string(kMaxPath - std::strlen(path), '\0'));
  EXPECT_EQ(file->info.fileSizeHigh, 0u);
  EXPECT_EQ(file->info.fileSizeLow, 4097u);
  EXPECT_EQ(file->info.numberOfLinks, 1u);
  EXPECT_EQ(MappedFileSize(file.get()), 4097u);
  EXPECT_EQ(MappedFileAt(file.get(), 0), file->view);
  EXPECT_EQ(MappedFileAt(file.get(), 4096), file->view + 4096);
  EXPECT_EQ(*MappedFileAt(file.get(), 4096), m_content[4096]);
  file.reset();  // the owner's release closes the file too
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(MappedFileTest, ClosesOnceAndStaysClosed) {
  const size_t before = OpenDescriptors();
  // A bare record: this test owns it and must close it itself before FreeBlock.
  MappedFile* file = OpenMappedFile(m_wine, "C:\\Sim\\INDEX_FILE");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(OpenDescriptors(), before + 1);

  EXPECT_EQ(CloseMappedFile(file), 1);
  EXPECT_EQ(file->view, nullptr);
  EXPECT_EQ(file->fileHandle, -1);
  EXPECT_EQ(file->mappingHandle, -1);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(MappedFileSize(file), 0u);

  // A second close must return 1, leave every byte of the record unchanged and set no error, which
  // the snapshot and kUntouched check.
  MappedFile snapshot;
  std::memcpy(&snapshot, file, sizeof snapshot);
  SetLastError(kUntouched);
  EXPECT_EQ(CloseMappedFile(file), 1);
  EXPECT_EQ(std::memcmp(&snapshot, file, sizeof snapshot), 0);
  EXPECT_EQ(LastError(), kUntouched);

  // A closed record gives ERROR_FILE_NOT_FOUND, unlike a null record, which gives
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(MappedFileAt(file, 0), nullptr);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  // Closing frees only the view and handles; the record itself still has to be freed.
  EXPECT_NE(FreeBlock(file), 0);
}

TEST(MappedFile, MissingRecord) {
  SetLastError(kUntouched);
  EXPECT_EQ(CloseMappedFile(nullptr), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  SetLastError(kUntouched);
  EXPECT_EQ(MappedFileAt(nullptr, 0), nullptr);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MappedFileSize(nullptr), 0u);
  // Deleting a null record must neither crash nor matter.
  MappedFileDeleter()(nullptr);  // releasing no record is harmless
}

TEST(MappedFile, LongPathIsCutInTheRecordButOpenedWhole) {
  testing::TempDir dir;
  std::string folder = dir.path();
  for (char c : {'a', 'b', 'c', 'd'}) folder += "/" + std::string(70, c);
  const std::string path = folder + "/INDEX_FILE";
  // Four folders of 70 characters each push the path past kMaxPath, whatever the temp folder is.
  ASSERT_GT(path.size(), kMaxPath);
  formats::WriteFileBytes(path, Pattern(10));

  MappedFilePtr file(OpenMappedFile(WinePrefix(), path.c_str()));
  ASSERT_NE(file, nullptr);
  // The record holds exactly the first kMaxPath characters, with no room for a terminator, yet the
  // whole path was still opened.
  EXPECT_EQ(std::string(file->path, kMaxPath), path.substr(0, kMaxPath));
  EXPECT_EQ(std::vector<uint8_t>(file->view, file->view + 10), Pattern(10));
}

// A file from kOwnPagesFrom bytes on is read into pages of its own that
// start on a huge-page boundary; either way the bytes are the file's and the
// close gives them back.
TEST(MappedFile, LargeFilesAreReadIntoPagesOfTheirOwn) {
  testing::TempDir dir;
  const struct {
    uint64_t size;
    int how;
  } cases[] = {{kOwnPagesFrom - 1, kOwnedCopy}, {kOwnPagesFrom, kOwnedPages}, {3 * kOwnPagesFrom + 4097, kOwnedPages}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = dir / "INDEX_FILE";
    const std::vector<uint8_t> content = Pattern(size_t(c.size));
    formats::WriteFileBytes(path, content);
    MappedFile* file = OpenMappedFile(WinePrefix(), path.c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mappingHandle, c.how);
    if (c.how == kOwnedPages) {
      // The threshold also serves as the alignment checked for owned pages.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(file->view) % kOwnPagesFrom, 0u);
    }
    ASSERT_EQ(MappedFileSize(file), c.size);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), file->view));
    EXPECT_EQ(CloseMappedFile(file), 1);
    EXPECT_EQ(file->view, nullptr);
    EXPECT_EQ(file->mappingHandle, -1);
    // The record is bare, so after its close it is freed here.
    FreeBlock(file);
  }
}

TEST(MappedFile, BorrowedMemoryClosesLikeAFile) {
  std::vector<uint8_t> bytes = Pattern(64);
  const std::string name(300, 'n');
  // The view is the caller's buffer itself, not a copy, and the 300-character name is cut to
  // kMaxPath as a file path would be.
  MappedFile* file = MapMemory(bytes.data(), bytes.size(), name.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(MappedFileAt(file, 0), bytes.data());
  EXPECT_EQ(MappedFileSize(file), 64u);
  EXPECT_EQ(std::string(file->path, kMaxPath), name.substr(0, kMaxPath));

  EXPECT_EQ(CloseMappedFile(file), 1);
  EXPECT_EQ(file->view, nullptr);
  SetLastError(kUntouched);
  EXPECT_EQ(MappedFileAt(file, 0), nullptr);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(CloseMappedFile(file), 1);
  // Closing borrowed memory must leave the caller's bytes untouched.
  EXPECT_EQ(bytes, Pattern(64));  // the caller's memory is left alone
  FreeBlock(file);

  const struct {
    const char* name;
    const uint8_t* bytes;
    uint64_t size;
  } refused[] = {{"no_bytes", nullptr, 8}, {"empty", bytes.data(), 0}};
  for (const auto& c : refused) {
    SetLastError(kUntouched);
    EXPECT_EQ(MapMemory(c.bytes, c.size, "x"), nullptr) << c.name;
    EXPECT_EQ(LastError(), ERROR_FILE_INVALID) << c.name;
  }
}

TEST(MemoryHelpers, BlocksAndStrings) {
  auto* block = static_cast<uint8_t*>(AllocZeroed(64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 64), std::vector<uint8_t>(64, 0));
  // FreeBlock returns nonzero on success and returns 0 for a null block, as checked below.
  EXPECT_NE(FreeBlock(block), 0);

  const struct {
    const char* text;
    size_t length;
  } lengths[] = {{"", 0}, {"KSEA", 4}, {"Seattle-Tacoma Intl", 19}};
  for (const auto& c : lengths) {
    SetLastError(kUntouched);
    EXPECT_EQ(CheckedLength(c.text), c.length) << c.text;
    EXPECT_EQ(LastError(), kUntouched) << c.text;
    char* copy = DuplicateString(c.text);
    ASSERT_NE(copy, nullptr) << c.text;
    EXPECT_NE(copy, c.text);
    // Compares length + 1 bytes so that the copy's terminator is checked too.
    EXPECT_EQ(std::string(copy, c.length + 1), std::string(c.text, c.length + 1)) << c.text;
    EXPECT_NE(FreeBlock(copy), 0);
  }

  const struct {
    const char* name;
    std::function<bool()> fails;
  } missing[] = {
      {"CheckedLength", [] { return CheckedLength(nullptr) == 0; }},
      {"DuplicateString", [] { return DuplicateString(nullptr) == nullptr; }},
      {"FreeBlock", [] { return FreeBlock(nullptr) == 0; }},
  };
  // CheckedLength(nullptr) returns 0, the same as for empty text, so only the last error tells the
  // two cases apart.
  for (const auto& c : missing) {
    SetLastError(kUntouched);
    EXPECT_TRUE(c.fails()) << c.name;
    EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER) << c.name;
  }
}

TEST(MemoryHelpers, DuplicateOfEmptyTextIsOnlyTheTerminator) {
  char* copy = DuplicateString("");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0], '\0');
  FreeBlock(copy);
}

struct MessageCase {
  uint32_t code;
  const char* text;
};

TEST(ErrorMessages, SystemTexts) {
  // Each text ends in CRLF; a code with no known text gives an empty string.
  const MessageCase cases[] = {
      {2, "The system cannot find the file specified.\r\n"},
      {3, "The system cannot find the path specified.\r\n"},
      {5, "Access is denied.\r\n"},
      {13, "The data is invalid.\r\n"},
      {14, "Not enough memory resources are available to complete this operation.\r\n"},
      {32, "The process cannot access the file because it is being used by another process.\r\n"},
      {87, "The parameter is incorrect.\r\n"},
      {122, "The data area passed to a system call is too small.\r\n"},
      {1006, "The volume for a file has been externally altered so that the opened file is no longer valid.\r\n"},
      {0x3F0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemMessageText(c.code), c.text) << c.code;
}

TEST(ErrorMessages, MessageBoxTexts) {
  const struct {
    uint32_t code;
    const char* what;
    const char* text;
  } cases[] = {
      {ERROR_FILE_INVALID, "Cannot open INDEX_FILE.",
       "ERROR:3EE Cannot open INDEX_FILE.\r\n\r\n"
       "The volume for a file has been externally altered so that the opened file is no longer valid.\r\n"},
      {ERROR_FILE_NOT_FOUND, "Flight Simulator cannot be located.",
       "ERROR:2 Flight Simulator cannot be located.\r\n\r\nThe system cannot find the file specified.\r\n"},
      {ERROR_INSUFFICIENT_BUFFER, "Cannot read STR_INDEX.",
       "ERROR:7A Cannot read STR_INDEX.\r\n\r\nThe data area passed to a system call is too small.\r\n"},
      {ERROR_INVALID_PARAMETER, "Cannot open INDEX_FILE.",
       "ERROR:57 Cannot open INDEX_FILE.\r\n\r\nThe parameter is incorrect.\r\n"},
      {0x3F0, "Cannot open STR_INDEX.", "ERROR:3F0 Cannot open STR_INDEX.\r\n\r\n"},
  };
  // The format is "ERROR:" plus the code in uppercase hex with no leading zeros (122 is 7A), the
  // caption, a blank line, then the system text. When the system text is empty, as for 0x3F0, the
  // message ends after the blank line.
  for (const auto& c : cases) EXPECT_EQ(ErrorMessage(c.code, c.what), c.text) << c.code;
  EXPECT_EQ(ErrorLine(0xDEADBEEF, "Cannot open INDEX_FILE."), "ERROR:DEADBEEF Cannot open INDEX_FILE.");
  // A text from a file is never taken for a format.
  EXPECT_EQ(ErrorLine(5, "%s%n%X"), "ERROR:5 %s%n%X");
}

TEST(ErrorMessages, CodesFromTheHost) {
  const struct {
    int err;
    uint32_t code;
  } cases[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {ETXTBSY, ERROR_SHARING_VIOLATION},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {EIO, ERROR_GEN_FAILURE},
  };
  // Several errno values share one code; EACCES and EISDIR both give ERROR_ACCESS_DENIED, which
  // matches the folder case in the open table.
  for (const auto& c : cases) EXPECT_EQ(Win32ErrorFromErrno(c.err), c.code) << c.err;
}

}  // namespace
}  // namespace wexo
