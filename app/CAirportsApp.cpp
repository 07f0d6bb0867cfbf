#include "app/CAirportsApp.h"

#include "app/CAirportSearchDlg.h"
#include "app/prefix_choices.h"
#include "app/sample_offer.h"
#include "wexo_version.h"

CAirportsApp::CAirportsApp(int& argc, char** argv) : QApplication(argc, argv) {
  // No display name: the platform would add it to every caption.
  setApplicationName(QStringLiteral("wexo_airports"));
  setApplicationVersion(QStringLiteral(WEXO_VERSION));
  // The installed menu entry's id: window managers match the window to the
  // entry's name and icon by it.
  setDesktopFileName(QStringLiteral(WEXO_APP_ID));
}

bool CAirportsApp::InitInstance() {
  setOrganizationName(QStringLiteral("quorvent"));
  // Without a simulator the installed program offers its sample; a refusal
  // ends the program as the window's own "cannot be located" box would.
  // --prefix names the prefix, else $WINEPREFIX; without either, the one
  // used last, else the first found that holds a simulator the window opens.
  // The program never sets the variable: it hands the window the prefix to
  // read (the sample's, once taken).
  const wexo::WinePrefix named(m_namedPrefix.value_or(std::string()));
  wexo::WinePrefix prefix = wexo::ui::StartPrefix(m_namedPrefix ? &named : nullptr);
  if (!wexo::ui::OfferSampleWithoutSimulator(nullptr, wexo::ui::InstalledSampleData(), &prefix)) return false;
  CAirportSearchDlg dlg(nullptr, prefix);
  m_exitCode = dlg.DoModal() == CAirportSearchDlg::kNoSimulatorResult ? 1 : 0;
  return false;
}
