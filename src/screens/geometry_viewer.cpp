/*
 * Shows a framed picture with a caption below it, and swaps the picture for an error icon while
 * the geometry is invalid. The constructor stacks the zoomable drawing at index 0 and the icon at
 * index 1, an order that setInvalid and showsReportIcon rely on. showGeometry sets painter,
 * validity and caption together, while the drawing's size is set separately.
 */
#include "screens/geometry_viewer.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "models/geometry.h"
#include "models/number_text.h"
#include "theme/app_colors.h"
#include "widgets/chrome/icon_view.h"
#include "widgets/forms/text_label.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/painters/painter_host.h"
#include "widgets/views/zoomable_view.h"

namespace corvane {

GeometryViewer::GeometryViewer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("geometryViewer"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 4);
  column->setSpacing(0);
  stack_ = new QStackedWidget;
  host_ = new PainterHost;
  zoom_ = new ZoomableView(host_);
  stack_->addWidget(zoom_);
  auto* report = new QWidget;
  auto* rl = new QVBoxLayout(report);
  rl->addWidget(new IconView(IconGlyph::report, 40, [] { return AppColors::danger(); }), 0, Qt::AlignCenter);
  stack_->addWidget(report);
  // Centred, at most as wide as the drawing; it never widens the page.
  stack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  stack_->setMinimumWidth(0);
  auto* centre = new QHBoxLayout;
  centre->setContentsMargins(0, 0, 0, 0);
  centre->addStretch(0);
  centre->addWidget(stack_, 1);
  centre->addStretch(0);
  column->addLayout(centre);
  caption_ = textLabel(QString(), 10.5, 400, AppColors::textDim());
  caption_->setObjectName(QStringLiteral("viewerCaption"));
  caption_->setAlignment(Qt::AlignCenter);
  column->addWidget(caption_);
}

void GeometryViewer::setPainter(std::shared_ptr<const Painter> painter) { host_->setPainter(std::move(painter)); }

void GeometryViewer::setInvalid(bool invalid) { stack_->setCurrentIndex(invalid ? 1 : 0); }

bool GeometryViewer::showsReportIcon() const { return stack_->currentIndex() == 1; }

void GeometryViewer::setCaption(const QString& text) { caption_->setText(text); }

// The painter is handed over even for an invalid geometry, as the icon page merely covers the
// drawing. For 12 slots and 5 pole pairs the caption starts 12S/10P; the doubling is done in long
// long so that it cannot overflow an int.
void GeometryViewer::showGeometry(const Geometry& g, std::shared_ptr<const Painter> painter) {
  setPainter(std::move(painter));
  setInvalid(g.validationError().has_value());
  setCaption(QStringLiteral("%1S/%2P · q=%3")
                 .arg(g.slots)
                 .arg(2LL * g.polePairs)
                 .arg(QString::fromStdString(formatFixedShown(g.q(), 2))));
}

QString GeometryViewer::caption() const { return caption_->text(); }

// The width is only a cap, so the stack can still shrink in a narrow page, while the height is
// fixed. Negative sizes count as 0.
void GeometryViewer::setDrawingSize(QSize size) {
  stack_->setMaximumWidth(std::max(0, size.width()));
  stack_->setFixedHeight(std::max(0, size.height()));
}

void GeometryViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(AppColors::stroke(), 1));
  p.setBrush(AppColors::surface());
  // The half-pixel inset puts the 1 px pen on pixel centres; without it half the line would fall
  // outside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

}  // namespace corvane
