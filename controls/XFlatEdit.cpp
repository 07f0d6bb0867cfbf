#include "controls/XFlatEdit.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/flat_drawing.h"

namespace {

// The sunken edge is two pixels wide; the text keeps one more pixel clear of
// the face-coloured frame.
constexpr int kEdgeWidth = 2;

}  // namespace

XFlatEdit::XFlatEdit(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setTextMargins(kEdgeWidth + 1, kEdgeWidth + 1, kEdgeWidth + 1, kEdgeWidth + 1);
  ReadColors();
}

void XFlatEdit::ReadColors() {
  const QPalette& p = palette();
  m_clrFace = p.color(QPalette::Active, QPalette::Button);
  m_clrHighlight = p.color(QPalette::Active, QPalette::Light);
  m_clrShadow = p.color(QPalette::Active, QPalette::Dark);
}

QRect XFlatEdit::clientRect() const { return rect().adjusted(kEdgeWidth, kEdgeWidth, -kEdgeWidth, -kEdgeWidth); }

void XFlatEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  DrawClientEdge(painter);
  DrawEditFrame(painter);
}

void XFlatEdit::DrawClientEdge(QPainter& painter) const {
  const QPalette& p = palette();
  const QRect r = rect();
  wexo::ui::Draw3dRect(painter, r.left(), r.top(), r.right() + 1, r.bottom() + 1, m_clrShadow, m_clrHighlight);
  wexo::ui::Draw3dRect(painter, r.left() + 1, r.top() + 1, r.right(), r.bottom(),
                       p.color(QPalette::Active, QPalette::Shadow), p.color(QPalette::Active, QPalette::Midlight));
}

void XFlatEdit::DrawEditFrame(QPainter& painter) const {
  // Everything is drawn as on the edit's client area: the rings outside it
  // are cut away, so what shows is the face-coloured frame on the client
  // area's outermost pixels.
  const QRect c = clientRect();
  painter.save();
  painter.setClipRect(c);
  auto frame = [&](int grow, const QColor& a, const QColor& b) {
    wexo::ui::Draw3dRect(painter, c.left() - grow, c.top() - grow, c.right() + 1 + grow, c.bottom() + 1 + grow, a, b);
  };
  frame(0, m_clrFace, m_clrFace);
  const QColor second = isEnabled() ? m_clrFace : m_clrHighlight;
  frame(1, second, second);
  for (int grow = 2; grow <= 4; ++grow) frame(grow, m_clrFace, m_clrFace);
  if (isEnabled() && (m_mouseOver || m_hasFocus)) {
    frame(0, m_clrFace, m_clrFace);
    frame(1, m_clrShadow, m_clrHighlight);
  }
  painter.restore();
}

void XFlatEdit::focusInEvent(QFocusEvent* event) {
  m_hasFocus = true;
  QLineEdit::focusInEvent(event);
  update();
}

void XFlatEdit::focusOutEvent(QFocusEvent* event) {
  m_hasFocus = false;
  QLineEdit::focusOutEvent(event);
  update();
}

void XFlatEdit::enterEvent(QEnterEvent* event) {
  m_mouseOver = true;
  update();
  QLineEdit::enterEvent(event);
}

void XFlatEdit::leaveEvent(QEvent* event) {
  m_mouseOver = false;
  update();
  QLineEdit::leaveEvent(event);
}

void XFlatEdit::mouseMoveEvent(QMouseEvent* event) {
  // The pointer is followed through enter and leave alone; the move goes on
  // to the edit, which extends a selection by dragging.
  QLineEdit::mouseMoveEvent(event);
}

void XFlatEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    ReadColors();
    update();
  } else if (event->type() == QEvent::EnabledChange) {
    update();
  }
  QLineEdit::changeEvent(event);
}
