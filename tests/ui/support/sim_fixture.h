#pragma once
// Fixtures of the window tests: Wine prefixes holding simulators with their
// airport directories and scenery libraries, a private settings store, and
// helpers that answer the window's modal boxes.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/test_support.h"
#include "format_writer/index_writer.h"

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
  bool writeScenery = true;           // Scenery.cfg with one area and its catalogue
};

// A Wine prefix in a temporary folder, pointed at by $WINEPREFIX while the
// object lives.
class SimPrefix {
 public:
  explicit SimPrefix(const std::vector<SimSpec>& sims);
  ~SimPrefix();
  const std::string& path() const { return dir_.path(); }
  // The host folder of a Windows folder under drive C:.
  std::string HostFolder(const std::string& windowsFolder) const;

 private:
  testing::TempDir dir_;
  std::unique_ptr<testing::ScopedWinePrefix> scoped_;
};

// The per-user settings store in a temporary folder for the life of the object.
class ScopedSettings {
 public:
  ScopedSettings();
  ~ScopedSettings();
  void SetDefaultSim(int row);
  // "DefaultSim" as stored, or -100 when it is not.
  int DefaultSim() const;

 private:
  testing::TempDir dir_;
  std::optional<std::string> oldConfigHome_;
};

// What a message box showed.
struct ShownBox {
  QString title;
  QString text;
  int icon = 0;  // QMessageBox::Icon
};

// Answers every message box that opens while the object lives with its
// default button, and records it.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer();
  ~MessageBoxAnswerer();
  const std::vector<ShownBox>& boxes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs `act` on the first visible top-level window of class T once it opens
// (for modal dialogs the test itself cannot reach while they run).
template <typename T>
void WhenShown(std::function<void(T*)> act);
void WhenShownImpl(const char* className, std::function<void(QWidget*)> act);
template <typename T>
void WhenShown(std::function<void(T*)> act) {
  WhenShownImpl(T::staticMetaObject.className(), [act](QWidget* w) { act(static_cast<T*>(w)); });
}

// The folder the tests' pictures go to, created when missing.
QString ScreenshotDir();

}  // namespace wexo::uitest
