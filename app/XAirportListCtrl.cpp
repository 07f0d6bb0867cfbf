#include "app/XAirportListCtrl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPen>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/feedback.h"
#include "platform/windows1252.h"

namespace {

// Tints by the row's present position, so the tint follows the order on
// screen, not the airports. The tint's brush and the text colour on it are
// worked out once per palette, not once per cell painted.
class RowTintDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor text = option->palette.color(QPalette::WindowText);
    if (index.row() % 2 != 0) {
      option->backgroundBrush = option->palette.brush(QPalette::Base);
      option->palette.setColor(QPalette::Text, text);
      return;
    }
    if (text != m_textFor) {
      m_textFor = text;
      m_textOnTint = XAirportListCtrl::TextOnTint(text);
    }
    option->backgroundBrush = m_tint;
    option->palette.setColor(QPalette::Text, m_textOnTint);
  }

 private:
  const QBrush m_tint{QColor(XAirportListCtrl::kEvenRowColor)};
  mutable QColor m_textFor;
  mutable QColor m_textOnTint;
};

// The relative luminance of a colour and the contrast of two, as the
// accessibility guidelines define them.
double Luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text of normal size reads well from this contrast on.
constexpr double kReadableContrast = 4.5;

}  // namespace

XAirportListCtrl::XAirportListCtrl(QWidget* parent) : QTableView(parent), m_model(new AirportResultModel(this)) {
  setModel(m_model);
  setItemDelegate(new RowTintDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setSortingEnabled(false);
  setTabKeyNavigation(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &XAirportListCtrl::OnColumnClick);
  // The header has no menu, and its right clicks go to no other.
  horizontalHeader()->setContextMenuPolicy(Qt::PreventContextMenu);
  horizontalHeader()->setSortIndicatorShown(true);
  connect(m_model, &QAbstractItemModel::modelReset, this, &XAirportListCtrl::UpdateSortIndicator);
  connect(m_model, &QAbstractItemModel::layoutChanged, this, &XAirportListCtrl::UpdateSortIndicator);
  UpdateSortIndicator();
}

QColor XAirportListCtrl::TextOnTint(const QColor& windowText) {
  const QColor tint(kEvenRowColor);
  if (Contrast(windowText, tint) >= kReadableContrast) return windowText;
  return Contrast(Qt::black, tint) >= Contrast(Qt::white, tint) ? QColor(Qt::black) : QColor(Qt::white);
}

void XAirportListCtrl::UpdateSortIndicator() {
  // -1 shows no indicator: the order of the rows is not known.
  horizontalHeader()->setSortIndicator(m_model->orderColumn(),
                                       m_model->orderAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void XAirportListCtrl::OnColumnClick(int column) {
  // While the loader owns the rows, a click is refused like one on an
  // empty list.
  if (m_locked || !m_ordering.ColumnClick(column, size_t(m_model->rowCount()))) {
    wexo::ui::Beep(800, 80);
    // The header turned its indicator on the click: it goes back.
    UpdateSortIndicator();
    return;
  }
  wexo::ui::BusyCursor busy;
  m_model->SortRows(m_ordering.sortColumn(), m_ordering.sortAscending());
  UpdateSortIndicator();
}

void XAirportListCtrl::SortResults(int column) {
  m_ordering.SortResults(column);
  if (m_model->rowCount() == 0) return;
  wexo::ui::BusyCursor busy;
  m_model->SortRows(m_ordering.sortColumn(), m_ordering.sortAscending());
}

void XAirportListCtrl::AutoSizeColumns(bool keepWider) {
  wexo::ui::BusyCursor busy;
  setUpdatesEnabled(false);
  std::array<int, AirportResultModel::kColumnCount> fits{};
  if (m_model->rowCount() > 0) fits = FittedWidths();
  for (int column = 0; column < horizontalHeader()->count(); ++column) {
    const int heading = horizontalHeader()->sectionSizeHint(column);
    if (m_model->rowCount() == 0 || column >= AirportResultModel::kColumnCount) {
      if (columnWidth(column) != heading) setColumnWidth(column, heading);
      continue;
    }
    const int old = columnWidth(column);
    const int fit = fits[size_t(column)];
    const int width = keepWider && old > fit ? old : fit;
    // An unchanged width is not set again: each change lays out the header
    // and the rows anew.
    if (width != old) setColumnWidth(column, width);
  }
  setUpdatesEnabled(true);
  viewport()->update();
  horizontalHeader()->viewport()->update();
}

std::array<int, AirportResultModel::kColumnCount> XAirportListCtrl::FittedWidths() {
  // The cells of every column are measured in one pass over the rows.
  std::array<int, AirportResultModel::kColumnCount> fits = CellsWidths();
  for (int column = 0; column < AirportResultModel::kColumnCount; ++column)
    fits[size_t(column)] = std::max(fits[size_t(column)], horizontalHeader()->sectionSizeHint(column));
  fits[0] = std::min(fits[0], NameWidthCap(fits));
  return fits;
}

int XAirportListCtrl::NameWidthCap(const std::array<int, AirportResultModel::kColumnCount>& fits) const {
  // The longest of tens of thousands of names would push every other column
  // out of view: the name takes what the other five leave of the list's
  // width, and at least kNameShareFloor of it (never less than its heading).
  // A longer name is elided; the user can still drag the column wider.
  const int list = viewport()->width();
  int others = 0;
  for (size_t column = 1; column < fits.size(); ++column) others += fits[column];
  const int floor = int(list * kNameShareFloor);
  return std::max({horizontalHeader()->sectionSizeHint(0), floor, list - others});
}

void XAirportListCtrl::AutoSizeColumn(int column, bool keepWider) {
  const int heading = horizontalHeader()->sectionSizeHint(column);
  if (m_model->rowCount() == 0 || column < 0 || column >= AirportResultModel::kColumnCount) {
    setColumnWidth(column, heading);
    return;
  }
  const int old = columnWidth(column);
  const int fit = FittedWidths()[size_t(column)];
  setColumnWidth(column, keepWider && old > fit ? old : fit);
}

void XAirportListCtrl::ForgetEstimates() {
  m_estimates.reset();
  m_estimatesIndex.reset();
  m_allAirportsWidths.reset();
  m_estimatesAfterPaint = false;
}

const CellWidthEstimates& XAirportListCtrl::Estimates() {
  if (!m_estimates) m_estimates = std::make_unique<CellWidthEstimates>(*m_model->facilityIndex(), *m_advances);
  return *m_estimates;
}

std::array<int, AirportResultModel::kColumnCount> XAirportListCtrl::CellsWidths() {
  if (!m_advances) {
    m_advances = std::make_unique<ByteAdvances>([this](uint8_t byte) {
      return fontMetrics().horizontalAdvance(QChar(char32_t(wexo::Windows1252CodePoint(byte))));
    });
  }
  const std::shared_ptr<const wexo::FacilityIndex> index = m_model->sharedIndex();
  if (m_estimatesIndex.lock() != index) {
    ForgetEstimates();
    m_estimatesIndex = index;
  }
  // A search lists each airport at most once: as many rows as airports is
  // every airport.
  const int32_t airports = index->isOpen() ? wexo::AirportCount(index->strIndex.get()) : -1;
  if (airports >= 0 && m_model->rows().size() == size_t(airports)) {
    if (!m_allAirportsWidths)
      m_allAirportsWidths = MeasureCandidates(CellWidthEstimates::WidestOfAll(*index, *m_advances));
    m_estimatesAfterPaint = !m_estimates;
    return *m_allAirportsWidths;
  }
  return MeasureCandidates(Estimates().CandidateTexts(m_model->rows()));
}

std::array<int, AirportResultModel::kColumnCount> XAirportListCtrl::MeasureCandidates(
    const CellWidthEstimates::Texts& candidates) {
  std::array<int, AirportResultModel::kColumnCount> result{};
  for (size_t c = 0; c < candidates.size(); ++c) {
    int widest = 0;
    for (const char* text : candidates[c]) widest = std::max(widest, CellTextWidth(text));
    result[c] = showGrid() ? widest + 1 : widest;
  }
  return result;
}

int XAirportListCtrl::CellTextWidth(const char* windows1252) {
  // What the delegate's size hint does for a cell of the model: the view's
  // item option with the cell's text, sized by the style.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.features |= QStyleOptionViewItem::HasDisplay;
  option.text = QString::fromStdString(wexo::Windows1252ToUtf8(wexo::ShownName(windows1252)));
  return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
}

int XAirportListCtrl::SelectionMark() const {
  const QModelIndex current = currentIndex();
  return current.isValid() && current.row() < m_model->rowCount() ? current.row() : -1;
}

void XAirportListCtrl::SetSelectionMark(int row) {
  if (row < 0 || row >= m_model->rowCount()) return;
  selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

void XAirportListCtrl::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (m_estimatesAfterPaint) {
    // A list of every airport is on screen: the estimates a narrower list
    // will need are worked out next, before the user's first keystroke is
    // likely to ask for them.
    m_estimatesAfterPaint = false;
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (m_model->facilityIndex() && m_model->sharedIndex() == m_estimatesIndex.lock()) Estimates();
        },
        Qt::QueuedConnection);
  }
  if (m_model->rowCount() > 0) {
    // With the focus, the current row is framed across all its cells, so
    // the keyboard's place shows even before anything is selected.
    const int row = SelectionMark();
    if (!hasFocus() || row < 0) return;
    const QRect first = visualRect(m_model->index(row, 0));
    const QRect last = visualRect(m_model->index(row, m_model->columnCount() - 1));
    // Drawn here, not by the style: some styles show a focus frame only
    // after a key press.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(first.united(last).adjusted(0, 0, -1, -1));
    return;
  }
  // The viewport begins under the header: the notice sits 5 pixels below it.
  QPainter painter(viewport());
  const QRect area = viewport()->rect();
  painter.fillRect(area, palette().brush(QPalette::Base));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(area.adjusted(0, 5, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromLatin1(kEmptyText));
}

void XAirportListCtrl::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  viewport()->update();
}

void XAirportListCtrl::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  viewport()->update();
}

void XAirportListCtrl::changeEvent(QEvent* event) {
  // A new style lays cells out anew.
  if (event->type() == QEvent::StyleChange) m_allAirportsWidths.reset();
  if (event->type() == QEvent::FontChange) {
    m_advances.reset();
    ForgetEstimates();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  }
  QTableView::changeEvent(event);
}
