#pragma once
// Fixtures of the window tests: Wine prefixes holding simulators with their
// airport directories and scenery libraries, and a private settings store.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "format_writer/index_writer.h"

class CAirportSearchDlg;
class QWidget;

namespace wexo::uitest {

// The airports of the main fixture, in table order: twelve airports in five
// countries of three regions, among them 'SAN DIEGO', 'Santa Maria' and
// 'Lake San Marcos', and "Köln Bonn" written in Windows-1252.
void WriteWorld(formats::IndexWriter& w);
inline constexpr int kWorldAirports = 12;

// A second, smaller world: two airports of Sydney.
void WritePacific(formats::IndexWriter& w);

// One simulator of a prefix.
struct SimSpec {
  int row = 5;                        // 4: Combat Flight Simulator 2, 5: 2002, 6: 2004
  std::string folder = "C:\\FS2002";  // its folder as the registry names it
  std::function<void(formats::IndexWriter&)> world = WriteWorld;
  bool writeIndexFile = true;
  bool writeStrIndex = true;
  bool writeScenery = true;  // Scenery.cfg with one area and its catalogue
};

// The simulators of the tests: Flight Simulator 2002 in "C:\FS2002" over
// the main world; Combat Flight Simulator 2 in "C:\Program Files\CFS2\"
// over the Pacific world; Flight Simulator 2004 in "C:\FS9".
SimSpec Fs2002();
SimSpec Cfs2();
SimSpec Fs2004();

// A Wine prefix in a temporary folder, pointed at by $WINEPREFIX while the
// object lives.
class SimPrefix {
 public:
  explicit SimPrefix(const std::vector<SimSpec>& sims);
  // A prefix written at `folder` (made with its parents; in a scratch home,
  // where discovery finds it), not named by $WINEPREFIX.
  SimPrefix(const std::vector<SimSpec>& sims, const std::string& folder);
  ~SimPrefix();
  const std::string& path() const { return m_path; }
  // The host folder of a Windows folder under drive C:.
  std::string HostFolder(const std::string& windowsFolder) const;

 private:
  void Write(const std::vector<SimSpec>& sims);
  testing::TempDir m_dir;
  std::string m_path;
  std::unique_ptr<testing::ScopedWinePrefix> m_scoped;
};

// The per-user settings store in a temporary folder for the life of the
// object, and an empty scratch home ($HOME, its data folder) beside it, so
// that the Wine prefixes the window discovers are only those a test makes.
class ScopedSettings {
 public:
  ScopedSettings();
  ~ScopedSettings();
  // The scratch home folder.
  std::string Home() const { return m_dir.path() + "/home"; }
  void SetDefaultSim(int row);
  // "DefaultSim" as stored, or -100 when it is not.
  int DefaultSim() const;

 private:
  testing::TempDir m_dir;
  std::optional<std::string> m_oldConfigHome;
  std::optional<std::string> m_oldHome;
  std::optional<std::string> m_oldDataHome;
  std::optional<std::string> m_oldCacheHome;
};

// Starts the main window as the program does, shows it and waits for the
// loader to hand over; null when the loader never finished. A window whose
// start failed (no simulator) is returned unshown.
std::unique_ptr<CAirportSearchDlg> StartMainWindow();

// The folder the tests' pictures go to, created when missing.
QString ScreenshotDir();

}  // namespace wexo::uitest
