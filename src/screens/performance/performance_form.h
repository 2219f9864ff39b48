#pragma once
// Small builders the Performance pages share: text from the records' strings,
// fixed gaps, bare columns and the scrolling list a page sits in.
#include <string>

#include <QMargins>
#include <QString>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace corvane::performance_form {

QString qs(const std::string& s);
QString qs(const char* s);
// A blank strip `px` high that lets clicks through.
QWidget* gap(int px, QWidget* parent = nullptr);
// A vertical layout on `w` with `margins` and no spacing.
QVBoxLayout* column(QWidget* w, QMargins margins = {});
// A scrolling list whose content keeps the viewport's width.
QScrollArea* scrollingList(QWidget* content, QWidget* parent);

}  // namespace corvane::performance_form
