#pragma once
// What the window layer does when it refuses an action or makes the user
// wait: the beep and the busy cursor.
#include <QObject>

namespace wexo::ui {

// Sounds the refusal beep; frequency and length tell which refusal it is
// (800 Hz for 100 ms: the window will not close; 800 Hz for 80 ms: a heading
// click on an empty list).
void Beep(int frequencyHz, int durationMs);

// Announces every Beep, for whoever needs to know that one sounded.
class Beeper : public QObject {
  Q_OBJECT
 public:
  static Beeper* instance();
 signals:
  void beeped(int frequencyHz, int durationMs);
};

// The busy cursor for the life of the object; guards nest.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace wexo::ui
