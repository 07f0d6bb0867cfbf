/*
 * Builds one row of filter controls, turns their values into a FactsFilter, and reads the airport
 * facts those filters need on a worker thread. StartReading stops any earlier reading, plans the
 * read on the window thread and starts the worker. The worker posts its progress texts and the
 * finished table through m_posted, and a queued RunPosted runs them on the window thread. A
 * generation number, raised by each Stop, makes posts from an ended reading do nothing. Every
 * control change emits filtersChanged, which first bolds the labels of filters that are off their
 * defaults.
 */
#include "app/XAirportFactsRow.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/feedback.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "controls/tool_tips.h"
#include "controls/windows1252_text.h"

namespace {

// The surface choices: the class bit each stands for (0: any).
struct SurfaceChoice {
  const char* text;
  uint8_t classBit;
};
// The class bit becomes each item's data, and CurrentFilter copies it into FactsFilter::surface,
// so the first entry's 0 stands for any surface.
constexpr SurfaceChoice kSurfaceChoices[] = {
    {"Surface", 0}, {"Hard", wexo::kSurfaceHard}, {"Soft", wexo::kSurfaceSoft}, {"Water", wexo::kSurfaceWater}};

// The service choices, in the report's order; "Any service" first.
constexpr const char* kServiceTexts[] = {"ATIS",     "Clearance", "CTAF", "Ground",   "Tower",  "Departure",
                                         "Approach", "Center",    "FSS",  "MULTICOM", "UNICOM", "AWOS"};
// Keeps the table as long as the service count, so the loop that fills the service list can index
// it with every service value.
static_assert(std::size(kServiceTexts) == size_t(wexo::kFrequencyServiceCount));

// The texts given here are ASCII, so reading them as Latin-1 keeps them unchanged.
QString Tip(const char* text) { return wexo::ui::WrapTipText(QString::fromLatin1(text)); }

}  // namespace

XAirportFactsRow::XAirportFactsRow(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);

  m_nearLabel = new QLabel(QStringLiteral("N&ear:"), this);
  m_nearEdit = new XFlatEdit(this);
  m_nearEdit->setObjectName(QStringLiteral("m_nearEdit"));
  // An identifier or "-33.9461,151.1772".
  m_nearEdit->setMaxLength(40);
  // Wide enough for a position of that shape plus 8 pixels; longer text, up to the 40 characters
  // allowed, scrolls inside the edit.
  m_nearEdit->setFixedWidth(m_nearEdit->fontMetrics().horizontalAdvance(QStringLiteral("-00.000,-000.000")) + 8);
  m_nearLabel->setBuddy(m_nearEdit);
  m_selectedButton = new QPushButton(QStringLiteral("Se&lected"), this);
  m_selectedButton->setObjectName(QStringLiteral("m_nearSelectedButton"));
  m_selectedButton->setAutoDefault(false);
  m_minRadiusLabel = new QLabel(QStringLiteral("&from"), this);
  m_minRadiusSpin = new QSpinBox(this);
  m_minRadiusSpin->setObjectName(QStringLiteral("m_minRadiusSpin"));
  // 0 has no special text and shows as "0 nm"; CurrentFilter sets a lower limit only above 0, and
  // only when Near holds text.
  m_minRadiusSpin->setRange(0, 9999);
  m_minRadiusSpin->setSuffix(QStringLiteral(" nm"));
  m_minRadiusSpin->setSingleStep(10);
  m_minRadiusLabel->setBuddy(m_minRadiusSpin);
  m_radiusLabel = new QLabel(QStringLiteral("t&o"), this);
  m_radiusSpin = new QSpinBox(this);
  m_radiusSpin->setObjectName(QStringLiteral("m_radiusSpin"));
  // 0 is no limit: a radius is always above 0.
  m_radiusSpin->setRange(0, 9999);
  m_radiusSpin->setSpecialValueText(QStringLiteral("any"));
  m_radiusSpin->setSuffix(QStringLiteral(" nm"));
  m_radiusLabel->setBuddy(m_radiusSpin);
  m_radiusSpin->setSingleStep(10);
  m_runwayLabel = new QLabel(QStringLiteral("Rw&y \u2265"), this);
  m_runwaySpin = new QSpinBox(this);
  m_runwaySpin->setObjectName(QStringLiteral("m_minRunwaySpin"));
  // In steps of 500 ft; 0 shows as "any" and adds no runway length to the filter.
  m_runwaySpin->setRange(0, 30000);
  m_runwaySpin->setSingleStep(500);
  m_runwaySpin->setSpecialValueText(QStringLiteral("any"));
  m_runwaySpin->setSuffix(QStringLiteral(" ft"));
  m_runwayLabel->setBuddy(m_runwaySpin);
  m_surfaceCombo = new XFlatComboBox(this);
  m_surfaceCombo->setObjectName(QStringLiteral("m_surfaceCombo"));
  for (const SurfaceChoice& c : kSurfaceChoices) m_surfaceCombo->addItem(QString::fromLatin1(c.text), c.classBit);
  m_ilsCheck = new QCheckBox(QStringLiteral("IL&S"), this);
  m_ilsCheck->setObjectName(QStringLiteral("m_ilsCheck"));
  m_serviceCombo = new XFlatComboBox(this);
  m_serviceCombo->setObjectName(QStringLiteral("m_serviceCombo"));
  // Data -1 marks any service; each service item carries its index, so "Tower" carries 4 and
  // CurrentFilter turns it into the bit of FrequencyService(4).
  m_serviceCombo->addItem(QStringLiteral("Service"), -1);
  for (int s = 0; s < wexo::kFrequencyServiceCount; ++s)
    m_serviceCombo->addItem(QString::fromLatin1(kServiceTexts[s]), s);
  m_progressLabel = new QLabel(this);
  m_progressLabel->setObjectName(QStringLiteral("m_factsProgressLabel"));
  // The progress shows what fits of it rather than push the row past the
  // window's edge at a large font.
  m_progressLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  for (QWidget* w : std::initializer_list<QWidget*>{m_nearLabel, m_nearEdit, m_selectedButton, m_minRadiusLabel,
                                                    m_minRadiusSpin, m_radiusLabel, m_radiusSpin, m_runwayLabel,
                                                    m_runwaySpin, m_surfaceCombo, m_ilsCheck, m_serviceCombo})
    row->addWidget(w);
  // The progress label takes the spare width; because its horizontal policy is Ignored, it can be
  // narrower than its text.
  row->addWidget(m_progressLabel, 1);
  row->addStretch(0);
  // Each list is as wide as its longest item, so the longest one is never cut off.
  for (XFlatComboBox* combo : {m_surfaceCombo, m_serviceCombo}) combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_progressLabel->hide();
  // Focusing the row as a whole puts the caret in the Near edit.
  setFocusProxy(m_nearEdit);
  // Tab goes left to right through the row.
  QWidget* previous = m_nearEdit;
  for (QWidget* w : std::initializer_list<QWidget*>{m_selectedButton, m_minRadiusSpin, m_radiusSpin, m_runwaySpin,
                                                    m_surfaceCombo, m_ilsCheck, m_serviceCombo}) {
    // The labels are left out because they take no focus; each pair chains one control to the
    // next.
    setTabOrder(previous, w);
    previous = w;
  }

  m_nearEdit->setToolTip(
      Tip("Type the identifier of an airport, or a latitude and longitude in degrees "
          "(47.45,-122.31), to find airports near it."));
  m_selectedButton->setToolTip(Tip("Find airports near the airport selected in the list."));
  m_minRadiusSpin->setToolTip(Tip("Limit your search to airports at least this many nautical miles away."));
  m_radiusSpin->setToolTip(Tip("Limit your search to airports within this many nautical miles."));
  m_runwaySpin->setToolTip(
      Tip("Limit your search to airports with a runway at least this long. The length, "
          "surface and ILS must all belong to the same runway."));
  m_surfaceCombo->setToolTip(Tip("Limit your search to airports with a runway of this surface."));
  m_ilsCheck->setToolTip(Tip("Limit your search to airports with a runway that has an instrument landing system."));
  m_serviceCombo->setToolTip(Tip("Limit your search to airports with this radio service."));
  m_nearEdit->setAccessibleName(QStringLiteral("Near airport or position"));
  m_selectedButton->setAccessibleName(QStringLiteral("Near the selected airport"));
  m_minRadiusSpin->setAccessibleName(QStringLiteral("From nautical miles"));
  m_radiusSpin->setAccessibleName(QStringLiteral("To nautical miles"));
  m_runwaySpin->setAccessibleName(QStringLiteral("Runway at least, feet"));
  m_surfaceCombo->setAccessibleName(QStringLiteral("Runway surface"));
  m_ilsCheck->setAccessibleName(QStringLiteral("Runway has an ILS"));
  m_serviceCombo->setAccessibleName(QStringLiteral("Radio service"));

  // The two lists use activated, which fires only on a user's pick, while the edit, spins and
  // check box signal on every change, including changes made in code; ResetFilters blocks those
  // signals for that reason.
  connect(m_nearEdit, &QLineEdit::textChanged, this, &XAirportFactsRow::filtersChanged);
  connect(m_selectedButton, &QPushButton::clicked, this, &XAirportFactsRow::UseSelectedAirport);
  connect(m_minRadiusSpin, &QSpinBox::valueChanged, this, &XAirportFactsRow::filtersChanged);
  connect(m_radiusSpin, &QSpinBox::valueChanged, this, &XAirportFactsRow::filtersChanged);
  connect(m_runwaySpin, &QSpinBox::valueChanged, this, &XAirportFactsRow::filtersChanged);
  connect(m_surfaceCombo, &QComboBox::activated, this, &XAirportFactsRow::filtersChanged);
  connect(m_ilsCheck, &QCheckBox::toggled, this, &XAirportFactsRow::filtersChanged);
  connect(m_serviceCombo, &QComboBox::activated, this, &XAirportFactsRow::filtersChanged);
  // A button's accelerator clicks it without moving the focus; here it
  // focuses it too, as the labels' accelerators focus their controls.
  m_selectedButton->installEventFilter(this);
  m_ilsCheck->installEventFilter(this);
  // Marked before the search the change starts, so the list and the marks
  // agree when the window paints.
  connect(this, &XAirportFactsRow::filtersChanged, this, &XAirportFactsRow::UpdateMarks, Qt::DirectConnection);
  // No facts are read yet, so the controls that UpdateEnabled lists start out disabled.
  UpdateEnabled();
}

// The worker uses `this`, so it must be joined before the members it touches are destroyed.
XAirportFactsRow::~XAirportFactsRow() { Stop(); }

bool XAirportFactsRow::eventFilter(QObject* watched, QEvent* event) {
  // Only Shortcut events on the two watched controls are acted on; the base result is returned, so
  // the event still goes on to click or toggle the control.
  if (event->type() == QEvent::Shortcut && (watched == m_selectedButton || watched == m_ilsCheck)) {
    auto* button = static_cast<QWidget*>(watched);
    if (button->isEnabled()) button->setFocus(Qt::ShortcutFocusReason);
  }
  return QWidget::eventFilter(watched, event);
}

void XAirportFactsRow::Stop() {
  // m_cancel is handed to ReadAirportFacts by the worker, which also checks it before posting its
  // table.
  m_cancel = true;
  if (m_worker.joinable()) m_worker.join();
  // Cleared after the join, so the next StartReading begins uncancelled.
  m_cancel = false;
  // Posts already queued by the stopped reading now carry an older generation and are ignored when
  // RunPosted runs them.
  ++m_generation;
  // Without facts, UpdateEnabled below disables the controls, even when no reading was in
  // progress.
  m_facts.reset();
  m_index.reset();
  ShowProgress(QString());
  UpdateEnabled();
}

void XAirportFactsRow::ShowProgress(const QString& text) {
  // While the facts are read the controls they serve are of no use: the
  // progress takes the place of the last of them.
  const bool reading = !text.isEmpty();
  m_progressLabel->setText(text);
  m_progressLabel->setVisible(reading);
  for (QWidget* w : std::initializer_list<QWidget*>{m_surfaceCombo, m_ilsCheck, m_serviceCombo})
    w->setVisible(!reading);
}

void XAirportFactsRow::StartReading(std::shared_ptr<const wexo::FacilityIndex> index,
                                    const wexo::SceneryCatalogue& catalogue, const wexo::WinePrefix& prefix,
                                    const std::string& simFolder) {
  Stop();
  // With no index, or one that is not open, the row stays as Stop left it: no facts and controls
  // disabled.
  if (!index || !index->isOpen()) return;
  m_index = std::move(index);
  // The catalogue is the window thread's: every GUID is looked up here, and
  // the worker gets plain paths.
  auto plan = std::make_shared<const wexo::FactsReadPlan>(wexo::PlanFactsRead(*m_index, catalogue, prefix, simFolder));
  const unsigned generation = m_generation;
  const size_t total = plan->entries.size();
  // Shows a count at once, for example "(Reading facts 0 of 3)" for a plan of three entries,
  // before the worker reports anything.
  ShowProgress(QStringLiteral("(Reading facts %1 of %2)").arg(0).arg(total));
  m_worker = std::thread([this, plan, generation] {
    auto progress = [this, generation](size_t done, size_t all) {
      const QString text = QStringLiteral("(Reading facts %1 of %2)").arg(done).arg(all);
      PostToWindow([this, generation, text] {
        // Ignored once a Stop has raised the generation, or once this reading's facts have
        // arrived.
        if (generation == m_generation && !m_facts) ShowProgress(text);
      });
    };
    // The lambda's copy of `plan` keeps the plan alive for as long as the worker reads it.
    auto table = std::make_shared<const wexo::AirportFactsTable>(wexo::ReadAirportFacts(*plan, progress, &m_cancel));
    // A cancelled read posts nothing, because Stop has already reset the row's state.
    if (m_cancel) return;
    PostToWindow([this, generation, table] { ReadingDone(generation, table); });
  });
}

void XAirportFactsRow::PostToWindow(std::function<void()> f) {
  m_posted.Add(std::move(f));
  // Each post queues its own RunPosted call, so a later call may find the queue already emptied by
  // an earlier one and run nothing.
  QMetaObject::invokeMethod(this, &XAirportFactsRow::RunPosted, Qt::QueuedConnection);
}

void XAirportFactsRow::RunPosted() {
  for (std::function<void()>& step : m_posted.TakeAll()) step();
}

void XAirportFactsRow::ReadingDone(unsigned generation, std::shared_ptr<const wexo::AirportFactsTable> table) {
  // A table from a reading that Stop ended is dropped here and freed together with the lambda.
  if (generation != m_generation) return;
  // The worker posts this as its last step, so the join waits at most for its thread function to
  // return.
  if (m_worker.joinable()) m_worker.join();
  m_facts = std::move(table);
  ShowProgress(QString());
  UpdateEnabled();
  emit factsReadyChanged();
  // Filters set before the facts were complete take effect now.
  if (CurrentFilter().filtersByFacts() || CurrentFilter().near) emit filtersChanged();
}

void XAirportFactsRow::SetSearchEnabled(bool enabled) {
  m_searchEnabled = enabled;
  UpdateEnabled();
}

void XAirportFactsRow::UpdateEnabled() {
  // Both conditions are needed: SetSearchEnabled(true) before the facts are read still leaves the
  // controls disabled.
  const bool on = m_searchEnabled && m_facts;
  for (QWidget* w : std::initializer_list<QWidget*>{m_nearEdit, m_selectedButton, m_radiusSpin, m_runwaySpin,
                                                    m_surfaceCombo, m_ilsCheck, m_serviceCombo})
    w->setEnabled(on);
}

void XAirportFactsRow::UseSelectedAirport() {
  // With no source set, or no identifier for the selection, the result is empty and the user hears
  // a beep.
  const std::string ident = m_selected ? m_selected() : std::string();
  if (ident.empty()) {
    // No airport selected, or one without an identifier to name it by.
    wexo::ui::Beep(800, 100);
    return;
  }
  // setText emits textChanged, which emits filtersChanged, so a new search follows.
  m_nearEdit->setText(wexo::ui::FromWindows1252(ident));
}

wexo::FactsFilter XAirportFactsRow::CurrentFilter() const {
  wexo::FactsFilter f;
  // Trimmed and converted to Windows-1252, which is the encoding the index's identifiers are
  // looked up in.
  const std::string ident = wexo::ui::ToWindows1252(m_nearEdit->text().trimmed());
  // Without the facts or the index, even a typed position gives no reference point.
  if (!ident.empty() && m_facts && m_index) {
    // A comma makes it a position, as --near of the query tool reads it.
    if (ident.find(',') != std::string::npos) {
      f.near = wexo::ParseGeoPoint(ident);
    } else {
      // An identifier leads to the airport's position in the index, and that position to its
      // facts; an unknown airport or one with no position leaves `near` unset.
      const wexo::AirportFacts* at = m_facts->AtPosition(wexo::AirportPositionOfIdent(*m_index, ident));
      if (at && at->hasPosition()) f.near = wexo::GeoPoint{at->latDeg, at->lonDeg};
    }
  }
  // The radii count only while Near holds text: a 50 nm radius with an empty Near sets no radius
  // at all.
  if (m_radiusSpin->value() > 0 && !ident.empty()) f.radiusNm = m_radiusSpin->value();
  if (m_minRadiusSpin->value() > 0 && !ident.empty()) f.minRadiusNm = m_minRadiusSpin->value();
  if (m_runwaySpin->value() > 0) f.minRunway = m_runwaySpin->value();
  // The selected item's class bit, where 0 means any surface.
  f.surface = uint8_t(m_surfaceCombo->currentData().toInt());
  f.ils = m_ilsCheck->isChecked();
  const int service = m_serviceCombo->currentData().toInt();
  if (service >= 0) f.services = wexo::ServiceBit(wexo::FrequencyService(service));
  return f;
}

void XAirportFactsRow::ResetFilters() {
  // Each blocker lasts to the end of the method, so none of the seven controls emits a signal;
  // because of that, UpdateMarks has to be called by hand at the end.
  const QSignalBlocker blocks[] = {QSignalBlocker(m_nearEdit),     QSignalBlocker(m_minRadiusSpin),
                                   QSignalBlocker(m_radiusSpin),   QSignalBlocker(m_runwaySpin),
                                   QSignalBlocker(m_surfaceCombo), QSignalBlocker(m_ilsCheck),
                                   QSignalBlocker(m_serviceCombo)};
  m_nearEdit->clear();
  m_minRadiusSpin->setValue(0);
  m_radiusSpin->setValue(0);
  m_runwaySpin->setValue(0);
  m_surfaceCombo->setCurrentIndex(0);
  m_ilsCheck->setChecked(false);
  m_serviceCombo->setCurrentIndex(0);
  UpdateMarks();
}

bool XAirportFactsRow::AtDefaults() const {
  return m_nearEdit->text().isEmpty() && m_minRadiusSpin->value() == 0 && m_radiusSpin->value() == 0 &&
         m_runwaySpin->value() == 0 && m_surfaceCombo->currentIndex() == 0 && !m_ilsCheck->isChecked() &&
         m_serviceCombo->currentIndex() == 0;
}

QWidget* XAirportFactsRow::MarkOf(QWidget* control) const {
  if (control == m_nearEdit) return m_nearLabel;
  if (control == m_minRadiusSpin) return m_minRadiusLabel;
  if (control == m_radiusSpin) return m_radiusLabel;
  if (control == m_runwaySpin) return m_runwayLabel;
  return control;  // the surface and service lists and the ILS box show their own text
}

void XAirportFactsRow::UpdateMarks() {
  // A filter away from its default narrows the list: its label says so.
  const std::pair<QWidget*, bool> marks[] = {{m_nearEdit, !m_nearEdit->text().isEmpty()},
                                             {m_minRadiusSpin, m_minRadiusSpin->value() != 0},
                                             {m_radiusSpin, m_radiusSpin->value() != 0},
                                             {m_runwaySpin, m_runwaySpin->value() != 0},
                                             {m_surfaceCombo, m_surfaceCombo->currentIndex() != 0},
                                             {m_ilsCheck, m_ilsCheck->isChecked()},
                                             {m_serviceCombo, m_serviceCombo->currentIndex() != 0}};
  for (const auto& [control, on] : marks) {
    QWidget* mark = MarkOf(control);
    // A font is set only when its bold state changes, since each setFont makes the label lay
    // itself out again.
    if (mark->font().bold() == on) continue;
    QFont font = mark->font();
    font.setBold(on);
    mark->setFont(font);
  }
}
