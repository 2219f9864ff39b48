#pragma once

#include <initializer_list>

#include <QWidget>

namespace corvane {

class DesignState;
class Cell;

// Rebuilds a page after its cells changed, once the event that changed them
// has finished (a control's own callback may have caused it).
class RefreshingPage : public QWidget {
 public:
  explicit RefreshingPage(DesignState& design) : design_(design) {}

 protected:
  void watch(std::initializer_list<Cell*> cells);
  void schedule();
  virtual void refresh() = 0;
  DesignState& design_;

 private:
  bool pending_ = false;
};

}  // namespace corvane
