/*
 * Builds the on-disk fixtures the window tests run against. WriteWorld and WritePacific fill an
 * IndexWriter with regions, countries, states, cities and airports. SimPrefix::Write turns each
 * SimSpec into a registry key in a Wine prefix, then writes that simulator's index pair and
 * scenery files under the host folder that HostFolder maps its Windows folder to. ScopedSettings
 * points the Qt settings store and the HOME and XDG variables into its own temporary folder and
 * puts them back in its destructor. StartMainWindow runs the window's start-up path and waits for
 * its loader.
 */
#include "ui/support/sim_fixture.h"

#include <QDir>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "app/CAirportSearchDlg.h"
#include "format_writer/scenery_writer.h"
#include "format_writer/wine_prefix_writer.h"
#include "sim/scenery_library.h"

namespace wexo::uitest {

// Each Add call returns the id that the next level's Add takes as its parent, so a region is added
// before its countries, a country before its states, and so on down to the airports.
void WriteWorld(formats::IndexWriter& w) {
  const uint32_t na = w.AddRegion("North America");
  const uint32_t europe = w.AddRegion("Europe");
  const uint32_t asia = w.AddRegion("Asia");
  const uint32_t us = w.AddCountry("United States", na);
  const uint32_t canada = w.AddCountry("Canada", na);
  const uint32_t france = w.AddCountry("France", europe);
  const uint32_t germany = w.AddCountry("Germany", europe);
  const uint32_t japan = w.AddCountry("Japan", asia);
  const uint32_t california = w.AddState("California", us);
  const uint32_t washington = w.AddState("Washington", us);
  const uint32_t ontario = w.AddState("Ontario", canada);
  const uint32_t idf = w.AddState("Ile-de-France", france);
  const uint32_t bavaria = w.AddState("Bavaria", germany);
  const uint32_t nrw = w.AddState("Nordrhein-Westfalen", germany);
  const uint32_t tokyoPref = w.AddState("Tokyo", japan);
  const uint32_t sanDiego = w.AddCity("San Diego", california);
  const uint32_t sanMarcos = w.AddCity("San Marcos", california);
  const uint32_t santaMaria = w.AddCity("Santa Maria", california);
  const uint32_t seattle = w.AddCity("Seattle", washington);
  const uint32_t toronto = w.AddCity("Toronto", ontario);
  const uint32_t paris = w.AddCity("Paris", idf);
  const uint32_t munich = w.AddCity("Munich", bavaria);
  // The city and airport name carry a raw non-ASCII byte, so the files hold the Windows-1252 text
  // the header describes, not UTF-8.
  const uint32_t koeln = w.AddCity("K\xF6ln", nrw);
  const uint32_t tokyo = w.AddCity("Tokyo", tokyoPref);
  w.AddAirport("SAN DIEGO", "KSAN", sanDiego);
  w.AddAirport("Lake San Marcos", "CA89", sanMarcos);
  w.AddAirport("Santa Maria", "KSMX", santaMaria);
  w.AddAirport("Seattle-Tacoma Intl", "KSEA", seattle);
  w.AddAirport("Boeing Field", "KBFI", seattle);
  w.AddAirport("Toronto Pearson", "CYYZ", toronto);
  w.AddAirport("Charles de Gaulle", "LFPG", paris);
  w.AddAirport("Orly", "LFPO", paris);
  w.AddAirport("Munich", "EDDM", munich);
  w.AddAirport("K\xF6ln Bonn", "EDDK", koeln);
  w.AddAirport("Haneda", "RJTT", tokyo);
  w.AddAirport("Narita", "RJAA", tokyo);
}

// The calls are nested so each inner call's id becomes the outer call's parent: one region,
// country, state and city, holding two airports.
void WritePacific(formats::IndexWriter& w) {
  const uint32_t sydney =
      w.AddCity("Sydney", w.AddState("New South Wales", w.AddCountry("Australia", w.AddRegion("Oceania"))));
  w.AddAirport("Sydney Kingsford Smith", "YSSY", sydney);
  w.AddAirport("Bankstown", "YSBK", sydney);
}

namespace {

// Row 4 and row 5 each get their own key; every other row, 6 included, falls to the default key.
const char* RegistryKeyOf(int row) {
  switch (row) {
    case 4: return "Software\\Microsoft\\Microsoft Games\\Combat Flight Simulator\\2.0";
    case 5: return "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\8.0";
    default: return "Software\\Microsoft\\Microsoft Games\\Flight Simulator\\9.0";
  }
}

}  // namespace

// m_path reads m_dir in the initialiser, which works because m_dir is declared before m_path.
// Write runs before the ScopedWinePrefix is made, so the prefix is complete by the time
// $WINEPREFIX names it.
SimPrefix::SimPrefix(const std::vector<SimSpec>& sims) : m_path(m_dir.path()) {
  Write(sims);
  m_scoped = std::make_unique<testing::ScopedWinePrefix>(m_path);
}

// m_scoped stays null in this form, so $WINEPREFIX is left as it is; m_dir is still created but
// does not hold the prefix.
SimPrefix::SimPrefix(const std::vector<SimSpec>& sims, const std::string& folder) : m_path(folder) {
  QDir().mkpath(QString::fromStdString(folder));
  Write(sims);
}

// All registry keys go out in one WriteWinePrefix call before any simulator's files, one key per
// spec with its folder under "EXE PATH". Each spec then gets a fresh IndexWriter; with a null
// world the files are written from an untouched writer.
void SimPrefix::Write(const std::vector<SimSpec>& sims) {
  std::vector<formats::RegistryKey> keys;
  for (const SimSpec& sim : sims)
    keys.push_back({RegistryKeyOf(sim.row), {formats::StringValue("EXE PATH", sim.folder)}});
  formats::WriteWinePrefix(m_path, keys);
  for (const SimSpec& sim : sims) {
    const std::string host = HostFolder(sim.folder);
    formats::IndexWriter w;
    if (sim.world) sim.world(w);
    // The two flags let a test leave out one half of the pair, as aPairThatFailedAheadIsNotTaken
    // does with STR_INDEX.
    if (sim.writeIndexFile) formats::WriteFileBytes(host + "/INDEX_FILE", w.IndexFileBytes());
    if (sim.writeStrIndex) formats::WriteFileBytes(host + "/STR_INDEX", w.StrIndexBytes());
    if (sim.writeScenery) {
      formats::SceneryArea area;
      area.number = 1;
      area.local = "Scenery\\World";
      formats::WriteFileText(host + "/Scenery.cfg", formats::SceneryCfgText({area}));
      const int kind = CatalogueKindForSim(sim.row);
      // Both catalogue paths sit under Scenery/World, the folder that area.local names in the
      // Scenery.cfg written just above.
      const std::string catalogue = kind == 9 ? "/Scenery/World/Scenery/FILELIST.DAT" : "/Scenery/World/SCENERY.DAT";
      formats::WriteFileBytes(host + catalogue,
                              formats::CatalogueFileBytes(kind, {{{1, 2, 3, 4}, "Scenery\\World\\scenery\\world"}}));
    }
  }
}

// m_scoped, declared last, is destroyed first, before m_dir.
SimPrefix::~SimPrefix() = default;

// Example: "C:\Program Files\CFS2\" becomes m_path + "/drive_c/Program Files/CFS2". The drive
// letter is not checked, and a string shorter than two characters makes substr throw
// std::out_of_range.
std::string SimPrefix::HostFolder(const std::string& windowsFolder) const {
  std::string rest = windowsFolder.substr(2);  // after "C:"
  for (char& c : rest)
    if (c == '\\') c = '/';
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  return m_path + "/drive_c" + rest;
}

// Points the user-scope paths of both the native and the INI formats at the temporary folder, so
// no test reads or writes the real store.
ScopedSettings::ScopedSettings() {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_dir.path()));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(m_dir.path()));
  // The window finds the store's file as the query tool does, from the
  // config folder.
  if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_oldConfigHome = old;
  ::setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1);
  // The old values are saved before HOME and XDG_DATA_HOME change below, so the destructor can
  // restore or unset each one.
  if (const char* old = std::getenv("HOME")) m_oldHome = old;
  if (const char* old = std::getenv("XDG_DATA_HOME")) m_oldDataHome = old;
  // The order a window keeps goes to the home's own cache folder.
  if (const char* old = std::getenv("XDG_CACHE_HOME")) m_oldCacheHome = old;
  ::unsetenv("XDG_CACHE_HOME");
  // The scratch home is created before HOME names it. With XDG_DATA_HOME and XDG_CACHE_HOME unset,
  // the XDG defaults fall to .local/share and .cache under this new HOME.
  QDir().mkpath(QString::fromStdString(Home()));
  ::setenv("HOME", Home().c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  // Clears any keys left in the redirected store under this organisation and application, so each
  // test starts with none.
  QSettings("quorvent", "wexo_airports").clear();
}

ScopedSettings::~ScopedSettings() {
  QSettings("quorvent", "wexo_airports").clear();
  // A variable that had no value before is unset rather than set to an empty string.
  auto restore = [](const char* name, const std::optional<std::string>& old) {
    if (old)
      ::setenv(name, old->c_str(), 1);
    else
      ::unsetenv(name);
  };
  restore("XDG_CONFIG_HOME", m_oldConfigHome);
  restore("HOME", m_oldHome);
  restore("XDG_DATA_HOME", m_oldDataHome);
  restore("XDG_CACHE_HOME", m_oldCacheHome);
}

void ScopedSettings::SetDefaultSim(int row) {
  QSettings settings("quorvent", "wexo_airports");
  settings.setValue("DefaultSim", row);
  // sync writes the value at once, so a reader that opens its own QSettings or the file sees it.
  settings.sync();
}

int ScopedSettings::DefaultSim() const {
  QSettings settings("quorvent", "wexo_airports");
  bool ok = false;
  // ok is false both when the key is missing and when it is not a number; either case gives -100.
  const int value = settings.value("DefaultSim").toInt(&ok);
  return ok ? value : -100;
}

// The SimSpec defaults already describe the 2002 simulator, writing every file.
SimSpec Fs2002() { return SimSpec{}; }

SimSpec Cfs2() {
  SimSpec s;
  s.row = 4;
  // The trailing backslash is stripped by HostFolder.
  s.folder = "C:\\Program Files\\CFS2\\";
  s.world = WritePacific;
  return s;
}

SimSpec Fs2004() {
  SimSpec s;
  s.row = 6;
  s.folder = "C:\\FS9";
  return s;
}

// A false OnInitDialog returns the window without showing it or waiting. Otherwise the wait polls
// isLoading for up to 20 seconds; on timeout the window is destroyed and null is returned.
std::unique_ptr<CAirportSearchDlg> StartMainWindow() {
  auto dlg = std::make_unique<CAirportSearchDlg>();
  if (!dlg->OnInitDialog()) return dlg;
  dlg->show();
  if (!QTest::qWaitFor([&] { return !dlg->isLoading(); }, 20000)) return nullptr;
  return dlg;
}

QString ScreenshotDir() {
  // WEXO_SCREENSHOT_DIR must be defined at build time as a string literal; mkpath also makes its
  // parents.
  const QString dir = QStringLiteral(WEXO_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  return dir;
}

}  // namespace wexo::uitest
