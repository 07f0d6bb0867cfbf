// Files and folders put in place whole: the new one written beside the old
// under a temporary name, renamed over it when complete, and the temporaries
// of writers that stopped swept away while a running writer's are kept.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/test_support.h"

namespace wexo {
namespace {

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Writes `text` into the replacement: the file itself, or a file "mark" in
// the folder.
void WriteInto(const Replacement& r, Replacement::Kind kind, const std::string& text) {
  const int fd = kind == Replacement::kFile
                     ? ::dup(r.fd())
                     : ::openat(r.fd(), "mark", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
  ::close(fd);
}

struct PlaceCase {
  const char* what;
  Replacement::Kind kind;
  bool oldThere;
};

TEST(Replacement, TheNewOneTakesThePlaceWholeAndNothingElseIsLeft) {
  const PlaceCase kCases[] = {
      {"a file over an existing one", Replacement::kFile, true},
      {"a file where there is none", Replacement::kFile, false},
      {"a folder over an existing one", Replacement::kFolder, true},
      {"a folder where there is none", Replacement::kFolder, false},
  };
  for (const PlaceCase& c : kCases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const bool folder = c.kind == Replacement::kFolder;
    const std::string target = dir / "target";
    if (c.oldThere && folder) {
      std::filesystem::create_directories(target + "/old/deeper");
      WriteText(target + "/old/deeper/file", "old");
      WriteText(target + "/mark", "old");
    } else if (c.oldThere) {
      WriteText(target, "old");
    }
    const UniqueFd fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    Replacement r;
    ASSERT_TRUE(r.Begin(fd.get(), "target", c.kind));
    EXPECT_EQ(r.temporaryName().rfind("target.", 0), 0u);
    EXPECT_EQ(r.temporaryName().size(), std::string("target.").size() + 6);
    WriteInto(r, c.kind, "new");
    // Until it is put in place, the old one is untouched.
    EXPECT_EQ(ReadText(folder ? target + "/mark" : target), c.oldThere ? "old" : "");
    EXPECT_EQ(std::filesystem::exists(target), c.oldThere);
    ASSERT_TRUE(r.Commit());
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"target"});
    if (folder) {
      EXPECT_EQ(NamesIn(target), std::vector<std::string>{"mark"});
      EXPECT_EQ(ReadText(target + "/mark"), "new");
    } else {
      EXPECT_EQ(ReadText(target), "new");
    }
  }
}

TEST(Replacement, AnUnfinishedOneLeavesTheOldInPlaceAndNoTemporary) {
  for (Replacement::Kind kind : {Replacement::kFile, Replacement::kFolder}) {
    testing::TempDir dir;
    WriteText(dir / "target", "old");
    const UniqueFd fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    {
      Replacement r;
      ASSERT_TRUE(r.Begin(fd.get(), "target", kind));
      WriteInto(r, kind, "new");
      EXPECT_EQ(NamesIn(dir.path()).size(), 2u);
    }
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"target"});
    EXPECT_EQ(ReadText(dir / "target"), "old");
  }
  // A stop of the writer removes its file, as the handler of the signal does.
  testing::TempDir dir;
  const UniqueFd fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  Replacement r;
  ASSERT_TRUE(r.Begin(fd.get(), "target", Replacement::kFile, true));
  RemoveReplacementOnStop();
  EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{});
}

struct SweepCase {
  const char* name;
  bool folder;
  bool kept;
};

TEST(Replacement, SweepRemovesTheTemporariesOfStoppedWritersOnly) {
  testing::TempDir dir;
  const UniqueFd fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  const SweepCase kCases[] = {
      // Left by writers that stopped, however young: nobody holds their lock.
      {"search-1.cache.Ab12Cd", false, false},
      {"search-2.cache.xyzXYZ", true, false},
      // What is not a temporary of such a name stays.
      {"search-1.cache", false, true},
      {"search-3.cache.partial", false, true},
      {"notes.txt.Ab12Cd", false, true},
      {"search-4.cache.Ab12C", true, true},
  };
  for (const SweepCase& c : kCases) {
    if (c.folder) {
      std::filesystem::create_directories(dir / c.name + "/inner");
      WriteText(dir / c.name + "/inner/file", "x");
    } else {
      WriteText(dir / c.name, "x");
    }
  }
  // Running writers: one file, one folder, begun and not yet put in place.
  Replacement file, folder;
  ASSERT_TRUE(file.Begin(fd.get(), "search-5.cache", Replacement::kFile));
  ASSERT_TRUE(folder.Begin(fd.get(), "search-6.cache", Replacement::kFolder));
  WriteInto(folder, Replacement::kFolder, "busy");

  SweepAbandonedReplacements(fd.get(), ".cache");

  std::vector<std::string> expected = {file.temporaryName(), folder.temporaryName()};
  for (const SweepCase& c : kCases)
    if (c.kept) expected.push_back(c.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(dir.path()), expected);
  EXPECT_EQ(ReadText(dir / folder.temporaryName() + "/mark"), "busy");

  // Once its writer has stopped, a temporary goes with the next sweep.
  ASSERT_TRUE(file.Commit());
  folder.Abandon();
  std::filesystem::create_directories(dir / "search-7.cache.QQQQQQ");
  SweepAbandonedReplacements(fd.get(), ".cache");
  expected.clear();
  for (const SweepCase& c : kCases)
    if (c.kept) expected.push_back(c.name);
  expected.push_back("search-5.cache");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(dir.path()), expected);
}

}  // namespace
}  // namespace wexo
