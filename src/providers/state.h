#pragma once
// The application's state cells: small reactive values that live for the
// whole run of the application, read and assigned on the UI thread only.
//
//  - Cell: what every cell is to its watchers, changed() and invalidated().
//  - StateCell<T>: holds a value; set() replaces it and notifies watchers.
//  - DerivedCell<T>: computed from other cells it names explicitly; marked
//    stale when one of them changes, recomputed when read or, while something
//    outside the derived cells watches it, at once; it notifies only when its
//    new value differs from the last one it delivered.
//  - AsyncValue<T>: loading / value / error, the content of cells whose value
//    comes from an asynchronous operation (held in a StateCell).
//
// Watching is Qt's signal mechanism: connect to Cell::changed.
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include <QMetaMethod>
#include <QObject>
#include <QString>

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

template <typename T>
class StateCell : public Cell {
 public:
  explicit StateCell(T initial = T{}, QObject* parent = nullptr) : Cell(parent), value_(std::move(initial)) {}

  const T& value() const { return value_; }

  // Replaces the value and notifies, whether or not it equals the old one:
  // an assignment is an event the watchers see.
  void set(T v) {
    value_ = std::move(v);
    Q_EMIT invalidated();
    Q_EMIT changed();
  }

 private:
  T value_;
};

template <typename T>
class DerivedCell : public Cell {
 public:
  DerivedCell(std::function<T()> compute, std::initializer_list<Cell*> dependencies, QObject* parent = nullptr)
      : Cell(parent), compute_(std::move(compute)) {
    for (Cell* dep : dependencies) {
      QObject::connect(dep, &Cell::invalidated, this, &DerivedCell::dependencyChanged);
    }
  }

  const T& value() const {
    if (!value_ || stale_) refresh();
    return *value_;
  }

 private:
  void dependencyChanged() {
    stale_ = true;
    // Nobody watching: recompute lazily on the next read. The derived cells
    // that read this one go stale too; one that is watched reads it now.
    if (!isWatched()) {
      Q_EMIT invalidated();
      return;
    }
    std::optional<T> before = std::move(value_);
    refresh();
    if constexpr (requires(const T& a, const T& b) { a == b; }) {
      if (before && *before == *value_) return;
    }
    Q_EMIT invalidated();
    Q_EMIT changed();
  }

  void refresh() const {
    value_.emplace(compute_());
    stale_ = false;
  }

  std::function<T()> compute_;
  mutable std::optional<T> value_;
  mutable bool stale_ = true;
};

template <typename T>
struct AsyncValue {
  enum class Status { loading, value, error };
  Status status = Status::loading;
  std::optional<T> data;
  QString error;

  static AsyncValue loading() { return {}; }
  static AsyncValue of(T v) { return {Status::value, std::move(v), {}}; }
  static AsyncValue failure(QString message) { return {Status::error, std::nullopt, std::move(message)}; }
  bool isLoading() const { return status == Status::loading; }
  bool hasValue() const { return status == Status::value; }
  bool hasError() const { return status == Status::error; }
};

}  // namespace corvane
