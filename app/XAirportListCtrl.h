#pragma once
// The results list: six columns over AirportResultModel, grid lines, whole
// rows selected one at a time, every row of even position tinted light
// green, a notice when there is nothing to show, columns fitted to their
// contents, and the ordering of rows by a click on a heading, shown by the
// sort indicator of the heading ordered by.
#include <QTableView>
#include <array>
#include <memory>
#include <optional>

#include "app/AirportResultModel.h"
#include "app/CellWidthEstimates.h"
#include "controls/colour_contrast.h"
#include "index/airport_search.h"

class XAirportListCtrl : public QTableView {
  Q_OBJECT
 public:
  // The tint of rows 0, 2, 4, ...: light green in a light palette, and a
  // darker green of the same hue in a dark one, where the light green glares.
  static constexpr QRgb kEvenRowColor = qRgb(117, 206, 117);
  static constexpr QRgb kDarkEvenRowColor = qRgb(47, 82, 47);
  static constexpr const char* kEmptyText = "There are no airports to show";
  // The least share of the list's width a capped name column keeps.
  static constexpr double kNameShareFloor = 1.0 / 3;
  // The widest the city, state/province and country/region columns are
  // fitted to, in average character widths: a few names of tens of
  // thousands are far longer than the rest and would push the other
  // columns out of view. A cut cell shows its whole text as its tip.
  static constexpr int kPlaceColumnChars = 26;
  // What the five columns beside the name need at most, with the place
  // columns capped: the room a list must have to show every column.
  int OtherColumnsMostWidth() const;

  explicit XAirportListCtrl(QWidget* parent = nullptr);

  AirportResultModel* results() const { return m_model; }
  int rowCountShown() const { return m_model->rowCount(); }

  // The ordering state: the column last ordered by and its direction.
  int sortColumn() const { return m_ordering.sortColumn(); }
  bool sortAscending() const { return m_ordering.sortAscending(); }

  // A click on heading `column`: beeps on an empty list (or while the rows
  // are locked), else orders the rows by the heading-click rules.
  void OnColumnClick(int column);
  // With the distance columns shown, moves them to right after the identifier.
  void PlaceDistanceColumns();
  // Orders the rows by `column` in the present direction (after a search
  // from the name or identifier field).
  void SortResults(int column);
  // Orders the rows by distance, nearest first (after a search near a place).
  void SortNearestFirst();

  // Fits every column to the wider of its widest cell and its heading (to
  // its heading alone while the list is empty); with keepWider a column
  // already wider than that keeps its width. The name column is fitted to at
  // most NameWidthCap.
  void AutoSizeColumns(bool keepWider);
  void AutoSizeColumn(int column, bool keepWider);

  // While locked (the loader owns the rows) heading clicks and row commands
  // are refused.
  void SetRowsLocked(bool locked) { m_locked = locked; }
  bool rowsLocked() const { return m_locked; }

  // The text colour of a row tinted kEvenRowColor: the palette's window
  // text where it reads well on the tint, else black or white, whichever
  // stands out more (a dark palette's light text would vanish on it).
  static QColor TextOnTint(const QColor& windowText, const QColor& tint = QColor(kEvenRowColor));
  // The tint for a palette: kDarkEvenRowColor when its base is darker than
  // its text (a dark palette), else kEvenRowColor.
  static QColor TintFor(const QPalette& palette);
  // The contrast of two colours as the accessibility guidelines define it
  // (1 to 21); text of normal size reads well from 4.5 on.
  static double Contrast(const QColor& a, const QColor& b);
  static constexpr double kReadableContrast = wexo::ui::kReadableContrast;

  // Each column's fit for the present rows: the wider of its widest cell and
  // its heading, the name column at most NameWidthCap. Rows must be listed.
  std::array<int, AirportResultModel::kColumnCount> FittedWidths();
  // The widest the name column is fitted to, given every column's fitted
  // width: what the other columns leave of the list's visible width, at
  // least kNameShareFloor of that width and at least the heading.
  int NameWidthCap(const std::array<int, AirportResultModel::kColumnCount>& fits) const;

  // The row at the selection mark, or -1 when the mark is on no row.
  int SelectionMark() const;
  // Puts the selection mark on `row` without selecting it.
  void SetSelectionMark(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  // A cell too narrow for its text (the capped name column) shows the whole
  // text as its tooltip.
  bool viewportEvent(QEvent* event) override;

 private:
  // The width each column's widest cell needs, all six in one pass over the rows.
  std::array<int, AirportResultModel::kColumnCount> CellsWidths();
  // The widest of the candidates' cells laid out in a column, grid line included.
  std::array<int, AirportResultModel::kColumnCount> MeasureCandidates(const CellWidthEstimates::Texts& candidates);
  // The width a cell of this text takes, as the list's delegate lays it out.
  int CellTextWidth(const char* windows1252);
  int CellTextWidth(const QString& text);
  // The estimates of every airport of the index shown, worked out now if
  // they are not yet.
  const CellWidthEstimates& Estimates();
  void ForgetEstimates();
  // The widest a place column is fitted to (kPlaceColumnChars).
  int PlaceColumnCap() const;
  // Shows the order the rows stand in on its column's heading.
  void UpdateSortIndicator();

  AirportResultModel* m_model;
  wexo::ResultOrdering m_ordering;
  bool m_locked = false;
  // The width of each Windows-1252 byte in the list's font.
  std::unique_ptr<ByteAdvances> m_advances;
  // For the index and font in use: the fitted widths of a list of every
  // airport (a Backspace back to an empty field then measures nothing), and
  // each airport's estimated cell widths, which only a list of some of the
  // airports needs. A list of every airport leaves the estimates to be worked
  // out once it has been painted (m_estimatesAfterPaint), so that the first
  // list of a start is shown without waiting for them.
  std::unique_ptr<CellWidthEstimates> m_estimates;
  std::weak_ptr<const wexo::FacilityIndex> m_estimatesIndex;
  std::optional<std::array<int, AirportResultModel::kColumnCount>> m_allAirportsWidths;
  bool m_estimatesAfterPaint = false;
};
