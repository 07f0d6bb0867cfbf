#pragma once
// The last texts searched in one field of the main window, offered again in
// that field: Down, or the completer's popup as the start of one is typed.
// They are kept in the per-user store beside "DefaultSim", newest first,
// so a search is offered again after the program starts anew.
#include <QObject>
#include <QString>
#include <QStringList>

class QCompleter;
class QLineEdit;
class QStringListModel;

class RecentSearches : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMost = 20;

  // Offers the texts stored under `key` in `edit`, and remembers the
  // field's text whenever its editing ends (Enter, or the user moving the
  // focus away).
  RecentSearches(QLineEdit* edit, const QString& key, QObject* parent);

  // Newest first.
  QStringList texts() const;
  QCompleter* completer() const { return m_completer; }
  // Puts the field's text first (an equal text, letter case aside, moves
  // up rather than repeat), keeps kMost and stores them at once. An empty
  // field changes nothing.
  void Remember();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* m_edit;
  QString m_key;
  QStringListModel* m_model;
  QCompleter* m_completer;
};
