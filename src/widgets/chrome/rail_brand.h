#pragma once
// The brand block at the top of the navigation rail: the brand box with the
// manufacturing icon, "CORVANE" when the rail is extended, and a rule.
#include <QWidget>

namespace corvane {

class RailBrand : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBox = 40;
  static constexpr int kIcon = 20;
  static constexpr int kTop = 14;
  static constexpr int kBottom = 10;
  static constexpr int kSideExtended = 16;
  static constexpr int kCompactRule = 32;

  explicit RailBrand(bool extended = false, QWidget* parent = nullptr);
  void setExtended(bool extended);
  bool isExtended() const { return extended_; }
  QSize sizeHint() const override;

  // Where the pieces are drawn, for a block of the given width.
  QRectF boxRect(int width) const;
  QRectF wordRect(int width) const;  // empty when compact
  QRectF ruleRect(int width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double wordHeight() const;
  bool extended_;
};

}  // namespace corvane
