#include "controls/XFlatEdit.h"

XFlatEdit::XFlatEdit(QWidget* parent) : QLineEdit(parent) {}
