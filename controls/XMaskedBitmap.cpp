#include "controls/XMaskedBitmap.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "controls/resources.h"

XMaskedBitmap::XMaskedBitmap(QWidget* parent) : QWidget(parent), m_transparentColor(255, 255, 255) {
  wexo::ui::InitResources();
  // Nothing of our own behind the picture: the parent's background is what
  // the left-out pixels show.
  setAutoFillBackground(false);
}

void XMaskedBitmap::setPicture(const QPixmap& picture) {
  m_picture = picture;
  update();
}

QSize XMaskedBitmap::sizeHint() const {
  return m_picture.isNull() ? QWidget::sizeHint() : m_picture.deviceIndependentSize().toSize();
}

void XMaskedBitmap::paintEvent(QPaintEvent*) {
  if (m_picture.isNull()) return;
  // Each paint builds its picture and mask afresh, from the bitmap's top-left
  // corner and no larger than the control; the mask holds exactly the pixels
  // whose colour equals the transparent colour in the picture's 32-bit form,
  // so a pixel that is only nearly white is drawn.
  // The sizes are in the picture's device pixels: a picture drawn for a
  // screen of a higher pixel ratio keeps all of them.
  const qreal ratio = m_picture.devicePixelRatio();
  const QRect client = rect();
  const QSize size(qMin(int(client.width() * ratio), m_picture.width()),
                   qMin(int(client.height() * ratio), m_picture.height()));
  if (size.isEmpty()) return;
  const QImage image = m_picture.toImage().convertToFormat(QImage::Format_RGB32).copy(QRect(QPoint(0, 0), size));
  QImage masked(size, QImage::Format_ARGB32);
  masked.setDevicePixelRatio(ratio);
  const QRgb key = m_transparentColor.rgb() & 0xFFFFFF;
  for (int y = 0; y < size.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const QRgb colour = in[x] & 0xFFFFFF;
      out[x] = colour == key ? 0 : (0xFF000000u | colour);
    }
  }
  QPainter painter(this);
  painter.drawImage(0, 0, masked);
}
