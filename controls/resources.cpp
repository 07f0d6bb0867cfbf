#include "controls/resources.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>
#include <cmath>

// The resource files are compiled into the static window library; a program
// links their data only when something calls their initialisers, which must
// be named outside any namespace.
static void InitResourceFiles() {
  Q_INIT_RESOURCE(pictures);
  Q_INIT_RESOURCE(text);
}

namespace wexo::ui {

void InitResources() {
  static const bool done = (InitResourceFiles(), true);
  (void)done;
}

QIcon ProgramIcon() {
  InitResources();
  QIcon icon;
  for (const char* name : {"icon_128_16.png", "icon_128.png", "icon_128_48.png", "icon_128_64.png", "icon_128_256.png"})
    icon.addFile(QStringLiteral(":/pictures/") + QLatin1String(name));
  return icon;
}

QPixmap ProgramPicture(int bitmapId, qreal pixelRatio) {
  InitResources();
  const QPixmap bitmap(QStringLiteral(":/pictures/bitmap_%1.png").arg(bitmapId));
  if (bitmap.isNull() || pixelRatio <= 1.0) return bitmap;
  QSvgRenderer svg(QStringLiteral(":/svg/bitmap_%1.svg").arg(bitmapId));
  if (!svg.isValid()) return bitmap;
  const QSize size(int(std::lround(bitmap.width() * pixelRatio)), int(std::lround(bitmap.height() * pixelRatio)));
  QImage coverage(size, QImage::Format_ARGB32);
  coverage.fill(Qt::transparent);
  {
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing, true);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  // As the bitmaps were made: a pixel covered less than half is the pure
  // white ground the control leaves out; every other one takes the full
  // colour of its shape, and a drawn pure white is kept visible as 254.
  QImage picture(size, QImage::Format_RGB32);
  if (bitmapId == kAboutPictureId) {
    // The about box's scene fills its frame: drawn over white, as its bitmap.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, coverage);
    painter.end();
    QPixmap result = QPixmap::fromImage(picture);
    result.setDevicePixelRatio(pixelRatio);
    return result;
  }
  for (int y = 0; y < size.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const QRgb p = in[x];
      if (qAlpha(p) < 128)
        out[x] = qRgb(255, 255, 255);
      else if ((p & 0xFFFFFF) == 0xFFFFFF)
        out[x] = qRgb(254, 254, 254);
      else
        out[x] = qRgb(qRed(p), qGreen(p), qBlue(p));
    }
  }
  QPixmap result = QPixmap::fromImage(picture);
  result.setDevicePixelRatio(pixelRatio);
  return result;
}

QCursor HandCursor() {
  InitResources();
  return QCursor(QPixmap(QStringLiteral(":/cursors/hand_132.png")), kHandCursorHotSpot.x(), kHandCursorHotSpot.y());
}

}  // namespace wexo::ui
