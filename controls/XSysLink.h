#pragma once
// A static text or picture that is a link: its text underlined in the link
// colour (the palette's link colour until its target has been opened, purple
// after, each made readable on the window's ground), the hand
// cursor over it, its target as its tooltip; a click, or the space key while
// it has the focus, opens the target through the desktop. A link without a
// tab stop (no Qt::TabFocus in its focus policy) never keeps the focus.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QUrl>
#include <functional>

class XSysLink : public QLabel {
  Q_OBJECT
 public:
  explicit XSysLink(QWidget* parent = nullptr);

  // Sets the target, updates the tooltip, marks the link not visited and
  // repaints it in the link colour.
  void SetLinkTarget(const QString& target);
  // Opens the target through the desktop; marks the link visited when that
  // worked, else shows "ERROR:1F Cannot follow link." (see FollowLink).
  void FollowLink();
  // The attach step, run once the control is in its dialog: takes the target
  // from the text (or the text from the target), underlines the font and
  // fits the control to its text.
  void PreSubclassWindow();

  QString linkTarget() const { return m_target; }
  bool visited() const { return m_visited; }
  bool autoSize() const { return m_autoSize; }
  QColor linkColor() const { return m_linkColour; }
  QColor visitedColor() const { return m_visitedColour; }
  // The colour the text is drawn in now.
  QColor textColor() const { return m_visited ? m_visitedColour : m_linkColour; }

  // Opens a link target; true when it was opened. The default opener is
  // QDesktopServices::openUrl; tests put their own here. An empty opener
  // restores the default. Returns the opener it replaces.
  using UrlOpener = std::function<bool(const QUrl&)>;
  static UrlOpener SetUrlOpener(UrlOpener opener);

  // The code the failure message shows when the desktop cannot open a
  // target: 31 (1F), "no program is associated with this kind of target",
  // the reason a desktop gives when nothing handles the address.
  static constexpr int kFollowFailureCode = 0x1F;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int MakeUnderlineFont();
  void SizeToText();
  void ApplyColour();

  bool m_autoSize = true;
  bool m_visited = false;
  QFont m_underlineFont;
  QString m_target;
  QColor m_linkColour;
  QColor m_visitedColour;
  bool m_applyingColour = false;
};
