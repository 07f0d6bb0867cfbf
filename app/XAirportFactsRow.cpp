#include "app/XAirportFactsRow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "app/CAirportSearchDlg.h"
#include "app/feedback.h"
#include "controls/XFlatComboBox.h"
#include "controls/XFlatEdit.h"
#include "controls/windows1252_text.h"

namespace {

// The surface choices: the class bit each stands for (0: any).
struct SurfaceChoice {
  const char* text;
  uint8_t classBit;
};
constexpr SurfaceChoice kSurfaceChoices[] = {
    {"Surface", 0}, {"Hard", wexo::kSurfaceHard}, {"Soft", wexo::kSurfaceSoft}, {"Water", wexo::kSurfaceWater}};

// The service choices, in the report's order; "Any service" first.
constexpr const char* kServiceTexts[] = {"ATIS",   "Clearance", "CTAF",   "Ground", "Tower",  "Departure",
                                         "Approach", "Center",  "FSS",    "MULTICOM", "UNICOM", "AWOS"};
static_assert(std::size(kServiceTexts) == size_t(wexo::kFrequencyServiceCount));

QString Tip(const char* text) { return CAirportSearchDlg::WrapTipText(QString::fromLatin1(text)); }

}  // namespace

XAirportFactsRow::XAirportFactsRow(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);

  auto* nearLabel = new QLabel(QStringLiteral("N&ear:"), this);
  nearEdit_ = new XFlatEdit(this);
  nearEdit_->setObjectName(QStringLiteral("m_nearEdit"));
  nearEdit_->setMaxLength(8);
  nearEdit_->setFixedWidth(nearEdit_->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")) + 8);
  nearLabel->setBuddy(nearEdit_);
  selectedButton_ = new QPushButton(QStringLiteral("Se&lected"), this);
  selectedButton_->setObjectName(QStringLiteral("m_nearSelectedButton"));
  selectedButton_->setAutoDefault(false);
  radiusSpin_ = new QSpinBox(this);
  radiusSpin_->setObjectName(QStringLiteral("m_radiusSpin"));
  radiusSpin_->setRange(0, 9999);
  radiusSpin_->setSpecialValueText(QStringLiteral("any"));
  radiusSpin_->setSuffix(QStringLiteral(" nm"));
  auto* radiusLabel = new QLabel(QStringLiteral("wit&hin"), this);
  radiusLabel->setBuddy(radiusSpin_);
  radiusSpin_->setSingleStep(10);
  auto* runwayLabel = new QLabel(QStringLiteral("Rw&y \u2265"), this);
  runwaySpin_ = new QSpinBox(this);
  runwaySpin_->setObjectName(QStringLiteral("m_minRunwaySpin"));
  runwaySpin_->setRange(0, 30000);
  runwaySpin_->setSingleStep(500);
  runwaySpin_->setSpecialValueText(QStringLiteral("any"));
  runwaySpin_->setSuffix(QStringLiteral(" ft"));
  runwayLabel->setBuddy(runwaySpin_);
  surfaceCombo_ = new XFlatComboBox(this);
  surfaceCombo_->setObjectName(QStringLiteral("m_surfaceCombo"));
  for (const SurfaceChoice& c : kSurfaceChoices) surfaceCombo_->addItem(QString::fromLatin1(c.text), c.classBit);
  ilsCheck_ = new QCheckBox(QStringLiteral("IL&S"), this);
  ilsCheck_->setObjectName(QStringLiteral("m_ilsCheck"));
  serviceCombo_ = new XFlatComboBox(this);
  serviceCombo_->setObjectName(QStringLiteral("m_serviceCombo"));
  serviceCombo_->addItem(QStringLiteral("Service"), -1);
  for (int s = 0; s < wexo::kFrequencyServiceCount; ++s) serviceCombo_->addItem(QString::fromLatin1(kServiceTexts[s]), s);
  progressLabel_ = new QLabel(this);
  progressLabel_->setObjectName(QStringLiteral("m_factsProgressLabel"));
  // The progress shows what fits of it rather than push the row past the
  // window's edge at a large font.
  progressLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  for (QWidget* w : std::initializer_list<QWidget*>{nearLabel, nearEdit_, selectedButton_, radiusLabel, radiusSpin_, runwayLabel,
                                                    runwaySpin_, surfaceCombo_, ilsCheck_, serviceCombo_})
    row->addWidget(w);
  row->addWidget(progressLabel_, 1);
  row->addStretch(0);
  for (XFlatComboBox* combo : {surfaceCombo_, serviceCombo_}) combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  progressLabel_->hide();
  setFocusProxy(nearEdit_);

  nearEdit_->setToolTip(Tip("Type the identifier of an airport to find airports near it."));
  selectedButton_->setToolTip(Tip("Find airports near the airport selected in the list."));
  radiusSpin_->setToolTip(Tip("Limit your search to airports within this many nautical miles."));
  runwaySpin_->setToolTip(Tip("Limit your search to airports with a runway at least this long."));
  surfaceCombo_->setToolTip(Tip("Limit your search to airports with a runway of this surface."));
  ilsCheck_->setToolTip(Tip("Limit your search to airports with an instrument landing system."));
  serviceCombo_->setToolTip(Tip("Limit your search to airports with this radio service."));
  nearEdit_->setAccessibleName(QStringLiteral("Near airport"));
  selectedButton_->setAccessibleName(QStringLiteral("Near the selected airport"));
  radiusSpin_->setAccessibleName(QStringLiteral("Within nautical miles"));
  runwaySpin_->setAccessibleName(QStringLiteral("Runway at least, feet"));
  surfaceCombo_->setAccessibleName(QStringLiteral("Runway surface"));
  ilsCheck_->setAccessibleName(QStringLiteral("Has an ILS"));
  serviceCombo_->setAccessibleName(QStringLiteral("Radio service"));

  connect(nearEdit_, &QLineEdit::textChanged, this, &XAirportFactsRow::filtersChanged);
  connect(selectedButton_, &QPushButton::clicked, this, &XAirportFactsRow::UseSelectedAirport);
  connect(radiusSpin_, &QSpinBox::valueChanged, this, &XAirportFactsRow::filtersChanged);
  connect(runwaySpin_, &QSpinBox::valueChanged, this, &XAirportFactsRow::filtersChanged);
  connect(surfaceCombo_, &QComboBox::activated, this, &XAirportFactsRow::filtersChanged);
  connect(ilsCheck_, &QCheckBox::toggled, this, &XAirportFactsRow::filtersChanged);
  connect(serviceCombo_, &QComboBox::activated, this, &XAirportFactsRow::filtersChanged);
  UpdateEnabled();
}

XAirportFactsRow::~XAirportFactsRow() { Stop(); }

void XAirportFactsRow::Stop() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  cancel_ = false;
  ++generation_;
  facts_.reset();
  index_.reset();
  ShowProgress(QString());
  UpdateEnabled();
}

void XAirportFactsRow::ShowProgress(const QString& text) {
  // While the facts are read the controls they serve are of no use: the
  // progress takes the place of the last of them.
  const bool reading = !text.isEmpty();
  progressLabel_->setText(text);
  progressLabel_->setVisible(reading);
  for (QWidget* w : std::initializer_list<QWidget*>{surfaceCombo_, ilsCheck_, serviceCombo_}) w->setVisible(!reading);
}

void XAirportFactsRow::StartReading(std::shared_ptr<const wexo::FacilityIndex> index,
                                    const wexo::SceneryCatalogue& catalogue, const std::string& simFolder) {
  Stop();
  if (!index || !index->isOpen()) return;
  index_ = std::move(index);
  // The catalogue is the window thread's: every GUID is looked up here, and
  // the worker gets plain paths.
  auto plan = std::make_shared<const wexo::FactsReadPlan>(wexo::PlanFactsRead(*index_, catalogue, simFolder));
  const unsigned generation = generation_;
  const size_t total = plan->entries.size();
  ShowProgress(QStringLiteral("(Reading facts %1 of %2)").arg(0).arg(total));
  worker_ = std::thread([this, plan, generation] {
    auto progress = [this, generation](size_t done, size_t all) {
      const QString text = QStringLiteral("(Reading facts %1 of %2)").arg(done).arg(all);
      QMetaObject::invokeMethod(
          this, [this, generation, text] { if (generation == generation_ && !facts_) ShowProgress(text); },
          Qt::QueuedConnection);
    };
    auto table = std::make_shared<const wexo::AirportFactsTable>(wexo::ReadAirportFacts(*plan, progress, &cancel_));
    if (cancel_) return;
    QMetaObject::invokeMethod(this, [this, generation, table] { ReadingDone(generation, table); },
                              Qt::QueuedConnection);
  });
}

void XAirportFactsRow::ReadingDone(unsigned generation, std::shared_ptr<const wexo::AirportFactsTable> table) {
  if (generation != generation_) return;
  if (worker_.joinable()) worker_.join();
  facts_ = std::move(table);
  ShowProgress(QString());
  UpdateEnabled();
  emit factsReadyChanged();
  // Filters set before the facts were complete take effect now.
  if (CurrentFilter().filtersByFacts() || CurrentFilter().near) emit filtersChanged();
}

void XAirportFactsRow::SetSearchEnabled(bool enabled) {
  searchEnabled_ = enabled;
  UpdateEnabled();
}

void XAirportFactsRow::UpdateEnabled() {
  const bool on = searchEnabled_ && facts_;
  for (QWidget* w : std::initializer_list<QWidget*>{nearEdit_, selectedButton_, radiusSpin_, runwaySpin_,
                                                    surfaceCombo_, ilsCheck_, serviceCombo_})
    w->setEnabled(on);
}

void XAirportFactsRow::UseSelectedAirport() {
  const std::string ident = selected_ ? selected_() : std::string();
  if (ident.empty()) {
    // No airport selected, or one without an identifier to name it by.
    wexo::ui::Beep(800, 100);
    return;
  }
  nearEdit_->setText(wexo::ui::FromWindows1252(ident));
}

wexo::FactsFilter XAirportFactsRow::CurrentFilter() const {
  wexo::FactsFilter f;
  const std::string ident = wexo::ui::ToWindows1252(nearEdit_->text().trimmed());
  if (!ident.empty() && facts_ && index_) {
    const wexo::AirportFacts* at = facts_->AtPosition(wexo::AirportPositionOfIdent(*index_, ident));
    if (at && at->hasPosition()) f.near = wexo::GeoPoint{at->latDeg, at->lonDeg};
  }
  if (radiusSpin_->value() > 0 && !ident.empty()) f.radiusNm = radiusSpin_->value();
  if (runwaySpin_->value() > 0) f.minRunway = runwaySpin_->value();
  f.surface = uint8_t(surfaceCombo_->currentData().toInt());
  f.ils = ilsCheck_->isChecked();
  const int service = serviceCombo_->currentData().toInt();
  if (service >= 0) f.services = wexo::ServiceBit(wexo::FrequencyService(service));
  return f;
}
