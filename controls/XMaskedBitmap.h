#pragma once
// The simulator picture: a bitmap drawn from the control's top-left corner,
// neither stretched nor centred, with exactly its pure-white pixels
// (255, 255, 255) left undrawn so that the dialog shows through them.
#include <QColor>
#include <QPixmap>
#include <QWidget>

class XMaskedBitmap : public QWidget {
  Q_OBJECT
 public:
  explicit XMaskedBitmap(QWidget* parent = nullptr);

  // Replaces the picture (a null pixmap shows nothing) and repaints.
  void setPicture(const QPixmap& picture);
  QPixmap picture() const { return m_picture; }

  // The colour left undrawn: white, fixed at construction.
  QColor transparentColor() const { return m_transparentColor; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QColor m_transparentColor;
  QPixmap m_picture;
};
