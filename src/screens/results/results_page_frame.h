#pragma once
// The frame the numerical and graphics pages share: a column with a header
// block on top and a scrolling body.
#include <utility>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace corvane {

// `content` in a frameless scroll area that resizes it.
QScrollArea* scrollOf(QWidget* content);
// The page's column with its header block on top (16 px sides, 6 px
// between rows). Returns the column and the header's own layout.
std::pair<QVBoxLayout*, QVBoxLayout*> columnWithHeader(QWidget* page);
// Adds `content` in a scroll area to the page's column, and below it the
// strip the floating Run button takes: the scroll view ends above the
// button, so that it covers nothing at any scroll position.
QScrollArea* addScrollClearOfRunButton(QVBoxLayout* column, QWidget* content);

}  // namespace corvane
