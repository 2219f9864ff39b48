#pragma once
#include <QMetaMethod>
#include <QObject>

namespace corvane {

// The watchable part of every state cell: watchers (screens, anything
// outside the state scope) connect to changed(). Derived cells listen to
// invalidated() instead, so that a derived cell reading another does not
// count as watching it: a chain of derived cells nobody watches stays lazy.
class Cell : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 Q_SIGNALS:
  void changed();
  // The value may have changed: derived cells that read this one go stale.
  // Emitted before changed().
  void invalidated();

 protected:
  // True while something outside the derived cells watches this cell.
  bool isWatched() const { return isSignalConnected(QMetaMethod::fromSignal(&Cell::changed)); }
};

}  // namespace corvane
