#pragma once
// A layout that places its items left to right at their preferred sizes and
// wraps to a new row when the width runs out: chip rows, legends, the preview
// panel's figures. Its height follows the width (heightForWidth).
//
//   auto* flow = new FlowLayout(container, 12, 8);   // 12 px apart, rows 8 apart
//   flow->addWidget(chip);
#include <QLayout>
#include <QList>

namespace corvane {

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
  ~FlowLayout() override;

  int horizontalSpacing() const { return hSpacing_; }
  int verticalSpacing() const { return vSpacing_; }
  void setSpacings(int horizontal, int vertical);

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int hSpacing_;
  int vSpacing_;
};

}  // namespace corvane
