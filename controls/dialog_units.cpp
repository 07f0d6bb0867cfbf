#include "controls/dialog_units.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace wexo::ui {
namespace {

int MulDiv(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

}  // namespace

QFont DialogFont() {
  QFont font = QApplication::font();
  font.setPointSize(8);
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics fm(font);
  const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Half of the width of 26 letters, rounded: the average of the 52.
  return {(letters / 26 + 1) / 2, fm.height()};
}

QRect DialogUnitsToPixels(const QRect& du, DialogBaseUnits units) {
  return QRect(MulDiv(du.x(), units.x, 4), MulDiv(du.y(), units.y, 8), MulDiv(du.width(), units.x, 4),
               MulDiv(du.height(), units.y, 8));
}

void ApplyDialogUnits(QWidget* dialog) {
  dialog->setFont(DialogFont());
  const DialogBaseUnits units = BaseUnitsOf(dialog->font());
  const QVariant size = dialog->property("dluSize");
  if (size.isValid()) {
    const QRect px = DialogUnitsToPixels(QRect(QPoint(0, 0), size.toSize()), units);
    dialog->setFixedSize(px.size());
  }
  for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QVariant du = child->property("dluRect");
    if (!du.isValid()) continue;
    QRect px = DialogUnitsToPixels(du.toRect(), units);
    if (qobject_cast<QComboBox*>(child)) px.setHeight(child->sizeHint().height());
    if (auto* label = qobject_cast<QLabel*>(child); label && !label->wordWrap() &&
                                                    !(label->alignment() & Qt::AlignRight))
      px.setWidth(qMax(px.width(), label->sizeHint().width()));
    child->setGeometry(px);
  }
}

}  // namespace wexo::ui
