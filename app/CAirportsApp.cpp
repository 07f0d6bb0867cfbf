#include "app/CAirportsApp.h"

#include "app/CAirportSearchDlg.h"

CAirportsApp::CAirportsApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("wexo_airports"));
  setApplicationDisplayName(QStringLiteral("Wexo Airports"));
}

bool CAirportsApp::InitInstance() {
  setOrganizationName(QStringLiteral("quorvent"));
  CAirportSearchDlg dlg;
  dlg.DoModal();
  return false;
}
