#pragma once
// A frameless vertical scroll area over one column of rows, as every form and
// read-out page of the screens uses.
#include <QMargins>
#include <QString>

class QScrollArea;
class QVBoxLayout;

namespace corvane {

struct ScrollForm {
  QScrollArea* area;    // owns the content
  QVBoxLayout* column;  // add the rows here
};

// The column has the given insets and no spacing of its own.
ScrollForm scrollForm(QMargins insets, const QString& objectName = {});

}  // namespace corvane
