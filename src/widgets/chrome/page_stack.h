#pragma once
// Full pages pushed over the main window: the base page at the bottom, the
// last pushed page on screen. A pushed page leaves by pop() (its own back
// arrow or its work done), or when the whole page tree is rebuilt; either
// way its `closed` callback runs exactly once and the page is deleted later,
// so a page may pop itself from inside one of its own handlers. Esc that no
// control on the page took leaves the top page.
#include <functional>
#include <vector>

#include <QPointer>
#include <QStackedWidget>

namespace corvane {

class PageStack : public QStackedWidget {
  Q_OBJECT
 public:
  explicit PageStack(QWidget* parent = nullptr);

  // Replaces the base page (the old one, and every pushed page, go).
  void setBase(QWidget* base);
  QWidget* base() const { return base_; }

  // Shows `page` over everything; the stack takes ownership.
  void push(QWidget* page, std::function<void()> closed = {});
  // Closes `page` if it is still pushed; false when it is not (a second pop).
  bool pop(QWidget* page);
  // Closes the page on top; false when nothing is pushed.
  bool popTop();
  // Closes every pushed page, the top one first.
  void popAll();
  // The pages pushed over the base, bottom first.
  std::vector<QWidget*> pushed() const;

  // The stack that holds `widget` (nearest ancestor), or null.
  static PageStack* of(const QWidget* widget);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> page;
    std::function<void()> closed;
  };
  QPointer<QWidget> base_;
  std::vector<Entry> entries_;
};

}  // namespace corvane
