#include "controls/XFlatComboBox.h"

XFlatComboBox::XFlatComboBox(QWidget* parent) : QComboBox(parent) {}
