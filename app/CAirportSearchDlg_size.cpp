// The main window's size: the first size when none is stored, the least
// size the screen allows, and the state kept between runs.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include "app/CAirportSearchDlg.h"
#include "app/XAirportListCtrl.h"
#include "app/window_settings.h"

namespace {

// The share of the screen's available area the window's least size never exceeds.
constexpr double kMostOfScreen = 0.9;
// Room for the window manager's frame and title bar around the window.
constexpr int kFrameAllowance = 40;

}  // namespace

QRect CAirportSearchDlg::AvailableScreenArea() const {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QSize CAirportSearchDlg::FirstSize(const QRect& available) const {
  const QSize base = size();
  // Height: the header and kFirstRows rows, with the frame and room for a
  // horizontal scroll bar.
  const int rowHeight = m_resultList->verticalHeader()->defaultSectionSize();
  const int frame = 2 * m_resultList->frameWidth();
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_resultList);
  const int listHeight =
      m_resultList->horizontalHeader()->sizeHint().height() + kFirstRows * rowHeight + frame + scrollBar;
  // Width: the other columns at their widest, three halves of them so that
  // the name keeps a third, and the vertical scroll bar.
  const int listWidth = m_resultList->OtherColumnsMostWidth() * 3 / 2 + frame + scrollBar;
  QSize first(base.width() + qMax(0, listWidth - m_resultList->width()),
              base.height() + qMax(0, listHeight - m_resultList->height()));
  if (available.isValid()) first = first.boundedTo(available.size() - QSize(kFrameAllowance / 4, kFrameAllowance));
  return first.expandedTo(minimumSize());
}

void CAirportSearchDlg::FitToScreen(const QRect& available) {
  if (!available.isValid()) return;
  // The template's least size, unless the screen is too small for it (a
  // large scale factor): never more than most of the screen, so that every
  // edge of the window can be reached.
  const QSize most(int(available.width() * kMostOfScreen), int(available.height() * kMostOfScreen));
  setMinimumSize(m_leastSize.boundedTo(most));
}

void CAirportSearchDlg::RestoreWindowGeometry() {
  // A place on a screen that is gone (a monitor unplugged) is forgotten:
  // the window opens at its first size where the desktop puts it.
  const wexo::ui::StoredWindowPlace stored = wexo::ui::StoredWindowSettings();
  if (stored.geometry)
    setGeometry(QRect(stored.geometry->topLeft(), stored.geometry->size().expandedTo(minimumSize())));
  // Shown maximized again; its normal place is the one stored.
  if (stored.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}
