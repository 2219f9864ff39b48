/*
 * Keeps a list of pushed pages beside the stacked layout and shows the last page in that list, or
 * the base once the list is empty. Closing a live page goes through pop(), whether it starts from
 * Esc, popTop(), popAll() or setBase(); popAll() itself drops the entries whose page was already
 * deleted elsewhere.
 */
#include "widgets/chrome/page_stack.h"

#include <QKeyEvent>

namespace corvane {

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) { setObjectName(QStringLiteral("pageStack")); }

void PageStack::setBase(QWidget* base) {
  popAll();
  if (base_) {
    removeWidget(base_);
    base_->hide();
    base_->deleteLater();
  }
  base_ = base;
  if (base_) {
    insertWidget(0, base_);
    setCurrentWidget(base_);
  }
}

void PageStack::push(QWidget* page, std::function<void()> closed) {
  if (!page) return;
  entries_.push_back({page, std::move(closed)});
  addWidget(page);
  setCurrentWidget(page);
  page->setFocus();
}

bool PageStack::pop(QWidget* page) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->page != page) continue;
    // The entry leaves the list before its callback runs, so a callback that pushes or pops finds
    // the list settled, and a second pop of this page returns false.
    Entry entry = std::move(*it);
    entries_.erase(it);
    if (entry.page) {
      removeWidget(entry.page);
      entry.page->hide();
      entry.page->deleteLater();
    }
    if (!entries_.empty() && entries_.back().page) {
      setCurrentWidget(entries_.back().page);
    } else if (base_) {
      setCurrentWidget(base_);
    }
    if (entry.closed) entry.closed();
    return true;
  }
  return false;
}

bool PageStack::popTop() {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->page) return pop(it->page);
  }
  return false;
}

void PageStack::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && popTop()) {
    event->accept();
    return;
  }
  QStackedWidget::keyPressEvent(event);
}

void PageStack::popAll() {
  while (!entries_.empty()) {
    // The last entry is read afresh each round, because a callback may have changed the list.
    QPointer<QWidget> top = entries_.back().page;
    if (!top) {
      Entry gone = std::move(entries_.back());
      entries_.pop_back();
      if (gone.closed) gone.closed();
      continue;
    }
    pop(top);
  }
}

std::vector<QWidget*> PageStack::pushed() const {
  std::vector<QWidget*> out;
  for (const Entry& e : entries_) {
    if (e.page) out.push_back(e.page);
  }
  return out;
}

PageStack* PageStack::of(const QWidget* widget) {
  // The search starts at the parent, so a nested stack yields the one around it, and itself only
  // when no ancestor is a stack.
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* stack = qobject_cast<PageStack*>(w)) return stack;
  }
  if (auto* self = qobject_cast<const PageStack*>(widget)) return const_cast<PageStack*>(self);
  return nullptr;
}

}  // namespace corvane
