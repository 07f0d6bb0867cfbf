#pragma once
// A picture shown at the control's top-left corner, neither stretched nor
// centred, with its pure-white pixels left undrawn.
#include <QPixmap>
#include <QWidget>

class XMaskedBitmap : public QWidget {
  Q_OBJECT
 public:
  explicit XMaskedBitmap(QWidget* parent = nullptr);
  void setPicture(const QPixmap& picture);
  QPixmap picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};
