#pragma once
// Dialog templates give their controls' places in dialog units, which scale
// with the dialog's font: a horizontal unit is a quarter of the font's
// average character width, a vertical unit an eighth of its height.
#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace wexo::ui {

struct DialogBaseUnits {
  int x = 0;  // average width of the 52 letters, rounded
  int y = 0;  // height of the font
};

// The font the templates are drawn in: the desktop's general font, at the
// size the user chose for it.
QFont DialogFont();

// The base units of a font, measured over "A".."Z" and "a".."z".
DialogBaseUnits BaseUnitsOf(const QFont& font);

// A rectangle in dialog units as pixels.
QRect DialogUnitsToPixels(const QRect& dialogUnits, DialogBaseUnits units);

// Sets the dialog font and places every child carrying a "dluRect" property
// (and sizes the dialog by its "dluSize") by that font's base units. Combo
// boxes keep the height their font gives them, as their rectangle's height
// is that of the opened list; labels too narrow for their text grow to the
// right so that it is never cut.
//
// A dialog with a child carrying an "anchor" property can be made larger
// than its template. "anchor" names the dialog edges a control
// keeps its distance to ("left", "top", "right", "bottom", blank-separated;
// a control without the property keeps to the left and top): anchored to
// both opposite edges it takes the extra size, anchored to the right or the
// bottom alone it moves with that edge. A dialog without anchors keeps its
// template's size. A dialog's "dluMinSize" lets it be smaller than its
// template, down to that size: the controls anchored to opposite edges then
// give up the room.
void ApplyDialogUnits(QWidget* dialog);

// The size ApplyDialogUnits gave `dialog` from its template (its minimum
// when it can grow); empty when it had none.
QSize TemplateSize(const QWidget* dialog);

}  // namespace wexo::ui
