#include "app/RecentSearches.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QStringListModel>

#include "sim/sim_choice.h"

namespace {

// The store's file, where the core reads "DefaultSim"; nothing is read or
// written when it is no plain file of the user's.
QString StoreFile() {
  const std::string file = wexo::UserSettingsPath();
  return wexo::SettingsFileUsable(file) ? QString::fromStdString(file) : QString();
}

}  // namespace

RecentSearches::RecentSearches(QLineEdit* edit, const QString& key, QObject* parent)
    : QObject(parent), m_edit(edit), m_key(key), m_model(new QStringListModel(this)) {
  // Named by its key, so that a test or a script finds the list it wants.
  setObjectName(key);
  QStringList stored;
  if (const QString file = StoreFile(); !file.isEmpty())
    stored = QSettings(file, QSettings::IniFormat).value(m_key).toStringList();
  stored.removeAll(QString());
  m_model->setStringList(stored.mid(0, kMost));
  m_completer = new QCompleter(m_model, this);
  m_completer->setCaseSensitivity(Qt::CaseInsensitive);
  m_completer->setCompletionMode(QCompleter::PopupCompletion);
  m_completer->setMaxVisibleItems(kMost);
  m_edit->setCompleter(m_completer);
  m_edit->installEventFilter(this);
}

QStringList RecentSearches::texts() const { return m_model->stringList(); }

void RecentSearches::Remember() {
  const QString text = m_edit->text();
  if (text.isEmpty()) return;
  QStringList list = m_model->stringList();
  if (!list.isEmpty() && list.first() == text) return;
  list.removeIf([&](const QString& t) { return t.compare(text, Qt::CaseInsensitive) == 0; });
  list.prepend(text);
  while (list.size() > kMost) list.removeLast();
  m_model->setStringList(list);
  if (const QString file = StoreFile(); !file.isEmpty()) {
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(m_key, list);
    settings.sync();
  }
}

bool RecentSearches::eventFilter(QObject* watched, QEvent* event) {
  // The search of a text ends with Enter or when the user moves on. The
  // window disables the field while each keystroke's search runs, which
  // takes the focus away for a moment: that is no end of editing, nor is
  // the completer's popup opening.
  if (watched == m_edit && event->type() == QEvent::FocusOut && m_edit->isEnabled() &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    Remember();
  if (watched == m_edit && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) Remember();
    // Down offers the texts that begin with the field's text, every one in
    // an empty field; the popup then takes the keys (Escape closes it
    // without a beep, as the completer does).
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && !m_completer->popup()->isVisible()) {
      m_completer->setCompletionPrefix(m_edit->text());
      if (m_completer->completionCount() > 0) {
        m_completer->complete();
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}
