#include "app/CAirportsApp.h"

#include "app/CAirportSearchDlg.h"

CAirportsApp::CAirportsApp(int& argc, char** argv) : QApplication(argc, argv) {
  // No display name: the platform would add it to every caption.
  setApplicationName(QStringLiteral("wexo_airports"));
}

bool CAirportsApp::InitInstance() {
  setOrganizationName(QStringLiteral("quorvent"));
  CAirportSearchDlg dlg;
  m_exitCode = dlg.DoModal() == CAirportSearchDlg::kNoSimulatorResult ? 1 : 0;
  return false;
}
