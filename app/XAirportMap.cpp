#include "app/XAirportMap.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

QColor Mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Outlines on the square world, for the painter to scale. The atlas cuts
// no outline at the antimeridian: a line that crosses it jumps from one edge
// of the map to the other. A border breaks there; a land ring (Chukotka,
// Fiji) is followed across as one shape past the edge and drawn a second
// time a world's width over, so each side shows its half. A ring round a
// pole (Antarctica) runs along the edge and stays as it is.
void AddLines(const wexo::MapLayer& layer, bool closed, QPainterPath& path) {
  constexpr int32_t kHalfTurn = 180 * wexo::kMapUnitsPerDegree;
  QPolygonF ring;
  for (size_t line = 0; line < layer.lineCount(); ++line) {
    const uint32_t begin = layer.starts[line], end = layer.starts[line + 1];
    ring.clear();
    double shift = 0;  // in turns
    double least = 0, most = 0;
    for (uint32_t i = begin; i < end; ++i) {
      const wexo::MapVertex& v = layer.vertices[i];
      if (i > begin) {
        const int32_t step = v.lon - layer.vertices[i - 1].lon;
        if (step > kHalfTurn || step < -kHalfTurn) {
          if (!closed) {
            if (ring.size() > 1) path.addPolygon(ring);
            ring.clear();
          } else {
            shift += step > 0 ? -1 : 1;
          }
        }
      }
      const wexo::MapXY xy =
          wexo::ProjectMercator({v.lat / double(wexo::kMapUnitsPerDegree), v.lon / double(wexo::kMapUnitsPerDegree)});
      ring << QPointF(xy.x + shift, xy.y);
      least = std::min(least, xy.x + shift);
      most = std::max(most, xy.x + shift);
    }
    if (!closed) {
      if (ring.size() > 1) path.addPolygon(ring);
      continue;
    }
    // Round a pole: the ring ends a world's width from where it began.
    const bool roundAPole = shift != 0;
    if (roundAPole) {
      // As the atlas has it: its jump runs along the map's edge.
      ring.clear();
      for (uint32_t i = begin; i < end; ++i) {
        const wexo::MapVertex& v = layer.vertices[i];
        const wexo::MapXY xy =
            wexo::ProjectMercator({v.lat / double(wexo::kMapUnitsPerDegree), v.lon / double(wexo::kMapUnitsPerDegree)});
        ring << QPointF(xy.x, xy.y);
      }
    }
    path.addPolygon(ring);
    path.closeSubpath();
    if (!roundAPole && (most > 1 || least < 0)) {
      path.addPolygon(ring.translated(most > 1 ? -1 : 1, 0));
      path.closeSubpath();
    }
  }
}

// Whole-world views draw the coarse outlines; closer in, the detailed ones.
constexpr double kDetailFromWorldPx = 3000;

}  // namespace

XAirportMap::XAirportMap(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  setAccessibleName(QStringLiteral("Map of 0 airports"));
}

std::shared_ptr<const wexo::WorldMap> XAirportMap::InstalledWorldMap() {
  static std::once_flag once;
  static std::shared_ptr<const wexo::WorldMap> map;
  std::call_once(once, [] {
    // Installed beside the sample data; the source tree's copy when the
    // program runs from its build folder.
    QStringList candidates = {QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                              QStringLiteral("/" WEXO_INSTALLED_DATA_FROM_BIN "/world-map.bin"))};
#ifdef WEXO_SOURCE_DATA_DIR
    candidates << QStringLiteral(WEXO_SOURCE_DATA_DIR "/world-map.bin");
#endif
    for (const QString& path : candidates) {
      if (!QFile::exists(path)) continue;
      auto read = std::make_shared<wexo::WorldMap>();
      if (wexo::ReadWorldMapFile(QFile::encodeName(path).toStdString(), *read)) {
        map = std::move(read);
        return;
      }
    }
  });
  return map;
}

void XAirportMap::SetWorldMap(std::shared_ptr<const wexo::WorldMap> map) {
  m_map = std::move(map);
  for (int i = 0; i < 2; ++i) {
    m_land[i] = {};
    m_borders[i] = {};
    m_pathsMade[i] = false;
  }
  update();
}

const QPainterPath& XAirportMap::LandPath(int detail) {
  const int i = detail == 50 ? 1 : 0;
  if (!m_pathsMade[i]) {
    m_pathsMade[i] = true;
    m_land[i].setFillRule(Qt::OddEvenFill);
    if (m_map) {
      if (const wexo::MapLayer* land = m_map->Find(wexo::MapLayerKind::kLand, detail)) AddLines(*land, true, m_land[i]);
      if (const wexo::MapLayer* borders = m_map->Find(wexo::MapLayerKind::kBorders, detail))
        AddLines(*borders, false, m_borders[i]);
    }
  }
  return m_land[i];
}

const QPainterPath& XAirportMap::BorderPath(int detail) {
  LandPath(detail);
  return m_borders[detail == 50 ? 1 : 0];
}

// ---- Rows ------------------------------------------------------------------

void XAirportMap::SetPoints(std::vector<float> xy, bool fit) {
  m_xy = std::move(xy);
  if (m_current >= int(pointCount())) m_current = -1;
  if (fit) {
    if (m_centre && m_radiusNm) {
      double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
      const wexo::MapXY c = wexo::ProjectMercator(*m_centre);
      for (const wexo::GeoPoint& p : wexo::GreatCircleRing(*m_centre, *m_radiusNm, 64)) {
        wexo::MapXY xy = wexo::ProjectMercator(p);
        xy.x += std::round(c.x - xy.x);  // the side of the antimeridian the centre is on
        x0 = std::min(x0, xy.x), y0 = std::min(y0, xy.y), x1 = std::max(x1, xy.x), y1 = std::max(y1, xy.y);
      }
      FitBox(x0, y0, x1, y1);
    } else {
      double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
      for (size_t i = 0; i < pointCount(); ++i) {
        const float x = m_xy[2 * i], y = m_xy[2 * i + 1];
        if (std::isnan(x)) continue;
        x0 = std::min(x0, double(x)), y0 = std::min(y0, double(y)), x1 = std::max(x1, double(x)),
        y1 = std::max(y1, double(y));
      }
      if (x1 >= x0)
        FitBox(x0, y0, x1, y1);
      else
        ShowWholeWorld();
    }
  }
  UpdateAccessibleText();
  update();
}

void XAirportMap::SetCurrentRow(int row, const QString& name) {
  m_current = row >= 0 && row < int(pointCount()) ? row : -1;
  m_currentName = name;
  if (m_current >= 0) KeepRowInView(m_current);
  UpdateAccessibleText();
  update();
}

void XAirportMap::SetCentre(std::optional<wexo::GeoPoint> centre, std::optional<double> radiusNm,
                            std::optional<double> minRadiusNm) {
  m_centre = centre;
  m_radiusNm = centre ? radiusNm : std::nullopt;
  m_minRadiusNm = centre ? minRadiusNm : std::nullopt;
  UpdateAccessibleText();
  update();
}

void XAirportMap::UpdateAccessibleText() {
  size_t placed = 0;
  for (size_t i = 0; i < pointCount(); ++i) placed += !std::isnan(m_xy[2 * i]);
  const QString name = QStringLiteral("Map of %1 airport%2").arg(placed).arg(placed == 1 ? "" : "s");
  QStringList description{name};
  if (m_current >= 0 && !m_currentName.isEmpty()) description << QStringLiteral("selected: ") + m_currentName;
  if (m_centre) {
    QString centre = QStringLiteral("centre %1, %2").arg(m_centre->latDeg, 0, 'f', 3).arg(m_centre->lonDeg, 0, 'f', 3);
    if (m_radiusNm) centre += QStringLiteral(", ring of %1 nm").arg(*m_radiusNm);
    if (m_minRadiusNm) centre += QStringLiteral(", inner ring of %1 nm").arg(*m_minRadiusNm);
    description << centre;
  }
  if (accessibleName() != name) setAccessibleName(name);
  setAccessibleDescription(description.join(QStringLiteral("; ")));
}

std::optional<QPointF> XAirportMap::PixelOfRow(int row) const {
  if (row < 0 || row >= int(pointCount()) || std::isnan(m_xy[2 * row])) return std::nullopt;
  return QPointF(m_view.PixelX(m_xy[2 * row]), m_view.PixelY(m_xy[2 * row + 1]));
}

int XAirportMap::RowAt(QPointF pixel) const {
  // From the view's pixel back to the square world once, then distances there.
  const double px = (pixel.x() - m_view.originX) / m_view.worldPx;
  const double py = (pixel.y() - m_view.originY) / m_view.worldPx;
  const double reach = kPickRadius / m_view.worldPx;
  double best = reach * reach;
  int found = -1;
  for (size_t i = 0; i < pointCount(); ++i) {
    const double dx = m_xy[2 * i] - px, dy = m_xy[2 * i + 1] - py;
    const double d = dx * dx + dy * dy;  // NaN never compares less
    // The current row wins a tie with a point drawn under it.
    if (d < best || (d <= best && int(i) == m_current)) {
      best = d;
      found = int(i);
    }
  }
  return found;
}

// ---- View ------------------------------------------------------------------

double XAirportMap::MinWorldPx() const { return std::max(64.0, double(std::min(width(), height()))); }

void XAirportMap::ShowWholeWorld() {
  // The whole width of the world, as tall as the pane lets it.
  m_view.worldPx = std::max(MinWorldPx(), double(width()));
  m_view.originX = (width() - m_view.worldPx) / 2;
  m_view.originY = (height() - m_view.worldPx) / 2;
  m_viewSet = true;
  ClampView();
  update();
}

void XAirportMap::FitBox(double x0, double y0, double x1, double y1) {
  const double margin = 0.12;
  const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
  double worldPx = std::min(width() * (1 - 2 * margin) / w, height() * (1 - 2 * margin) / h);
  // A single airport is shown with some country round it.
  worldPx = std::clamp(worldPx, MinWorldPx(), 256.0 * (1 << 12));
  m_view.worldPx = worldPx;
  m_view.originX = width() / 2.0 - (x0 + x1) / 2 * worldPx;
  m_view.originY = height() / 2.0 - (y0 + y1) / 2 * worldPx;
  m_viewSet = true;
  ClampView();
  update();
}

void XAirportMap::ZoomAbout(QPointF pixel, double factor) {
  const double worldPx = std::clamp(m_view.worldPx * factor, MinWorldPx(), kMaxWorldPx);
  const double f = worldPx / m_view.worldPx;
  m_view.originX = pixel.x() - (pixel.x() - m_view.originX) * f;
  m_view.originY = pixel.y() - (pixel.y() - m_view.originY) * f;
  m_view.worldPx = worldPx;
  ClampView();
  update();
}

void XAirportMap::PanBy(QPointF pixels) {
  m_view.originX += pixels.x();
  m_view.originY += pixels.y();
  ClampView();
  update();
}

void XAirportMap::ClampView() {
  // The world stays on the pane: an axis narrower than the pane is centred,
  // a wider one never shows more than the pane's own width of void.
  auto clampAxis = [](double& origin, double worldPx, int extent) {
    if (worldPx <= extent)
      origin = (extent - worldPx) / 2;
    else
      origin = std::clamp(origin, extent - worldPx, 0.0);
  };
  clampAxis(m_view.originX, m_view.worldPx, width());
  clampAxis(m_view.originY, m_view.worldPx, height());
}

void XAirportMap::KeepRowInView(int row) {
  const std::optional<QPointF> at = PixelOfRow(row);
  if (!at) return;
  const QRectF inner = QRectF(rect()).adjusted(24, 24, -24, -24);
  if (inner.contains(*at)) return;
  PanBy(QPointF(width() / 2.0, height() / 2.0) - *at);
}

void XAirportMap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!m_viewSet) {
    ShowWholeWorld();
    return;
  }
  m_view.worldPx = std::max(m_view.worldPx, MinWorldPx());
  ClampView();
}

void XAirportMap::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

// ---- Painting --------------------------------------------------------------

void XAirportMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Render(painter, size());
}

void XAirportMap::Render(QPainter& painter, QSize size) {
  const QPalette& pal = palette();
  const QColor base = pal.color(QPalette::Base), text = pal.color(QPalette::Text);
  const bool dark = base.lightnessF() < 0.5;
  const QColor sea = Mix(base, QColor(40, 110, 190), dark ? 0.30 : 0.16);
  const QColor land = Mix(base, text, dark ? 0.16 : 0.07);
  const QColor coast = Mix(land, text, 0.25);
  const QColor border = Mix(land, text, 0.40);
  painter.fillRect(QRect(QPoint(0, 0), size), sea);

  const int detail = m_view.worldPx < kDetailFromWorldPx ? 110 : 50;
  painter.save();
  painter.translate(m_view.originX, m_view.originY);
  painter.scale(m_view.worldPx, m_view.worldPx);
  QPen coastPen(coast, 0);  // cosmetic: one pixel at any zoom
  painter.setPen(coastPen);
  painter.setBrush(land);
  painter.drawPath(LandPath(detail));
  QPen borderPen(border, 0, Qt::DashLine);
  painter.setPen(borderPen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(BorderPath(detail));
  painter.restore();

  painter.setRenderHint(QPainter::Antialiasing, true);
  // The ring and its centre.
  const QColor ringColour = dark ? QColor(255, 196, 64) : QColor(200, 90, 0);
  if (m_centre) {
    const wexo::MapXY c = wexo::ProjectMercator(*m_centre);
    const QPointF cp(m_view.PixelX(c.x), m_view.PixelY(c.y));
    auto ringPolygon = [&](double radiusNm) {
      QPolygonF ring;
      for (const wexo::GeoPoint& p : wexo::GreatCircleRing(*m_centre, radiusNm, 180)) {
        wexo::MapXY xy = wexo::ProjectMercator(p);
        xy.x += std::round(c.x - xy.x);
        ring << QPointF(m_view.PixelX(xy.x), m_view.PixelY(xy.y));
      }
      return ring;
    };
    const bool outer = m_radiusNm && *m_radiusNm > 0;
    const bool inner = m_minRadiusNm && *m_minRadiusNm > 0;
    if (outer || inner) {
      // The band the rows lie in is shaded: inside the ring and, with an
      // inner ring, outside that one.
      QPainterPath band;
      band.setFillRule(Qt::OddEvenFill);
      for (const std::optional<double>& radius : {m_radiusNm, m_minRadiusNm}) {
        if (!radius || *radius <= 0) continue;
        band.addPolygon(ringPolygon(*radius));
        band.closeSubpath();  // a ring drawn round, with no seam
      }
      QColor fill = ringColour;
      fill.setAlphaF(0.10f);
      painter.setPen(QPen(ringColour, 2));
      painter.setBrush(outer ? QBrush(fill) : QBrush(Qt::NoBrush));
      painter.drawPath(band);
    }
    painter.setPen(QPen(ringColour, 2));
    painter.drawLine(cp + QPointF(-7, 0), cp + QPointF(7, 0));
    painter.drawLine(cp + QPointF(0, -7), cp + QPointF(0, 7));
  }

  DrawPoints(painter, size);

  if (const std::optional<QPointF> at = PixelOfRow(m_current)) {
    const QColor mark(220, 30, 40);
    painter.setPen(QPen(dark ? Qt::black : Qt::white, 2));
    painter.setBrush(mark);
    painter.drawEllipse(*at, 5.5, 5.5);
    if (!m_currentName.isEmpty()) {
      const QFontMetrics fm(font());
      const double w = fm.horizontalAdvance(m_currentName) + 8, h = fm.height() + 4;
      // On the right of the point, else on its left, else under (or over)
      // it: the name stays on the pane.
      QRectF placed(at->x() + 9, at->y() - h / 2, w, h);
      if (placed.right() > size.width()) placed.moveRight(at->x() - 9);
      if (placed.left() < 0) {
        placed.moveLeft(std::clamp(at->x() - w / 2, 2.0, std::max(2.0, size.width() - w - 2)));
        placed.moveTop(at->y() + h + 8 > size.height() ? at->y() - h - 8 : at->y() + 8);
      }
      painter.setPen(QPen(Mix(pal.color(QPalette::ToolTipBase), text, 0.4), 1));
      painter.setBrush(pal.color(QPalette::ToolTipBase));
      painter.drawRoundedRect(placed, 3, 3);
      painter.setPen(pal.color(QPalette::ToolTipText));
      painter.drawText(placed, Qt::AlignCenter, m_currentName);
    }
  }
  if (hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(1, 1), size - QSize(2, 2)));
  }
}

void XAirportMap::DrawPoints(QPainter& painter, QSize size) {
  const int w = size.width(), h = size.height();
  if (w <= 0 || h <= 0 || m_xy.empty()) return;
  // Points are counted per pixel first, so a million of them cost one pass
  // over the points and one over the pixels, however many share a pixel.
  m_bins.assign(size_t(w) * size_t(h), 0);
  const size_t shown = wexo::BinPointsToPixels(m_xy.data(), pointCount(), m_view, w, h, m_bins.data());
  // A few points are drawn larger than a crowd.
  const int dotRadius = shown > 3000 ? 1 : 2;
  if (m_pointLayer.size() != size) m_pointLayer = QImage(size, QImage::Format_ARGB32_Premultiplied);
  m_pointLayer.fill(Qt::transparent);
  const bool dark = palette().color(QPalette::Base).lightnessF() < 0.5;
  const QRgb dot = dark ? qRgb(120, 200, 255) : qRgb(20, 70, 170);
  const QRgb rim = dark ? qRgb(10, 30, 60) : qRgb(255, 255, 255);
  // A square dot (3 x 3 pixels in a crowd, 5 x 5 for a few) with a rim of
  // the other shade where it stands alone; the dots of neighbouring pixels
  // merge into a patch.
  const int stride = int(m_pointLayer.bytesPerLine() / 4);
  auto* bits = reinterpret_cast<QRgb*>(m_pointLayer.bits());
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = m_bins.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) {
      if (!row[x]) continue;
      const int outer = dotRadius + 1;
      for (int dy = -outer; dy <= outer; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= h) continue;
        QRgb* line = bits + size_t(yy) * size_t(stride);
        for (int dx = -outer; dx <= outer; ++dx) {
          const int xx = x + dx;
          if (xx < 0 || xx >= w) continue;
          const bool inner = std::abs(dx) <= dotRadius && std::abs(dy) <= dotRadius;
          if (inner)
            line[xx] = dot;
          else if (!(std::abs(dx) == outer && std::abs(dy) == outer) && line[xx] != dot)
            line[xx] = rim;
        }
      }
    }
  }
  painter.drawImage(QPoint(0, 0), m_pointLayer);
}

// ---- Mouse and keys --------------------------------------------------------

void XAirportMap::wheelEvent(QWheelEvent* event) {
  const double steps = event->angleDelta().y() / 120.0;
  if (steps != 0) ZoomAbout(event->position(), std::pow(1.5, steps));
  event->accept();
}

void XAirportMap::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  m_pressed = true;
  m_dragging = false;
  m_pressAt = m_lastDrag = event->position();
}

void XAirportMap::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pressed) return;
  if (!m_dragging && (event->position() - m_pressAt).manhattanLength() >= 4) {
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
  }
  if (m_dragging) {
    PanBy(event->position() - m_lastDrag);
    m_lastDrag = event->position();
  }
}

void XAirportMap::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_pressed) return QWidget::mouseReleaseEvent(event);
  m_pressed = false;
  if (m_dragging) {
    m_dragging = false;
    unsetCursor();
    return;
  }
  const int row = RowAt(event->position());
  if (row >= 0) emit rowClicked(row);
}

void XAirportMap::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int row = RowAt(event->position());
  if (row >= 0) emit rowActivated(row);
}

void XAirportMap::keyPressEvent(QKeyEvent* event) {
  const QPointF middle(width() / 2.0, height() / 2.0);
  const double step = std::max(16, std::min(width(), height()) / 8);
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomAbout(middle, 1.5); break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: ZoomAbout(middle, 1 / 1.5); break;
    case Qt::Key_Left: PanBy({step, 0}); break;
    case Qt::Key_Right: PanBy({-step, 0}); break;
    case Qt::Key_Up: PanBy({0, step}); break;
    case Qt::Key_Down: PanBy({0, -step}); break;
    case Qt::Key_Home: ShowWholeWorld(); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}
