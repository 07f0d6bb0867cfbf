#pragma once
// The map pane beside the results list: land and borders, every row of the
// list as a point, the current row with its name, and the Near centre with
// its distance ring. The wheel zooms about the pointer, a drag pans, a click
// on a point chooses its row and a double click opens it; + and - zoom and
// the arrow keys pan.
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "facility/geo.h"
#include "facility/world_map.h"

class XAirportMap : public QWidget {
  Q_OBJECT
 public:
  // The widest the world is drawn, in pixels (about 10 m a pixel).
  static constexpr double kMaxWorldPx = 256.0 * (1 << 17);
  // How near to a point a click must land to choose it, in pixels.
  static constexpr int kPickRadius = 6;

  explicit XAirportMap(QWidget* parent = nullptr);

  // The outlines to draw (none: a plain sea). Shared: every map draws the same.
  void SetWorldMap(std::shared_ptr<const wexo::WorldMap> map);
  // The program's own outlines, read once from the file installed beside the
  // sample data; null when it cannot be read.
  static std::shared_ptr<const wexo::WorldMap> InstalledWorldMap();

  // One point per row of the list, as x, y pairs on the square world (NaN for
  // a row whose position is unknown). The view is fitted to them (or to the
  // ring when a centre is set) when `fit`.
  void SetPoints(std::vector<float> xy, bool fit);
  size_t pointCount() const { return m_xy.size() / 2; }
  // The row drawn highlighted with its name (-1: none); the view moves when
  // it lies outside.
  void SetCurrentRow(int row, const QString& name);
  int currentRow() const { return m_current; }
  // The Near centre, the radius of its ring and the radius of the inner ring
  // the rows lie beyond (none: not drawn).
  void SetCentre(std::optional<wexo::GeoPoint> centre, std::optional<double> radiusNm,
                 std::optional<double> minRadiusNm = std::nullopt);

  // The view: the whole world fitted to the pane, or one fitted to a box of
  // the square world.
  void ShowWholeWorld();
  void FitBox(double x0, double y0, double x1, double y1);
  const wexo::MapView& view() const { return m_view; }
  // Zooms by `factor` keeping the place under `pixel` where it is.
  void ZoomAbout(QPointF pixel, double factor);
  void PanBy(QPointF pixels);

  // The pixel of a row's point (none without a position), and the row whose
  // point lies nearest to `pixel` within kPickRadius (-1: none).
  std::optional<QPointF> PixelOfRow(int row) const;
  int RowAt(QPointF pixel) const;

  // Draws the whole map into `painter` over `size` (the pane's paint, and
  // what the benchmark times).
  void Render(QPainter& painter, QSize size);

  QSize sizeHint() const override { return {320, 240}; }
  QSize minimumSizeHint() const override { return {120, 90}; }

 signals:
  // A click chose the row of a point; a double click opens it.
  void rowClicked(int row);
  void rowActivated(int row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ClampView();
  void KeepRowInView(int row);
  void UpdateAccessibleText();
  void DrawPoints(QPainter& painter, QSize size);
  double MinWorldPx() const;
  const QPainterPath& LandPath(int detail);
  const QPainterPath& BorderPath(int detail);

  std::shared_ptr<const wexo::WorldMap> m_map;
  QPainterPath m_land[2];  // 1:110m, 1:50m, on the square world
  QPainterPath m_borders[2];
  bool m_pathsMade[2] = {false, false};

  std::vector<float> m_xy;
  int m_current = -1;
  QString m_currentName;
  std::optional<wexo::GeoPoint> m_centre;
  std::optional<double> m_radiusNm;
  std::optional<double> m_minRadiusNm;

  wexo::MapView m_view;
  bool m_viewSet = false;
  QImage m_pointLayer;
  std::vector<uint8_t> m_bins;

  QPointF m_pressAt;
  QPointF m_lastDrag;
  bool m_pressed = false;
  bool m_dragging = false;
};
