#pragma once
// The application object: the per-user settings store's company and
// application names, and the run of the main window.
#include <QApplication>
#include <optional>
#include <string>

class CAirportsApp : public QApplication {
  Q_OBJECT
 public:
  CAirportsApp(int& argc, char** argv);
  // Runs the main search window modally; false once it has closed, as the
  // program ends with it.
  bool InitInstance();
  // The Wine prefix given with --prefix: opened in place of $WINEPREFIX and
  // of the one used last.
  void SetNamedPrefix(std::string folder) { m_namedPrefix = std::move(folder); }
  // The program's exit status: 1 when no usable simulator was found, else 0.
  int exitCode() const { return m_exitCode; }

 private:
  int m_exitCode = 0;
  std::optional<std::string> m_namedPrefix;
};
