#pragma once
// The filter lists' drop-down list, drawn flat: a one-pixel outer frame, a
// ring in the button face colour and a button area of thumbWidth() pixels at
// the right edge. It rises (sunken outer frame, raised button) while the
// pointer is over it or it has the focus, and sinks while the mouse button is
// down on it. Enter selects the first item, from the top, whose text begins
// with the shown text (letters compared without regard to case), without a
// selection-change signal; the key then goes on to the window.
#include <QColor>
#include <QComboBox>
#include <vector>

class XFlatComboBox : public QComboBox {
  Q_OBJECT
 public:
  enum FrameState { FrameNormal = 0, FrameRaised = 1, FramePressed = 2 };

  explicit XFlatComboBox(QWidget* parent = nullptr);

  // Width of the drop-down button area: the system's scroll bar thumb width.
  int thumbWidth() const { return m_thumbWidth; }
  // The raised look was drawn by the pointer tracking and not taken back.
  bool hoverDrawn() const { return m_hoverDrawn; }
  bool hasFocusLook() const { return m_hasFocus; }
  bool buttonDown() const { return m_buttonDown; }
  QColor faceColor() const { return m_clrFace; }
  QColor highlightColor() const { return m_clrHighlight; }
  QColor shadowColor() const { return m_clrShadow; }

  // Draws the frames of `state` over the control, the outer frame with
  // topLeft and bottomRight, at once (on the next paint, after the control's
  // own drawing).
  void DrawFlatFrame(FrameState state, const QColor& topLeft, const QColor& bottomRight);

  // The Enter key's selection: the first item whose text begins with the
  // shown text becomes current, with the control's signals held back. True
  // when an item was found.
  bool SelectItemStartingWithText();

  void hidePopup() override;
  // The list opens with at most kMostVisibleItems items and wide enough for
  // the whole text of every item.
  void showPopup() override;
  static constexpr int kMostVisibleItems = 20;
  // The width the open list needs for its widest item.
  int PopupWidthNeeded() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct PendingFrame {
    FrameState state;
    QColor topLeft;
    QColor bottomRight;
  };
  friend class XFlatComboBoxKeyFilter;

  void ReadColors();
  // Follows the pointer: raised once when it arrives or while the focus is
  // here, pressed when the button goes down, normal when it has gone.
  void TrackPointer();
  void PaintControl(QPainter& painter) const;
  void PaintFrames(QPainter& painter, const PendingFrame& frame) const;

  int m_thumbWidth;
  bool m_hoverDrawn = false;
  bool m_hasFocus = false;
  bool m_buttonDown = false;
  bool m_pointerInside = false;
  QColor m_clrFace;
  QColor m_clrHighlight;
  QColor m_clrShadow;
  // Frames asked for since the last paint, drawn over it in order.
  std::vector<PendingFrame> m_pending;
};
