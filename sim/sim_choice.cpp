/*
 * Builds the host paths of the per-user settings file, the search cache and the files beside it,
 * and the sample folder, each under one of the user's folders and empty when that folder is
 * unknown. It also reads the stored row and prefix from the settings file and picks the row to
 * start on. DetectStartSim fills the table through DetectSupportedSims, then hands it to
 * DecideStartSim. DecideStartSim asks ChooseStartSim for a row and, when there is none, picks the
 * error code from CountFoundSims and the registry failure.
 */
#include "sim/sim_choice.h"

#include <sys/stat.h>
#include <xxhash.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/host_path.h"
#include "platform/last_error.h"
#include "platform/open_file.h"
#include "platform/private_profile.h"
#include "platform/user_folders.h"

namespace wexo {

std::string UserSettingsPath() {
  const std::string config = UserFolder(UserFolderKind::Config);
  if (config.empty()) return {};
  return config + "/" + kSettingsOrganization + "/" + kSettingsApplication + ".conf";
}

std::string SearchCachePath(const WinePrefix& prefix, const std::string& simFolder) {
  const std::string cache = UserFolder(UserFolderKind::Cache);
  if (cache.empty()) return {};
  // The same folder name in two Wine prefixes is two simulators.
  const std::string where = prefix.Root() + '\n' + simFolder;
  // "search-" (7) plus 16 hex digits plus ".cache" (6) plus the terminator is 30 bytes, well
  // inside 40.
  char name[40];
  std::snprintf(name, sizeof name, "search-%016llx.cache",
                static_cast<unsigned long long>(XXH3_64bits(where.data(), where.size())));
  return cache + "/" + kSettingsOrganization + "/" + kSettingsApplication + "/" + name;
}

namespace {
// "search-<digits>.cache" as "search-<digits>-<what>.cache".
std::string BesideSearchCache(const std::string& cachePath, const char* what) {
  if (cachePath.empty()) return {};  // no cache folder: nothing is kept
  // For example ".../search-0123456789abcdef.cache" with "facts" becomes
  // ".../search-0123456789abcdef-facts.cache"; a path without ".cache" is kept whole and gets the
  // suffix appended.
  const size_t dot = cachePath.rfind(".cache");
  return cachePath.substr(0, dot) + "-" + what + ".cache";
}
}  // namespace

std::string FactsCachePath(const std::string& cachePath) { return BesideSearchCache(cachePath, "facts"); }
std::string OrderCachePath(const std::string& cachePath) { return BesideSearchCache(cachePath, "order"); }

std::string SampleSimulatorFolder() {
  const std::string data = UserFolder(UserFolderKind::Data);
  if (data.empty()) return {};
  return data + "/" + kSettingsOrganization + "/" + kSettingsApplication + "/sample";
}

bool SettingsFileUsable(const std::string& settingsPath) {
  if (settingsPath.empty()) return false;
  struct stat st;
  // A missing file is usable because it can be created on the first store; any other stat failure
  // makes it unusable.
  if (::stat(settingsPath.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

int ParseDefaultSim(std::string_view stored) {
  int value = 0;
  const auto r = std::from_chars(stored.data(), stored.data() + stored.size(), value);
  // from_chars takes no '+' and no blanks, and the whole text must be used: "5" gives 5 and "-1"
  // gives -1, but "5x", "+5" or "" give kDefaultSimRow.
  if (stored.empty() || r.ec != std::errc() || r.ptr != stored.data() + stored.size()) return kDefaultSimRow;
  return value;
}

int ReadDefaultSim(const std::string& settingsPath) {
  return ParseDefaultSim(PrivateProfile::LoadHostFile(settingsPath).GetString(kSettingsSection, kDefaultSimKey, ""));
}

int ReadDefaultSim() { return ReadDefaultSim(UserSettingsPath()); }

std::string ReadDefaultPrefix(const std::string& settingsPath) {
  return PrivateProfile::LoadHostFile(settingsPath).GetString(kSettingsSection, kDefaultPrefixKey, "");
}

int ChooseStartSim(const SimInstall* table, int storedRow) {
  // This is checked before the stored row, so a stored Flight Simulator 2004 row with only that
  // simulator found still gives -1.
  if (!SimPath(table, kSimFs2002) && !SimPath(table, kSimCfs2)) return -1;
  if (SimPath(table, storedRow)) return storedRow;
  return SimPath(table, kSimFs2002) ? kSimFs2002 : kSimCfs2;
}

StartDecision DecideStartSim(const SimInstall* table, int storedRow, const FileFailure& registryFailure) {
  StartDecision start;
  start.row = ChooseStartSim(table, storedRow);
  if (start.row >= 0) return start;
  // The registry file's code is shown only when no row at all has a folder and the file was there
  // but unreadable; Flight Simulator 2004 found alone gives ERROR_FILE_NOT_FOUND.
  start.code = CountFoundSims(table) == 0 && RegistryFileUnreadable(registryFailure) ? registryFailure.code
                                                                                     : ERROR_FILE_NOT_FOUND;
  return start;
}

StartDecision DetectStartSim(SimInstall* table, const WinePrefix& prefix, int storedRow, FileFailure* registryFailure) {
  FileFailure registry;
  DetectSupportedSims(table, prefix, &registry);
  const StartDecision start = DecideStartSim(table, storedRow, registry);
  // Moved out only after DecideStartSim has read it.
  if (registryFailure) *registryFailure = std::move(registry);
  return start;
}

}  // namespace wexo
