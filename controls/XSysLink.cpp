/*
 * Makes a label behave as a link. The constructor sets the hand cursor, plain text and no focus,
 * then colours the link; PreSubclassWindow settles the target and text, underlines the font and
 * shrinks the control to its text. A click or the space key runs FollowLink, which opens the
 * target through one process-wide opener (QDesktopServices when none is set) and switches to the
 * visited colour only when that works. ApplyColour writes the current colour into the palette, and
 * a flag stops the palette change this causes from re-entering it.
 */
#include "controls/XSysLink.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "controls/colour_contrast.h"
#include "controls/error_box.h"
#include "controls/resources.h"

namespace {

// One opener for the whole process, kept in a function-local static so it exists on first use; it
// stays empty until SetUrlOpener stores one.
XSysLink::UrlOpener& Opener() {
  static XSysLink::UrlOpener opener;
  return opener;
}

// An empty opener falls through to the desktop; otherwise the stored opener's answer alone decides
// success.
bool OpenUrl(const QUrl& url) {
  if (Opener()) return Opener()(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace

XSysLink::XSysLink(QWidget* parent) : QLabel(parent) {
  setCursor(wexo::ui::HandCursor());
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
  ApplyColour();
}

// The old opener is moved out before the new one is stored, so a caller can pass the returned one
// back later to restore it.
XSysLink::UrlOpener XSysLink::SetUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

void XSysLink::PreSubclassWindow() {
  // A target left unset is taken from the text; a link with neither text nor picture then shows
  // its target as text.
  if (m_target.isEmpty()) m_target = text();
  if (text().isEmpty() && !m_target.isEmpty() && pixmap().isNull()) setText(m_target);
  // MakeUnderlineFont returns 1, so auto-sizing stays on; the SizeToText call inside it has
  // already run with the default of true.
  m_autoSize = MakeUnderlineFont() != 0;
  setToolTip(m_target);
}

int XSysLink::MakeUnderlineFont() {
  // Every widget has a font here, so the underlined one can always be made.
  m_underlineFont = font();
  m_underlineFont.setUnderline(true);
  setFont(m_underlineFont);
  SizeToText();
  return 1;
}

void XSysLink::SizeToText() {
  // A picture link keeps the place its dialog gives it; only text is fitted.
  if (!m_autoSize || !pixmap().isNull()) return;
  const QFontMetrics fm(m_underlineFont);
  const int w = fm.horizontalAdvance(text());
  const int h = fm.height();
  QRect r = geometry();
  const Qt::Alignment align = alignment();
  // Vertically centred text keeps its middle: a 30-pixel box with a 16-pixel font loses (30 - 16)
  // / 2 = 7 pixels at the top and the bottom and ends 16 high. Otherwise the top stays and the
  // height becomes the font's.
  if (align & Qt::AlignVCenter) {
    const int shrink = (r.height() - h) / 2;
    r.adjust(0, shrink, 0, -shrink);
  } else {
    r.setHeight(h);
  }
  if (align & Qt::AlignHCenter) {
    const int shrink = (r.width() - w) / 2;
    r.adjust(shrink, 0, -shrink, 0);
  } else if (align & Qt::AlignRight) {
    // Right-aligned text keeps its right edge, and the width grows or shrinks leftward.
    r.setLeft(r.right() + 1 - w);
  } else {
    r.setWidth(w);
  }
  setGeometry(r);
  update();
}

void XSysLink::SetLinkTarget(const QString& target) {
  m_target = target;
  setToolTip(target);
  m_visited = false;
  ApplyColour();
}

void XSysLink::FollowLink() {
  if (!OpenUrl(QUrl(m_target))) {
    // The code is shown in upper-case hexadecimal, so 31 reads as 1F; on failure the visited state
    // and the colour stay as they were.
    wexo::ui::ShowErrorBox(this, QStringLiteral("ERROR:%1 Cannot follow link.")
                                     .arg(QString::number(kFollowFailureCode, 16).toUpper())
                                     .toStdString());
    return;
  }
  m_visited = true;
  ApplyColour();
}

void XSysLink::ApplyColour() {
  // The desktop's link colour, and purple once visited, each made readable
  // on the ground behind the link (a dark palette's blue would vanish).
  const QColor ground =
      parentWidget() ? parentWidget()->palette().color(QPalette::Window) : palette().color(QPalette::Window);
  m_linkColour = wexo::ui::ReadableOn(palette().color(QPalette::Active, QPalette::Link), ground);
  m_visitedColour = wexo::ui::ReadableOn(QColor(128, 0, 128), ground);
  // The label draws its text in WindowText, so the current colour goes there for all three groups.
  // setPalette sends a PaletteChange, and the flag keeps changeEvent from calling back in; an
  // unchanged palette is not set at all.
  QPalette p = palette();
  const QColor colour = textColor();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(group, QPalette::WindowText, colour);
  if (p != palette()) {
    m_applyingColour = true;
    setPalette(p);
    m_applyingColour = false;
  }
  update();
}

void XSysLink::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // A new desktop palette (a switch to a dark theme) brings its own link colour.
  if (event->type() == QEvent::PaletteChange && !m_applyingColour) ApplyColour();
}

void XSysLink::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  // The focus rectangle covers the whole control and is drawn after the label's text, only for
  // links with a tab stop.
  if (hasFocus() && (focusPolicy() & Qt::TabFocus)) {
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}

void XSysLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  // Only a link with a tab stop keeps the focus a click gives it.
  if (focusPolicy() & Qt::TabFocus) setFocus(Qt::MouseFocusReason);
  // Accepting keeps the press from reaching the parent; the link opens on the press, not the
  // release.
  event->accept();
  FollowLink();
}

void XSysLink::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    event->accept();
    FollowLink();
    return;
  }
  QLabel::keyPressEvent(event);
}

void XSysLink::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  update();
}

void XSysLink::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  update();
}
