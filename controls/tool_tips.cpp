/*
 * Greedy word wrap in the tooltip font: a word joins the line unless the result measures wider
 * than kTipWidth, and runs of blanks collapse to one.
 */
#include "controls/tool_tips.h"

#include <QFontMetrics>
#include <QStringList>
#include <QToolTip>

namespace wexo::ui {

QString WrapTipText(const QString& text) {
  const QFontMetrics fm(QToolTip::font());
  QStringList lines;
  QString line;
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    // A line's first word always joins it.
    if (!line.isEmpty() && fm.horizontalAdvance(longer) > kTipWidth) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.isEmpty()) lines << line;
  return lines.join(QLatin1Char('\n'));
}

}  // namespace wexo::ui
