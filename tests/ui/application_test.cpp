// The application object as the program runs it: captions exactly as the
// windows name themselves (the platform adds nothing to them), and the
// exit status when no simulator can be used.
#include <QtTest>

#include "app/CAirportSearchDlg.h"
#include "app/CAirportsApp.h"
#include "app/dialogs/CSelectSimDlg.h"
#include "controls/CAboutDlg.h"
#include "controls/CHelpDlg.h"
#include "sim/sim_table.h"
#include "ui/support/modal_helpers.h"
#include "ui/support/sim_fixture.h"

class ApplicationTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { m_settings = std::make_unique<wexo::uitest::ScopedSettings>(); }
  void cleanup() { m_settings.reset(); }

  void theApplicationAddsNothingToCaptions();
  void captionsAreExact_data();
  void captionsAreExact();
  void noUsableSimulatorEndsTheProgramWithAFailure();

 private:
  std::unique_ptr<wexo::uitest::ScopedSettings> m_settings;
};

void ApplicationTest::theApplicationAddsNothingToCaptions() {
  QVERIFY(qobject_cast<CAirportsApp*>(qApp));
  // On X11 a display name set for the application is appended to every
  // caption ("Facility Information — ..."); the program sets none.
  QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
  QCOMPARE(QGuiApplication::applicationName(), QStringLiteral("wexo_airports"));
}

void ApplicationTest::captionsAreExact_data() {
  QTest::addColumn<QString>("dialog");
  QTest::addColumn<QString>("caption");
  QTest::newRow("main window") << "main"
                               << "Wexo Airports";
  QTest::newRow("help") << "help"
                        << "Wexo Airports";
  QTest::newRow("about") << "about"
                         << "About Wexo Airports";
  QTest::newRow("simulator choice") << "select"
                                    << "Select Flight Simulator";
}

void ApplicationTest::captionsAreExact() {
  QFETCH(QString, dialog);
  QFETCH(QString, caption);
  wexo::SimTable sims;
  wexo::InitSimTable(sims);
  std::unique_ptr<QDialog> shown;
  if (dialog == "main") shown = std::make_unique<CAirportSearchDlg>();
  if (dialog == "help") shown = std::make_unique<CHelpDlg>();
  if (dialog == "about") shown = std::make_unique<CAboutDlg>();
  if (dialog == "select") shown = std::make_unique<CSelectSimDlg>(nullptr, sims);
  QVERIFY(shown);
  shown->show();
  QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
  QCOMPARE(shown->windowTitle(), caption);
  QCOMPARE(shown->windowHandle()->title(), caption);
}

void ApplicationTest::noUsableSimulatorEndsTheProgramWithAFailure() {
  wexo::uitest::SimPrefix prefix({});
  wexo::uitest::ErrorBoxRecorder boxes;
  auto* app = qobject_cast<CAirportsApp*>(qApp);
  QVERIFY(!app->InitInstance());
  QCOMPARE(boxes.boxes().size(), size_t(1));
  QVERIFY2(boxes.boxes()[0].shown.contains(QString::fromStdString(prefix.path())), qPrintable(boxes.boxes()[0].shown));
  QCOMPARE(app->exitCode(), 1);
}

// The test runs inside the program's own application object.
int main(int argc, char** argv) {
  CAirportsApp app(argc, argv);
  ApplicationTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
