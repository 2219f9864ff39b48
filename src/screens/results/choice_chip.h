/*
 * Declares a chip widget that paints itself and reports activation through a callback given at
 * construction, with no signal of its own.
 */
#pragma once
#include <functional>

#include <QMargins>
#include <QString>
#include <QWidget>

namespace corvane {

// A rounded choice chip: accent when chosen, alternate surface otherwise.
class ChoiceChip : public QWidget {
 public:
  ChoiceChip(const QString& label, double radius, QMargins insets, double px, std::function<void()> onTap);
  void setSelected(bool on);
  bool isSelected() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString label_;
  double radius_;
  QMargins insets_;
  double px_;
  bool selected_ = false;
  // May be empty: both input handlers test it before calling, and the chip then ignores clicks.
  std::function<void()> onTap_;
};

}  // namespace corvane
