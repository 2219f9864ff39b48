#pragma once
// A window holding number fields, with the values their callbacks reported,
// and the click that opens a field's editor: what the number field, its
// editor sheet and the editor's character filter are tested through.
#include <vector>

#include <QTest>
#include <QWidget>

#include "widgets/forms/number_editor_sheet.h"
#include "widgets/forms/number_field.h"

namespace corvane::testing {

// A window holding one control, with the callbacks it made.
struct NumberFieldWindow {
  QWidget window;
  std::vector<double> changes;
  NumberFieldWindow() {
    window.resize(600, 500);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
  }
  NumberField* field(double value, int decimals) {
    auto* f = new NumberField(
        QStringLiteral("Airgap"), QStringLiteral("mm"), value, [this](double v) { changes.push_back(v); }, decimals,
        &window);
    f->setGeometry(0, 0, 400, 50);
    f->show();
    return f;
  }
};

// Clicks the field's value box; the sheet it opened, or null.
inline NumberEditorSheet* openByClick(NumberField* f) {
  QTest::mouseClick(f->valueBox(), Qt::LeftButton);
  return f->openSheet();
}

}  // namespace corvane::testing
