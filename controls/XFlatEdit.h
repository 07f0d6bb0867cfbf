#pragma once
// The search fields' edit and the airport properties' fields, drawn flat: a
// sunken edge around the text area and a frame in the button face colour on
// the outermost pixels of the text area. The pointer is followed through
// enter and leave events, and the edit's own handling still sees every
// mouse move, so dragging across the text selects it as in any edit.
#include <QColor>
#include <QLineEdit>

class XFlatEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit XFlatEdit(QWidget* parent = nullptr);

  // The area inside the sunken edge: what the edit's own drawing covers.
  QRect clientRect() const;
  bool hasFocusLook() const { return m_hasFocus; }
  bool mouseOver() const { return m_mouseOver; }
  // The three colours in use: button face, lit edge, shaded edge.
  QColor faceColor() const { return m_clrFace; }
  QColor highlightColor() const { return m_clrHighlight; }
  QColor shadowColor() const { return m_clrShadow; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ReadColors();
  // The sunken edge of the field, outside the client rectangle.
  void DrawClientEdge(QPainter& painter) const;
  // The flat frame, drawn as the edit's client area shows it.
  void DrawEditFrame(QPainter& painter) const;

  bool m_hasFocus = false;
  bool m_mouseOver = false;
  QColor m_clrFace;
  QColor m_clrHighlight;
  QColor m_clrShadow;
};
