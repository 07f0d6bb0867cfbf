#include "sim/scenery_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "format_writer/byte_buffer.h"
#include "format_writer/scenery_writer.h"
#include "platform/last_error.h"
#include "platform/mapped_file.h"

namespace wexo {
namespace {

using formats::CatalogueEntry;
using formats::CatalogueFileBytes;
using testing::EmptyTestCatalogue;
using testing::FoundName;
using testing::NumberedEntry;
using testing::TestCatalogue;

// A fresh, empty catalogue of `kind`, as a library load prepares it.
void PrepareCatalogue(int kind) {
  EmptyTestCatalogue();
  SetCatalogueKind(TestCatalogue(), kind);
  ASSERT_EQ(AllocateCatalogueSlots(TestCatalogue()), 1);
}

// Parses a copy of exactly `bytes.size()` bytes, so a read past the end of
// the file is a read past the end of a heap block the sanitizers watch.
int ParseExact(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return ParseCatalogue(TestCatalogue(), copy.get(), bytes.size());
}

const char* Find(const CatalogueEntry& e) { return FindSceneryFileName(TestCatalogue(), e.guid); }

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}

class SceneryCatalogueTest : public ::testing::Test {
 protected:
  void TearDown() override { EmptyTestCatalogue(); }
};

// The layout of each kind, stated once more from the file format.
struct KindLayout {
  int kind;
  const char* fileName;
  uint32_t tableAt;
  uint32_t guidAt;
  uint32_t nameAt;
};
constexpr KindLayout kKinds[] = {
    {9, "Scenery\\FILELIST.DAT", 68, 48, 72},
    {22, "SCENERY.DAT", 72, 52, 76},
    {27, "SCENERY.DAT", 88, 72, 96},
};

TEST_F(SceneryCatalogueTest, WriterAndReaderAgreeOnTheLayoutOfEachKind) {
  for (const KindLayout& k : kKinds) {
    SCOPED_TRACE(k.kind);
    const CatalogueLayout* layout = CatalogueLayoutOf(k.kind);
    ASSERT_NE(layout, nullptr);
    EXPECT_STREQ(layout->fileName, k.fileName);
    EXPECT_EQ(layout->tableOffset, k.tableAt);
    EXPECT_EQ(layout->guidOffset, k.guidAt);
    EXPECT_EQ(layout->nameOffset, k.nameAt);

    const CatalogueEntry a = NumberedEntry(1, "Scenery\\World\\scenery\\AP000"), b = NumberedEntry(2, "b");
    const std::vector<uint8_t> f = CatalogueFileBytes(k.kind, {a, b}, 0x2000);
    EXPECT_EQ(ReadU32(&f[4]), uint32_t(k.kind));
    EXPECT_EQ(ReadU32(&f[32]), 2u);
    EXPECT_EQ(ReadU32(&f[36]), k.kind == 9 ? 0u : 0x2000u);
    const uint32_t first = ReadU32(&f[k.tableAt]);
    const uint32_t second = ReadU32(&f[k.tableAt + 4]);
    EXPECT_EQ(first, k.tableAt + 8);
    EXPECT_EQ(ReadU32(&f[first]), k.nameAt + a.name.size() + 1);
    EXPECT_EQ(second, first + ReadU32(&f[first]));
    for (int w = 0; w < 4; ++w) EXPECT_EQ(ReadU32(&f[first + k.guidAt + 4 * w]), a.guid[w]);
    EXPECT_STREQ(reinterpret_cast<const char*>(&f[first + k.nameAt]), a.name.c_str());
    EXPECT_EQ(f.size(), second + k.nameAt + 2);

    PrepareCatalogue(k.kind);
    EXPECT_EQ(ParseExact(f), 1);
    EXPECT_EQ(CatalogueCount(TestCatalogue()), 2u);
    EXPECT_EQ(FoundName(a), a.name);
    EXPECT_EQ(FoundName(b), "b");
    // Each record is copied with exactly its own size.
    EXPECT_EQ(TestCatalogue().records[0].size, k.nameAt + a.name.size() + 1);
  }
  EXPECT_EQ(CatalogueLayoutOf(5), nullptr);
  EXPECT_THROW(CatalogueFileBytes(5, {}), std::invalid_argument);
}

TEST_F(SceneryCatalogueTest, LookupMatchesAllFourWordsInCatalogueOrder) {
  const CatalogueEntry a = NumberedEntry(1, "first"), b = NumberedEntry(2, "second");
  CatalogueEntry twin = a;
  twin.name = "twin";
  PrepareCatalogue(22);
  ASSERT_EQ(ParseExact(CatalogueFileBytes(22, {a, b, twin})), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 3u);
  EXPECT_EQ(FoundName(a), "first");  // the earlier of two equal GUIDs
  EXPECT_EQ(FoundName(b), "second");

  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    CatalogueEntry other = a;
    other.guid[w] ^= 1;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Find(other), nullptr);
    EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  }
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(FindSceneryFileName(TestCatalogue(), nullptr), nullptr);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SceneryCatalogueTest, EmptyCatalogueFindsNothing) {
  const CatalogueEntry a = NumberedEntry(1, "a");
  ResetCatalogue(TestCatalogue());  // no slot array at all
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Find(a), nullptr);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  PrepareCatalogue(27);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Find(a), nullptr);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SceneryCatalogueTest, ResetAndFreeLeaveAnEmptyCatalogue) {
  PrepareCatalogue(9);
  ASSERT_EQ(ParseExact(CatalogueFileBytes(9, {NumberedEntry(1, "a")})), 1);
  ASSERT_EQ(CatalogueCount(TestCatalogue()), 1u);
  EXPECT_EQ(FreeCatalogue(TestCatalogue()), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 0u);
  EXPECT_EQ(TestCatalogue().records, nullptr);
  EXPECT_EQ(TestCatalogue().kind, 9);
  EXPECT_EQ(ResetCatalogue(TestCatalogue()), 1);
  EXPECT_EQ(TestCatalogue().capacity, 1000u);
  EXPECT_EQ(TestCatalogue().kind, 22);
  // Without a slot array nothing can be added.
  const std::vector<uint8_t> f = CatalogueFileBytes(22, {NumberedEntry(1, "a")});
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(AddCatalogueRecord(TestCatalogue(), &f[ReadU32(&f[72])], f.size() - ReadU32(&f[72]), 22), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 0u);
}

TEST_F(SceneryCatalogueTest, RecordWithAllZeroGuidIsSkipped) {
  CatalogueEntry none;
  none.name = "nothing";
  const CatalogueEntry a = NumberedEntry(1, "a");
  const std::vector<uint8_t> f = CatalogueFileBytes(22, {none, a});
  PrepareCatalogue(22);
  const uint32_t at = ReadU32(&f[72]);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(AddCatalogueRecord(TestCatalogue(), &f[at], f.size() - at, 22), 0);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ParseExact(f), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 1u);
  EXPECT_EQ(FoundName(a), "a");
  EXPECT_EQ(Find(none), nullptr);
}

TEST_F(SceneryCatalogueTest, FlagsWithoutBit2000StillRead) {
  for (const int kind : {22, 27}) {
    for (const uint32_t flags : {0x2000u, 0u, 0xFFFFDFFFu}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " flags " << flags);
      const CatalogueEntry a = NumberedEntry(1, "a"), b = NumberedEntry(2, "b");
      PrepareCatalogue(kind);
      SetLastError(ERROR_SUCCESS);
      EXPECT_EQ(ParseExact(CatalogueFileBytes(kind, {a, b}, flags)), 1);
      EXPECT_EQ(LastError(), flags & 0x2000 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
      EXPECT_EQ(CatalogueCount(TestCatalogue()), 2u);
      EXPECT_EQ(FoundName(b), "b");
    }
  }
}

TEST_F(SceneryCatalogueTest, RecordsAreReadByTheCatalogueKindNotTheFileKind) {
  // A kind 27 file walked under a kind 22 catalogue: its records go in by
  // the kind 27 layout, and the lookup reads them at the kind 22 offsets:
  // GUID at 52 (zeros in a kind 27 record) and name at 76 (inside the kind 27
  // GUID: its second word, up to the zero third word).
  CatalogueEntry a{{0x11111111u, 0x41424344u, 0u, 0x22222222u}, "Scenery\\World\\scenery\\A"};
  PrepareCatalogue(22);
  ASSERT_EQ(ParseExact(CatalogueFileBytes(27, {a})), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 1u);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Find(a), nullptr);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  const uint32_t zero[4] = {0, 0, 0, 0};
  ASSERT_NE(FindSceneryFileName(TestCatalogue(), zero), nullptr);
  EXPECT_STREQ(FindSceneryFileName(TestCatalogue(), zero), "DCBA");

  // A kind 9 record is too short for the kind 27 offsets: it matches nothing,
  // even the GUID its bytes would hold at them.
  PrepareCatalogue(27);
  ASSERT_EQ(ParseExact(CatalogueFileBytes(9, {NumberedEntry(1, "a")})), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 1u);
  EXPECT_EQ(FindSceneryFileName(TestCatalogue(), zero), nullptr);
  EXPECT_EQ(Find(NumberedEntry(1, "a")), nullptr);

  // A kind 9 record that carries 30 more bytes after its name is long enough
  // for the kind 27 offsets; unless a zero ends those bytes, it has no
  // terminated name at 96 and matches nothing.
  for (const bool terminated : {false, true}) {
    SCOPED_TRACE(terminated);
    std::vector<uint8_t> f = CatalogueFileBytes(9, {NumberedEntry(4, "ab")});
    const uint32_t at = ReadU32(&f[68]);
    f.insert(f.end(), 30, uint8_t('n'));
    if (terminated) f.back() = 0;
    PutU32(f, at, ReadU32(&f[at]) + 30);
    const uint32_t seen[4] = {ReadU32(&f[at + 72]), ReadU32(&f[at + 76]), ReadU32(&f[at + 80]), ReadU32(&f[at + 84])};
    PrepareCatalogue(27);
    ASSERT_EQ(ParseExact(f), 1);
    ASSERT_EQ(CatalogueCount(TestCatalogue()), 1u);
    const char* name = FindSceneryFileName(TestCatalogue(), seen);
    if (terminated) {
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(std::string(name), std::string(8, 'n'));
    } else {
      EXPECT_EQ(name, nullptr);
    }
  }
}

TEST_F(SceneryCatalogueTest, ThousandFirstRecordIsRefused) {
  std::vector<CatalogueEntry> entries;
  for (uint32_t i = 0; i < 1001; ++i) entries.push_back(NumberedEntry(i, "f" + std::to_string(i)));
  PrepareCatalogue(22);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ParseExact(CatalogueFileBytes(22, entries)), 1);
  EXPECT_EQ(LastError(), ERROR_OUTOFMEMORY);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 1000u);
  EXPECT_EQ(FoundName(entries[0]), "f0");
  EXPECT_EQ(FoundName(entries[999]), "f999");
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(Find(entries[1000]), nullptr);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);

  // Full comes first: even a record that would be refused for its GUID
  // is refused for the full catalogue.
  const std::vector<uint8_t> more = CatalogueFileBytes(22, {CatalogueEntry{}, NumberedEntry(5000, "x")});
  for (const int i : {0, 1}) {
    const uint32_t at = ReadU32(&more[72 + 4 * i]);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(AddCatalogueRecord(TestCatalogue(), &more[at], more.size() - at, 22), 0);
    EXPECT_EQ(LastError(), ERROR_OUTOFMEMORY);
  }
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 1000u);
}

// One damaged file: a change to a valid three-record kind 22 file, the
// result of the walk and which of the three records it keeps.
struct Mutation {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> apply;
  int result;
  uint32_t error;  // the last error after the walk, when it is part of the case
  std::vector<bool> kept;
};

TEST_F(SceneryCatalogueTest, DamagedFilesNeverReadOutsideTheFile) {
  const std::vector<CatalogueEntry> entries = {NumberedEntry(1, "A"), NumberedEntry(2, "B"), NumberedEntry(3, "C")};
  const std::vector<uint8_t> valid = CatalogueFileBytes(22, entries);
  // Kind 22: table at 72, records of 78 bytes at 84, 162 and 240; 318 bytes.
  ASSERT_EQ(valid.size(), 318u);
  const uint32_t rec[3] = {ReadU32(&valid[72]), ReadU32(&valid[76]), ReadU32(&valid[80])};
  const uint32_t size = uint32_t(valid.size());
  auto setU32 = [](size_t at, uint32_t v) { return [=](std::vector<uint8_t>& b) { PutU32(b, at, v); }; };
  auto cutTo = [](size_t n) { return [=](std::vector<uint8_t>& b) { b.resize(n); }; };

  const std::vector<Mutation> cases = {
      {"intact", [](std::vector<uint8_t>&) {}, 1, ERROR_SUCCESS, {true, true, true}},
      {"count past the end", setU32(32, 0xFFFFFFFF), 1, ERROR_INVALID_DATA, {true, true, true}},
      {"count one past the table", setU32(32, 4), 1, ERROR_INVALID_DATA, {true, true, true}},
      {"count zero", setU32(32, 0), 1, ERROR_SUCCESS, {false, false, false}},
      {"record offset at the end", setU32(76, size), 1, ERROR_INVALID_DATA, {true, false, true}},
      {"record offset past the end", setU32(76, 0xFFFFFFF0), 1, ERROR_INVALID_DATA, {true, false, true}},
      {"record offset at the last byte", setU32(80, size - 1), 1, ERROR_INVALID_DATA, {true, true, false}},
      {"record offset into the header", setU32(72, 0), 1, ERROR_INVALID_DATA, {false, true, true}},
      {"record size one past the end", setU32(rec[2], 79), 1, ERROR_INVALID_DATA, {true, true, false}},
      {"record size far past the end", setU32(rec[1], 0xFFFFFFFF), 1, ERROR_INVALID_DATA, {true, false, true}},
      {"record size zero", setU32(rec[0], 0), 1, ERROR_INVALID_DATA, {false, true, true}},
      {"record size only up to the name offset", setU32(rec[1], 76), 1, ERROR_INVALID_DATA, {true, false, true}},
      {"record size cuts the name's terminator", setU32(rec[1], 77), 1, ERROR_INVALID_DATA, {true, false, true}},
      {"unterminated name at the end of the file",
       [](std::vector<uint8_t>& b) { b.back() = 'X'; },
       1,
       ERROR_INVALID_DATA,
       {true, true, false}},
      {"kind 5", setU32(4, 5), 0, ERROR_INVALID_PARAMETER, {false, false, false}},
      {"kind 0", setU32(4, 0), 0, ERROR_INVALID_PARAMETER, {false, false, false}},
      // Walked by the kind 9 layout: the first table entry (header zeros) is
      // refused, the two entries after it are records 0 and 1, whose empty
      // kind 9 names and GUIDs at 48 fit; the lookup reads them as kind 22.
      {"file kind 9 over kind 22 bytes", setU32(4, 9), 1, ERROR_INVALID_DATA, {true, true, false}},
      {"table cut short", cutTo(80), 1, ERROR_INVALID_DATA, {false, false, false}},
      {"header without a count", cutTo(34), 1, ERROR_INVALID_DATA, {false, false, false}},
      {"header without flags",
       [](std::vector<uint8_t>& b) {
         PutU32(b, 32, 0);
         b.resize(36);
       },
       1,
       ERROR_SUCCESS,
       {false, false, false}},
      {"header without a kind", cutTo(7), 0, ERROR_INVALID_PARAMETER, {false, false, false}},
      {"empty", cutTo(0), 0, ERROR_INVALID_PARAMETER, {false, false, false}},
  };
  for (const Mutation& m : cases) {
    SCOPED_TRACE(m.name);
    std::vector<uint8_t> bytes = valid;
    m.apply(bytes);
    PrepareCatalogue(22);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(ParseExact(bytes), m.result);
    EXPECT_EQ(LastError(), m.error);
    uint32_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(Find(entries[i]) != nullptr, m.kept[i]) << "record " << i;
      kept += m.kept[i];
    }
    EXPECT_EQ(CatalogueCount(TestCatalogue()), kept);
  }
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ParseCatalogue(TestCatalogue(), nullptr, 100), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
}

class CatalogueFileTest : public SceneryCatalogueTest {
 protected:
  testing::TempDir m_dir;
};

TEST_F(CatalogueFileTest, ReadsFilesAndRefusesWhatItCannotMap) {
  const CatalogueEntry a = NumberedEntry(1, "a");
  formats::WriteFileBytes(m_dir / "good.dat", CatalogueFileBytes(22, {a}));
  std::vector<uint8_t> kind5 = CatalogueFileBytes(22, {a});
  PutU32(kind5, 4, 5);
  formats::WriteFileBytes(m_dir / "kind5.dat", kind5);
  formats::WriteFileBytes(m_dir / "empty.dat", {});
  struct Case {
    const char* name;
    std::string path;
    int result;
    uint32_t error;
    uint32_t count;
  };
  const std::vector<Case> cases = {
      {"valid file", m_dir / "good.dat", 1, ERROR_SUCCESS, 1},
      {"missing file", m_dir / "missing.dat", 0, ERROR_FILE_NOT_FOUND, 0},
      {"empty file", m_dir / "empty.dat", 0, ERROR_FILE_INVALID, 0},
      {"unknown kind", m_dir / "kind5.dat", 0, ERROR_INVALID_PARAMETER, 0},
      {"a folder", m_dir.path(), 0, ERROR_ACCESS_DENIED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepareCatalogue(22);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(ReadCatalogueFile(TestCatalogue(), WinePrefix(), c.path.c_str()), c.result);
    EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(CatalogueCount(TestCatalogue()), c.count);
  }
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ReadCatalogueFile(TestCatalogue(), WinePrefix(), nullptr), 0);
  EXPECT_EQ(LastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(CatalogueFileTest, AreaCatalogueIsLookedForByTheCatalogueKind) {
  // Each kind's catalogue sits in its own area; only the one the kind names is read.
  const CatalogueEntry e9 = NumberedEntry(9, "nine"), e22 = NumberedEntry(22, "twenty-two");
  formats::WriteFileBytes(m_dir / "sim/Area/scenery/filelist.dat", CatalogueFileBytes(9, {e9}));
  formats::WriteFileBytes(m_dir / "sim/Area/scenery.dat", CatalogueFileBytes(22, {e22}));
  const std::string sim = m_dir / "sim";
  struct Case {
    int kind;
    std::string simFolder;
    const char* found;
  };
  const std::vector<Case> cases = {
      {9, sim, "nine"},
      {22, sim, "twenty-two"},
      {27, sim, "twenty-two"},  // a kind 22 file under a kind 27 catalogue is still walked
      {9, sim + "\\", "nine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PrepareCatalogue(c.kind);
    EXPECT_EQ(ReadAreaCatalogue(TestCatalogue(), WinePrefix(), c.simFolder.c_str(), "AREA\\"), 1);
    EXPECT_EQ(CatalogueCount(TestCatalogue()), 1u);
  }
  PrepareCatalogue(22);
  ASSERT_EQ(ReadAreaCatalogue(TestCatalogue(), WinePrefix(), sim.c_str(), "Area\\"), 1);
  EXPECT_EQ(FoundName(e22), "twenty-two");
  PrepareCatalogue(9);
  ASSERT_EQ(ReadAreaCatalogue(TestCatalogue(), WinePrefix(), sim.c_str(), "Area\\"), 1);
  EXPECT_EQ(FoundName(e9), "nine");

  struct Refusal {
    const char* name;
    int kind;
    const char* simFolder;
    const char* areaFolder;
    uint32_t error;
  };
  const std::vector<Refusal> refusals = {
      {"no simulator folder", 22, nullptr, "Area\\", ERROR_INVALID_PARAMETER},
      {"no area folder", 22, sim.c_str(), nullptr, ERROR_INVALID_PARAMETER},
      {"unknown catalogue kind", 5, sim.c_str(), "Area\\", ERROR_INVALID_PARAMETER},
      {"missing catalogue", 22, sim.c_str(), "Missing\\", ERROR_PATH_NOT_FOUND},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    PrepareCatalogue(22);
    SetCatalogueKind(TestCatalogue(), r.kind);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(ReadAreaCatalogue(TestCatalogue(), WinePrefix(), r.simFolder, r.areaFolder), 0);
    EXPECT_EQ(LastError(), r.error);
    EXPECT_EQ(CatalogueCount(TestCatalogue()), 0u);
  }
}

TEST_F(CatalogueFileTest, PathOverTheLimitIsRefusedNotCut) {
  // An area folder whose catalogue path is exactly 259 characters is read;
  // one character more and the path is refused rather than cut, since the cut
  // path would name another file (here "SCENERY.DA", which exists).
  const std::string sim = m_dir / "s";
  const std::string tail = "\\SCENERY.DAT";
  const size_t room = 259 - sim.size() - 1 - tail.size();  // for the area folder name
  const std::string area(room, 'a');
  formats::WriteFileBytes(sim + "/" + area + "/SCENERY.DAT", CatalogueFileBytes(22, {NumberedEntry(1, "a")}));
  formats::WriteFileBytes(sim + "/" + area + "/SCENERY.DA", CatalogueFileBytes(22, {NumberedEntry(2, "b")}));

  PrepareCatalogue(22);
  const std::string exact = area + "\\";
  ASSERT_EQ((sim + "\\" + exact + "SCENERY.DAT").size(), 259u);
  EXPECT_EQ(ReadAreaCatalogue(TestCatalogue(), WinePrefix(), sim.c_str(), exact.c_str()), 1);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 1u);

  // One more character in the simulator folder's spelling (a doubled
  // backslash names the same folder) makes it 260.
  PrepareCatalogue(22);
  const std::string doubled = sim + "\\\\";
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ReadAreaCatalogue(TestCatalogue(), WinePrefix(), doubled.c_str(), exact.c_str()), 0);
  EXPECT_EQ(LastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(CatalogueCount(TestCatalogue()), 0u);
}

}  // namespace
}  // namespace wexo

namespace wexo {
namespace {

// Budgets: what one catalogue file may cost, however its table and records
// are laid out. Each case is a kind 22 file of 1000 entries whose first
// record has a name of `firstName` characters (and, with `firstSize`, a size
// word that reaches over the records after it); with `repeatFirst`, the other
// 999 table entries all point at that first record.
TEST_F(SceneryCatalogueTest, BudgetsBoundWhatAFileCosts) {
  const struct {
    const char* name;
    size_t firstName;
    uint32_t firstSize;  // 0: as written
    bool repeatFirst;
    bool firstKept;
    uint32_t error;  // after the walk
  } cases[] = {
      {"one 4 MiB record listed 1000 times", size_t(4) << 20, 0, true, false, ERROR_INVALID_DATA},
      {"one 3 KiB record listed 1000 times", 8, 3000, true, true, ERROR_INVALID_DATA},
      {"name of 259 characters", 259, 0, false, true, ERROR_SUCCESS},
      {"name without its terminator in 260 bytes", 260, 0, false, false, ERROR_INVALID_DATA},
      {"record of 4 KiB", 8, 4096, false, true, ERROR_SUCCESS},
      {"record just over 4 KiB", 8, 4097, false, false, ERROR_INVALID_DATA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CatalogueEntry> entries;
    entries.push_back(NumberedEntry(0, std::string(c.firstName, 'n')));
    for (uint32_t i = 1; i < 1000; ++i) entries.push_back(NumberedEntry(i, "f" + std::to_string(i)));
    std::vector<uint8_t> bytes = CatalogueFileBytes(22, entries);
    if (c.firstSize) PutU32(bytes, ReadU32(&bytes[72]), c.firstSize);
    if (c.repeatFirst)
      for (size_t i = 1; i < 1000; ++i) PutU32(bytes, 72 + 4 * i, ReadU32(&bytes[72]));
    PrepareCatalogue(22);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(ParseExact(bytes), 1);
    EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(Find(entries[0]) != nullptr, c.firstKept);
    // Whatever the table says, the records copied add up to at most twice
    // the file, and no record is over the cap.
    uint64_t copied = 0;
    for (uint32_t i = 0; i < CatalogueCount(TestCatalogue()); ++i) {
      copied += TestCatalogue().records[i].size;
      EXPECT_LE(TestCatalogue().records[i].size, kMaxCatalogueRecordBytes);
    }
    EXPECT_LE(copied, 2 * bytes.size());
    if (!c.repeatFirst) {
      EXPECT_EQ(CatalogueCount(TestCatalogue()), c.firstKept ? 1000u : 999u);
    }
  }
}

}  // namespace
}  // namespace wexo
