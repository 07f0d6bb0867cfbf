// The main window finds names however they are typed (case and accents,
// words split at any punctuation), takes several identifiers at once, and
// offers the last searches again, also after a restart.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/CAirportSearchDlg.h"
#include "app/RecentSearches.h"
#include "app/XAirportListCtrl.h"
#include "app/feedback.h"
#include "controls/XFlatEdit.h"
#include "controls/windows1252_text.h"
#include "platform/windows1252.h"
#include "ui/support/search_window_controls.h"
#include "ui/support/sim_fixture.h"

using wexo::uitest::ScopedSettings;
using wexo::uitest::SimPrefix;
using wexo::uitest::SimSpec;
using wexo::uitest::StartMainWindow;
using namespace wexo::uitest::search_window;

namespace {

// Names with letters beyond A-Z and punctuation, and ASCII neighbours.
void WriteNames(wexo::formats::IndexWriter& w) {
  // All nine airports hang under one chain of region, country, state and city, so only their names
  // and identifiers tell them apart in the searches below.
  const uint32_t city = w.AddCity("Town", w.AddState("Shire", w.AddCountry("Somewhere", w.AddRegion("Europe"))));
  const std::pair<const char*, const char*> airports[] = {
      {"Zürich", "LSZH"},
      {"São Paulo", "SBSP"},
      {"Øresund", "EKOR"},
      {"Straße", "EDXS"},
      {"Seattle–Tacoma International", "KSEA"},
      {"St. John's", "CYYT"},
      {"Aéroport de Paris-Charles de Gaulle", "LFPG"},
      {"Zurich Heliport", "LSZX"},
      {"Boeing Field", "KBFI"},
  };
  // The names are written as UTF-8 literals and converted to Windows-1252 before they are stored,
  // so the index holds single-byte forms such as ü, Ø, ß and the dash. These are the characters
  // the searches must fold to plain letters.
  for (const auto& [name, ident] : airports) w.AddAirport(wexo::Utf8ToWindows1252(name), ident, city);
}

// Only the world is set, and every other field of the spec keeps its default.
SimSpec Names() {
  SimSpec spec;
  spec.world = WriteNames;
  return spec;
}

// Reads the display text of one column of the results list in the model's row order, so a
// comparison checks both which rows were found and their order. Column 0 holds the name and column
// 1 the identifier.
QStringList Column(const CAirportSearchDlg& dlg, int column) {
  QStringList cells;
  const QAbstractItemModel* model = ResultList(dlg)->model();
  for (int row = 0; row < model->rowCount(); ++row) cells << model->index(row, column).data().toString();
  return cells;
}

}  // namespace

class FindAsTypedTest : public QObject {
  Q_OBJECT
 private slots:
  // A new ScopedSettings is made for each test function and each data row and is dropped in
  // cleanup, so recent searches saved by one test never reach the next.
  // searchOfferedAgainAfterRestart relies on it lasting across both of its windows.
  void init() { m_settings = std::make_unique<ScopedSettings>(); }
  void cleanup() { m_settings.reset(); }

  // With words false, the typed text must match the start of a name, with case and accents folded:
  // ü is found by u, Ø by o and ß by ss. With words true, every typed word must start some word of
  // the name, in any order. The dash and the hyphen also split words.
  void typedTextsFindNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("words");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("zurich") << "zurich" << false << QStringList{"Zurich Heliport", "Zürich"};
    QTest::newRow("ZÜRICH") << "ZÜRICH" << false << QStringList{"Zurich Heliport", "Zürich"};
    QTest::newRow("sao") << "sao" << false << QStringList{"São Paulo"};
    QTest::newRow("oresund") << "oresund" << false << QStringList{"Øresund"};
    QTest::newRow("strasse") << "STRASSE" << false << QStringList{"Straße"};
    QTest::newRow("st. john") << "st. john" << false << QStringList{"St. John's"};
    // Without words the text must match the start of the name, so leaving out the period finds
    // nothing.
    QTest::newRow("st john") << "st john" << false << QStringList{};
    QTest::newRow("aeroport") << "aeroport de paris" << false << QStringList{"Aéroport de Paris-Charles de Gaulle"};
    // Tacoma is not at the start of the name, so it is found only once the name is split into
    // words at the dash.
    QTest::newRow("tacoma, prefix") << "tacoma" << false << QStringList{};
    QTest::newRow("tacoma, words") << "tacoma" << true << QStringList{"Seattle–Tacoma International"};
    QTest::newRow("sao paulo, words") << "sao paulo" << true << QStringList{"São Paulo"};
    QTest::newRow("john st, words") << "john st" << true << QStringList{"St. John's"};
    QTest::newRow("gaulle charles, words")
        << "gaulle CHARLES" << true << QStringList{"Aéroport de Paris-Charles de Gaulle"};
    // Both words must match, so Zürich on its own, which has no word starting with heliport, is
    // left out.
    QTest::newRow("heliport zur, words") << "heliport zür" << true << QStringList{"Zurich Heliport"};
    // Words match only from their first letter, so a word's tail finds nothing.
    QTest::newRow("aulle, words") << "aulle" << true << QStringList{};
  }

  void typedTextsFindNames() {
    QFETCH(QString, typed);
    QFETCH(bool, words);
    QFETCH(QStringList, found);
    SimPrefix prefix({Names()});
    auto dlg = StartMainWindow();
    QVERIFY(dlg);
    // The check box is set before the text so that the search made on the text change uses the
    // chosen mode. The comparison right after setText expects the list to be refilled without
    // turning the event loop.
    WordsCheck(*dlg)->setChecked(words);
    NameEdit(*dlg)->setText(typed);
    QCOMPARE(Column(*dlg, 0), found);
  }

  void idFieldTakesSeveralIdentifiers() {
    SimPrefix prefix({Names()});
    auto dlg = StartMainWindow();
    QVERIFY(dlg);
    // Spaces and commas both separate identifiers, and lowercase kbfi is found as KBFI. The
    // trailing LSZ matches the start of two identifiers, so four rows are shown: LSZH and LSZX
    // plus the two full matches.
    QTest::keyClicks(IdEdit(*dlg), "KSEA kbfi, LSZ");
    QCOMPARE(Column(*dlg, 1), QStringList({"KBFI", "KSEA", "LSZH", "LSZX"}));
    QCOMPARE(FoundLabel(*dlg)->text(), QString("(4 of 9 airports found)"));
  }

  void searchOfferedAgainAfterRestart() {
    SimPrefix prefix({Names()});
    {
      auto dlg = StartMainWindow();
      QVERIFY(dlg);
      // A text is searched once its editing ends: Enter, or the focus
      // leaving the field.
      QTest::keyClicks(NameEdit(*dlg), "zur");
      QTest::keyClick(NameEdit(*dlg), Qt::Key_Return);
      // Typing into the identifier field and then moving the focus back to the name field ends
      // that edit, so "KSEA KBFI" is remembered. The "st. j" typed afterwards is still being
      // edited, so only "zur" is remembered so far.
      QTest::keyClicks(IdEdit(*dlg), "KSEA KBFI");
      NameEdit(*dlg)->setFocus();
      NameEdit(*dlg)->clear();
      QTest::keyClicks(NameEdit(*dlg), "st. j");
      QCOMPARE(RecentNames(*dlg)->texts(), QStringList({"zur"}));
      // Closing counts the text still being edited.
      dlg->findChild<QPushButton*>("m_okButton")->click();
    }
    auto dlg = StartMainWindow();
    QVERIFY(dlg);
    // The newest text comes first.
    QCOMPARE(RecentNames(*dlg)->texts(), QStringList({"st. j", "zur"}));
    QCOMPARE(RecentIds(*dlg)->texts(), QStringList({"KSEA KBFI"}));

    // Down in the empty field offers every recent text; choosing one
    // searches it.
    QSignalSpy beeps(wexo::ui::Beeper::instance(), &wexo::ui::Beeper::beeped);
    NameEdit(*dlg)->setFocus();
    QAbstractItemView* popup = RecentNames(*dlg)->completer()->popup();
    QTest::keyClick(NameEdit(*dlg), Qt::Key_Down);
    QTRY_VERIFY(popup->isVisible());
    // Two rows, one for each remembered name.
    QCOMPARE(popup->model()->rowCount(), 2);
    // Escape closes the popup alone: no beep, the window stays.
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(beeps.count(), 0);
    QVERIFY(dlg->isVisible());
    QTest::keyClick(NameEdit(*dlg), Qt::Key_Down);
    QTRY_VERIFY(popup->isVisible());
    // Together with the Down that opened the popup, these two Downs end on the second entry,
    // "zur", which is the older text.
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(NameEdit(*dlg)->text(), QString("zur"));
    QCOMPARE(Column(*dlg, 0), QStringList({"Zurich Heliport", "Zürich"}));
    // Escape without a popup still beeps.
    QTest::keyClick(NameEdit(*dlg), Qt::Key_Escape);
    QCOMPARE(beeps.count(), 1);

    // The same text, whatever its case, is kept once; at most twenty.
    for (int i = 0; i < 25; ++i) {
      IdEdit(*dlg)->setText(QString("K%1").arg(i));
      RecentIds(*dlg)->Remember();
    }
    // k24 matches K24 when case is ignored, so it replaces K24 at the front, in its new case,
    // instead of being added a second time.
    IdEdit(*dlg)->setText("k24");
    RecentIds(*dlg)->Remember();
    const QStringList ids = RecentIds(*dlg)->texts();
    QCOMPARE(ids.size(), RecentSearches::kMost);
    QCOMPARE(ids.first(), QString("k24"));
    QCOMPARE(ids.at(1), QString("K23"));
    QVERIFY(!ids.contains("K24"));
    QVERIFY(!ids.contains("KSEA KBFI"));
  }

 private:
  std::unique_ptr<ScopedSettings> m_settings;
};

QTEST_MAIN(FindAsTypedTest)
#include "find_as_typed_test.moc"
