#pragma once
// The pill buttons of the orientation cube's panel.
#include <functional>

#include <QSize>
#include <QString>
#include <QWidget>

namespace corvane {

// A small pill button of the panel. `toggle` buttons show an on state.
class CubeButton : public QWidget {
  Q_OBJECT
 public:
  CubeButton(const QString& label, double fontPx, std::function<void()> onTap, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  QString label() const { return label_; }
  // The projection toggle: on (orthographic) is drawn in the accent colour.
  void setToggle(bool isToggle, bool on);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString label_;
  double fontPx_;
  std::function<void()> onTap_;
  bool toggle_ = false;
  bool on_ = false;
};

}  // namespace corvane
