#pragma once
#include <QWidget>

namespace corvane {

class PainterHost;
class ZoomableView;

// A painter drawn at a fixed aspect, as large as fits, at the top centre of
// the space given, inside a pan-and-zoom view.
class AspectZoomBox : public QWidget {
  Q_OBJECT
 public:
  AspectZoomBox(double aspect, QWidget* parent = nullptr);
  PainterHost* host() const { return host_; }
  ZoomableView* view() const { return view_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  double aspect_;
  PainterHost* host_;
  ZoomableView* view_;
};

}  // namespace corvane
