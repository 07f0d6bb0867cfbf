#pragma once
// The filter lists' drop-down list, drawn flat.
#include <QComboBox>

class XFlatComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit XFlatComboBox(QWidget* parent = nullptr);
};
