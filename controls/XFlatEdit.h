#pragma once
// The search fields' edit, drawn flat.
#include <QLineEdit>

class XFlatEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit XFlatEdit(QWidget* parent = nullptr);
};
