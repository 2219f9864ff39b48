/*
 * Fits a box of fixed aspect into the widget at each resize.
 */
#include "screens/aspect_zoom_box.h"

#include <algorithm>
#include <cmath>

#include "widgets/painters/painter_host.h"
#include "widgets/views/zoomable_view.h"

namespace corvane {

AspectZoomBox::AspectZoomBox(double aspect, QWidget* parent) : QWidget(parent), aspect_(aspect) {
  host_ = new PainterHost;
  view_ = new ZoomableView(host_, 1, 6, this);
}

void AspectZoomBox::resizeEvent(QResizeEvent*) {
  const double w = width(), h = height();
  // The height is limited by width or height, whichever binds first: aspect 2 in 800 x 300 gives
  // min(400, 300) = 300, a box 600 wide, starting at x = 100.
  const double a = std::max(0.0, std::min(w / aspect_, h));
  const double boxW = aspect_ * a;
  view_->setGeometry(static_cast<int>(std::lround((w - boxW) / 2)), 0, static_cast<int>(std::lround(boxW)),
                     static_cast<int>(std::lround(a)));
}

}  // namespace corvane
