#include "controls/XFlatComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>

#include "controls/flat_drawing.h"

namespace {

// The system's scroll bar thumb width at 96 dots per inch.
constexpr int kThumbWidthAt96Dpi = 17;

}  // namespace

// Sees every key press before any window or widget filter does, so that a
// combo box's Enter handling runs before the window's own treatment of the
// key (which may turn it into Tab and swallow it).
class XFlatComboBoxKeyFilter : public QObject {
 public:
  static void Install() {
    static QPointer<XFlatComboBoxKeyFilter> filter;
    if (!filter && qApp) {
      filter = new XFlatComboBoxKeyFilter(qApp);
      qApp->installEventFilter(filter);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // The key goes to the combo box itself or to one of its children.
    for (QObject* o = watched; o; o = o->parent()) {
      if (auto* combo = qobject_cast<XFlatComboBox*>(o)) {
        if (!combo->view() || !combo->view()->isVisible()) combo->SelectItemStartingWithText();
        break;
      }
      if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) break;
    }
    return false;
  }

 private:
  using QObject::QObject;
};

XFlatComboBox::XFlatComboBox(QWidget* parent)
    : QComboBox(parent), m_thumbWidth(qRound(kThumbWidthAt96Dpi * logicalDpiX() / 96.0)) {
  setAttribute(Qt::WA_Hover, false);
  setMouseTracking(true);
  ReadColors();
  XFlatComboBoxKeyFilter::Install();
  setMaxVisibleItems(kMostVisibleItems);
}

int XFlatComboBox::PopupWidthNeeded() const {
  const QFontMetrics fm(view()->font());
  int widest = 0;
  for (int row = 0; row < count(); ++row) widest = qMax(widest, fm.horizontalAdvance(itemText(row)));
  // The item's own margins, the list's frame and its scroll bar.
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view());
  return widest + 2 * fm.averageCharWidth() + 2 * view()->frameWidth() + scrollBar + 4;
}

void XFlatComboBox::showPopup() {
  // Some styles open the list as tall as its items (over the whole screen):
  // here it always shows at most kMostVisibleItems and scrolls.
  QComboBox::showPopup();
  QWidget* popup = view()->window();
  if (!popup || popup == window()) return;
  const int visible = qMin(count(), kMostVisibleItems);
  const int rowHeight = view()->sizeHintForRow(0) > 0 ? view()->sizeHintForRow(0) : fontMetrics().height();
  const int most = visible * rowHeight + 2 * view()->frameWidth() + (popup->height() - view()->height());
  QRect r = popup->geometry();
  if (r.height() > most) {
    // It keeps its top edge when it opens below the box, its bottom edge above.
    if (r.top() < mapToGlobal(QPoint(0, 0)).y())
      r.setTop(r.bottom() - most + 1);
    else
      r.setHeight(most);
  }
  // Every item's whole text shows: the list may be wider than its box.
  r.setWidth(qMax(r.width(), PopupWidthNeeded()));
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    r.setWidth(qMin(r.width(), area.width()));
    if (r.right() > area.right()) r.moveRight(area.right());
  }
  popup->setGeometry(r);
}

void XFlatComboBox::ReadColors() {
  const QPalette& p = palette();
  m_clrFace = p.color(QPalette::Active, QPalette::Button);
  m_clrHighlight = p.color(QPalette::Active, QPalette::Light);
  m_clrShadow = p.color(QPalette::Active, QPalette::Dark);
}

void XFlatComboBox::DrawFlatFrame(FrameState state, const QColor& topLeft, const QColor& bottomRight) {
  m_pending.push_back({state, topLeft, bottomRight});
  update();
}

bool XFlatComboBox::SelectItemStartingWithText() {
  const QString shown = currentText();
  const int found = findText(shown, Qt::MatchStartsWith);
  if (found < 0) return false;
  const QSignalBlocker quiet(this);
  setCurrentIndex(found);
  update();
  return true;
}

void XFlatComboBox::TrackPointer() {
  if (m_buttonDown) {
    if (m_hoverDrawn) {
      DrawFlatFrame(FramePressed, m_clrShadow, m_clrHighlight);
      m_hoverDrawn = false;
    }
    return;
  }
  if (!m_pointerInside && !m_hasFocus) {
    if (m_hoverDrawn) {
      DrawFlatFrame(FrameNormal, m_clrFace, m_clrFace);
      m_hoverDrawn = false;
    }
    return;
  }
  if (!m_hoverDrawn) {
    m_hoverDrawn = true;
    DrawFlatFrame(FrameRaised, m_clrShadow, m_clrHighlight);
  }
}

void XFlatComboBox::enterEvent(QEnterEvent* event) {
  m_pointerInside = true;
  TrackPointer();
  QComboBox::enterEvent(event);
}

void XFlatComboBox::leaveEvent(QEvent* event) {
  m_pointerInside = false;
  TrackPointer();
  QComboBox::leaveEvent(event);
}

void XFlatComboBox::mouseMoveEvent(QMouseEvent* event) {
  m_pointerInside = rect().contains(event->position().toPoint());
  TrackPointer();
  QComboBox::mouseMoveEvent(event);
}

void XFlatComboBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_buttonDown = true;
    TrackPointer();
  }
  QComboBox::mousePressEvent(event);
}

void XFlatComboBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    m_buttonDown = false;
    update();
  }
  QComboBox::mouseReleaseEvent(event);
}

void XFlatComboBox::hidePopup() {
  // The release that ends a click on the list lands on the list, not here.
  QComboBox::hidePopup();
  m_buttonDown = false;
  m_pointerInside = rect().contains(mapFromGlobal(QCursor::pos()));
  update();
}

void XFlatComboBox::focusInEvent(QFocusEvent* event) {
  m_hasFocus = true;
  DrawFlatFrame(FrameRaised, m_clrShadow, m_clrHighlight);
  QComboBox::focusInEvent(event);
}

void XFlatComboBox::focusOutEvent(QFocusEvent* event) {
  m_hasFocus = false;
  DrawFlatFrame(FrameNormal, m_clrFace, m_clrFace);
  QComboBox::focusOutEvent(event);
}

void XFlatComboBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    ReadColors();
    update();
  } else if (event->type() == QEvent::EnabledChange) {
    update();
  }
  QComboBox::changeEvent(event);
}

void XFlatComboBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintControl(painter);
  // The look the control has at rest: raised while the pointer is over it or
  // it has the focus, else normal; then whatever was drawn since.
  if (m_pointerInside || m_hasFocus)
    PaintFrames(painter, {FrameRaised, m_clrShadow, m_clrHighlight});
  else
    PaintFrames(painter, {FrameNormal, m_clrFace, m_clrFace});
  for (const PendingFrame& frame : m_pending) PaintFrames(painter, frame);
  m_pending.clear();
}

void XFlatComboBox::PaintControl(QPainter& painter) const {
  const QPalette& p = palette();
  const int w = width();
  const int h = height();
  const int t = m_thumbWidth;
  const bool enabled = isEnabled();
  painter.fillRect(rect(), enabled ? p.color(QPalette::Base) : m_clrFace);

  // The shown item, highlighted while the control has the focus and its list
  // is closed.
  const QRect textArea(QPoint(3, 3), QPoint(w - 4 - t, h - 4));
  const bool listOpen = view() && view()->isVisible();
  QColor textColor = p.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  if (enabled && m_hasFocus && !listOpen) {
    painter.fillRect(textArea, p.color(QPalette::Active, QPalette::Highlight));
    textColor = p.color(QPalette::Active, QPalette::HighlightedText);
  }
  const QRect textRect = textArea.adjusted(2, 0, -1, 0);
  painter.setPen(textColor);
  painter.setFont(font());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect.width()));

  // The button: face colour and a small arrow, moved one pixel down and to
  // the right while pressed.
  const QRect button(QPoint(w - 2 - t, 2), QPoint(w - 3, h - 3));
  painter.fillRect(button, m_clrFace);
  const int shift = m_buttonDown && !m_hoverDrawn ? 1 : 0;
  const int cx = button.left() + button.width() / 2 + shift;
  const int top = button.top() + (button.height() - 4) / 2 + shift;
  auto arrow = [&](int dx, int dy, const QColor& colour) {
    for (int row = 0; row < 4; ++row) painter.fillRect(cx - 3 + row + dx, top + row + dy, 7 - 2 * row, 1, colour);
  };
  if (enabled) {
    arrow(0, 0, p.color(QPalette::Active, QPalette::ButtonText));
  } else {
    arrow(1, 1, m_clrHighlight);
    arrow(0, 0, p.color(QPalette::Disabled, QPalette::ButtonText));
  }
}

void XFlatComboBox::PaintFrames(QPainter& painter, const PendingFrame& frame) const {
  using wexo::ui::Draw3dRect;
  const int w = width();
  const int h = height();
  const int t = m_thumbWidth;
  Draw3dRect(painter, 0, 0, w, h, frame.topLeft, frame.bottomRight);
  const QColor ring = isEnabled() ? m_clrFace : m_clrHighlight;
  Draw3dRect(painter, 1, 1, w - 1, h - 1, ring, ring);
  Draw3dRect(painter, w - 2 - t, 2, w - 2, h - 2, m_clrFace, m_clrFace);
  Draw3dRect(painter, w - 1 - t, 3, w - 3, h - 3, m_clrFace, m_clrFace);
  if (!isEnabled()) return;
  switch (frame.state) {
    case FrameNormal:
      Draw3dRect(painter, w - 1 - t, 2, w - 3, h - 2, m_clrHighlight, m_clrHighlight);
      Draw3dRect(painter, w - 2 - t, 2, w - 3, h - 2, m_clrHighlight, m_clrHighlight);
      break;
    case FrameRaised: Draw3dRect(painter, w - 1 - t, 2, w - 3, h - 2, m_clrHighlight, m_clrShadow); break;
    case FramePressed: Draw3dRect(painter, w - t, 3, w - 2, h - 1, m_clrShadow, m_clrHighlight); break;
  }
}
