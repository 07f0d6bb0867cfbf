#include "controls/XMaskedBitmap.h"

#include <QPainter>

XMaskedBitmap::XMaskedBitmap(QWidget* parent) : QWidget(parent) {}

void XMaskedBitmap::setPicture(const QPixmap& picture) {
  picture_ = picture;
  update();
}

void XMaskedBitmap::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}
