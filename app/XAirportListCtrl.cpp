#include "app/XAirportListCtrl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/feedback.h"
#include "platform/windows1252.h"

namespace {

// Tints by the row's present position, so the tint follows the order on
// screen, not the airports.
class RowTintDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const bool tinted = index.row() % 2 == 0;
    option->backgroundBrush =
        tinted ? QBrush(QColor(XAirportListCtrl::kEvenRowColor)) : option->palette.brush(QPalette::Base);
    const QColor text = option->palette.color(QPalette::WindowText);
    option->palette.setColor(QPalette::Text, tinted ? XAirportListCtrl::TextOnTint(text) : text);
  }
};

// Rows whose estimated width comes this close to the widest are measured
// exactly: the estimate (the sum of the letters' advances) differs from the
// laid-out text only by kerning.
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

constexpr double kCandidateShare = 0.9;
constexpr size_t kMaxCandidates = 64;

}  // namespace

XAirportListCtrl::XAirportListCtrl(QWidget* parent) : QTableView(parent), model_(new AirportResultModel(this)) {
  setModel(model_);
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
  connect(model_, &QAbstractItemModel::modelReset, this, &XAirportListCtrl::UpdateSortIndicator);
  connect(model_, &QAbstractItemModel::layoutChanged, this, &XAirportListCtrl::UpdateSortIndicator);
  UpdateSortIndicator();
}

QColor XAirportListCtrl::TextOnTint(const QColor& windowText) {
  const QColor tint(kEvenRowColor);
  if (Contrast(windowText, tint) >= kReadableContrast) return windowText;
  return Contrast(Qt::black, tint) >= Contrast(Qt::white, tint) ? QColor(Qt::black) : QColor(Qt::white);
}

void XAirportListCtrl::UpdateSortIndicator() {
  // -1 shows no indicator: the order of the rows is not known.
  horizontalHeader()->setSortIndicator(model_->orderColumn(),
                                       model_->orderAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void XAirportListCtrl::OnColumnClick(int column) {
  // While the loader owns the rows, a click is refused like one on an
  // empty list.
  if (locked_ || !ordering_.ColumnClick(column, size_t(model_->rowCount()))) {
    wexo::ui::Beep(800, 80);
    // The header turned its indicator on the click: it goes back.
    UpdateSortIndicator();
    return;
  }
  wexo::ui::BusyCursor busy;
  model_->SortRows(ordering_.sortColumn(), ordering_.sortAscending());
  UpdateSortIndicator();
}

void XAirportListCtrl::SortResults(int column) {
  ordering_.SortResults(column);
  if (model_->rowCount() == 0) return;
  wexo::ui::BusyCursor busy;
  model_->SortRows(ordering_.sortColumn(), ordering_.sortAscending());
}

void XAirportListCtrl::AutoSizeColumns(bool keepWider) {
  wexo::ui::BusyCursor busy;
  setUpdatesEnabled(false);
  // The cells of every column are measured in one pass over the rows.
  std::array<int, AirportResultModel::kColumnCount> cells{};
  if (model_->rowCount() > 0) cells = CellsWidths();
  for (int column = 0; column < horizontalHeader()->count(); ++column) {
    const int heading = horizontalHeader()->sectionSizeHint(column);
    if (model_->rowCount() == 0 || column >= AirportResultModel::kColumnCount) {
      setColumnWidth(column, heading);
      continue;
    }
    const int old = columnWidth(column);
    const int fit = std::max(cells[size_t(column)], heading);
    setColumnWidth(column, keepWider && old > fit ? old : fit);
  }
  setUpdatesEnabled(true);
  viewport()->update();
  horizontalHeader()->viewport()->update();
}

void XAirportListCtrl::AutoSizeColumn(int column, bool keepWider) {
  const int heading = horizontalHeader()->sectionSizeHint(column);
  if (model_->rowCount() == 0 || column < 0 || column >= AirportResultModel::kColumnCount) {
    setColumnWidth(column, heading);
    return;
  }
  const int old = columnWidth(column);
  const int fit = std::max(CellsWidths()[size_t(column)], heading);
  setColumnWidth(column, keepWider && old > fit ? old : fit);
}

void XAirportListCtrl::UpdateAdvances() {
  if (advanceValid_) return;
  const QFontMetrics fm(font());
  for (int b = 0; b < 256; ++b)
    advance_[size_t(b)] = fm.horizontalAdvance(QChar(char32_t(wexo::Windows1252CodePoint(uint8_t(b)))));
  advanceValid_ = true;
}

std::array<int, AirportResultModel::kColumnCount> XAirportListCtrl::CellsWidths() {
  constexpr size_t kColumns = AirportResultModel::kColumnCount;
  UpdateAdvances();
  // Estimate every cell cheaply (the sum of its letters' advances), then lay
  // out only the cells that may be the widest of their column.
  const size_t rows = size_t(model_->rowCount());
  if (estimatesIndex_.lock() != model_->sharedIndex()) {
    estimates_.clear();
    estimatesIndex_ = model_->sharedIndex();
  }
  std::vector<int> estimates(rows * kColumns);  // row by row, six columns each
  std::array<int, kColumns> widest{};
  for (size_t row = 0; row < rows; ++row) {
    const uint32_t entry = model_->rows()[row];
    auto [known, added] = estimates_.try_emplace(entry);
    if (added) {
      const wexo::AirportRowCells cells = model_->RowCells(int(row));
      const char* texts[kColumns] = {cells.name, cells.ident, cells.city, cells.state, cells.country, cells.region};
      for (size_t c = 0; c < kColumns; ++c) {
        int width = 0;
        for (const char* p = texts[c]; *p; ++p) width += advance_[uint8_t(*p)];
        known->second[c] = width;
      }
    }
    int* out = &estimates[row * kColumns];
    for (size_t c = 0; c < kColumns; ++c) {
      out[c] = known->second[c];
      widest[c] = std::max(widest[c], out[c]);
    }
  }
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  std::array<int, kColumns> result{};
  std::vector<std::pair<int, int>> candidates;  // (estimate, row)
  for (size_t c = 0; c < kColumns; ++c) {
    const int threshold = int(widest[c] * kCandidateShare);
    candidates.clear();
    for (size_t row = 0; row < rows; ++row)
      if (estimates[row * kColumns + c] >= threshold) candidates.emplace_back(estimates[row * kColumns + c], int(row));
    if (candidates.size() > kMaxCandidates) {
      std::partial_sort(candidates.begin(), candidates.begin() + kMaxCandidates, candidates.end(), std::greater<>());
      candidates.resize(kMaxCandidates);
    }
    int hint = 0;
    for (const auto& [estimate, row] : candidates) {
      const QModelIndex index = model_->index(row, int(c));
      hint = std::max(hint, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    result[c] = showGrid() ? hint + 1 : hint;
  }
  return result;
}

int XAirportListCtrl::SelectionMark() const {
  const QModelIndex current = currentIndex();
  return current.isValid() && current.row() < model_->rowCount() ? current.row() : -1;
}

void XAirportListCtrl::SetSelectionMark(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
}

void XAirportListCtrl::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (model_->rowCount() > 0) {
    // With the focus, the current row is framed across all its cells, so
    // the keyboard's place shows even before anything is selected.
    const int row = SelectionMark();
    if (!hasFocus() || row < 0) return;
    const QRect first = visualRect(model_->index(row, 0));
    const QRect last = visualRect(model_->index(row, model_->columnCount() - 1));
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
  if (event->type() == QEvent::FontChange) {
    advanceValid_ = false;
    estimates_.clear();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  }
  QTableView::changeEvent(event);
}
