/*
 * Supplies the small string and layout helpers that the pages build themselves from. The widgets
 * and layouts are made with new and belong to their Qt parent, so a caller that passes no parent
 * has to place the widget in a layout.
 */
#include "screens/performance/performance_form.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane::performance_form {

QString qs(const std::string& s) { return QString::fromStdString(s); }
// Reads the bytes as UTF-8; a null pointer gives a null QString.
QString qs(const char* s) { return QString::fromUtf8(s); }

QWidget* gap(int px, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedHeight(px);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  return w;
}

// The layout is installed on `w`, which must not have one yet, as Qt refuses a second.
QVBoxLayout* column(QWidget* w, QMargins margins) {
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(margins);
  l->setSpacing(0);
  return l;
}

QScrollArea* scrollingList(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  // The scroll area takes ownership of `content` here.
  scroll->setWidget(content);
  return scroll;
}

}  // namespace corvane::performance_form
