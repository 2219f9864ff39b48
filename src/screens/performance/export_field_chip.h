#pragma once

#include <QAbstractButton>

namespace corvane {

// A filter chip of the export choice: label at 11 px, a check mark when
// selected, the fill accent at opacity 0.25 then.
class ExportFieldChip : public QAbstractButton {
  Q_OBJECT
 public:
  ExportFieldChip(const QString& label, bool selected, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
};

}  // namespace corvane
