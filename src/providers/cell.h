#pragma once
#include <QMetaMethod>
#include <QObject>

namespace corvane {

// The watchable part of every state cell: watchers connect to changed().
class Cell : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 Q_SIGNALS:
  void changed();

 protected:
  // True while something watches this cell.
  bool isWatched() const { return isSignalConnected(QMetaMethod::fromSignal(&Cell::changed)); }
};

}  // namespace corvane
