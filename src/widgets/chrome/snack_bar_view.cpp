/*
 * Draws the bar and keeps it placed over its host, which is also its parent widget. present() sets
 * the text, restarts the timer, places the bar and shows it; the timer hides it again without
 * deleting it. While the bar is visible, an event filter on the host places it anew after each
 * resize.
 */
#include "widgets/chrome/snack_bar_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLatin1String>
#include <QPainter>
#include <QTimer>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/chrome/snack_bar.h"
#include "widgets/chrome/snack_bar_host.h"

namespace corvane {

namespace {

constexpr int kSide = 15;  // floating margins
constexpr int kBottom = 10;
constexpr int kMaxWidth = 640;

}  // namespace

SnackBarView::SnackBarView(QWidget* host) : QWidget(host) {
  setObjectName(QLatin1String(snack_bar_host::kBarName));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const SnackBarTheme theme = AppTheme::current().snackBar;
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("snackBarText"));
  label_->setTextFormat(Qt::PlainText);
  label_->setWordWrap(true);
  label_->setFont(theme.content.font());
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, theme.content.qcolor());
  label_->setPalette(pal);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->addWidget(label_);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &QWidget::hide);
  host->installEventFilter(this);
  // Hidden explicitly, since a child that was never hidden would appear together with its host
  // when that is first shown.
  hide();
}

QString SnackBarView::text() const { return label_->text(); }

void SnackBarView::present(const QString& text, int ms) {
  label_->setText(text);
  // Starting a running timer restarts it, so a new message gets its full time whatever was left of
  // the previous one. Zero or a negative time means the default.
  timer_->start(ms > 0 ? ms : SnackBar::kDefaultMs);
  place();
  show();
  raise();
}

QSize SnackBarView::sizeHint() const { return QWidget::sizeHint(); }

void SnackBarView::place() {
  QWidget* host = parentWidget();
  if (!host) return;
  int inset = 0;
  // The inset is asked for on each placement, and a negative answer counts as 0.
  if (auto* hi = snack_bar_host::insetOf(host))
    if (hi->inset) inset = qMax(0, hi->inset());
  // A host 400 wide gives a bar of 370 at x = 15; one 1000 wide gives the maximum of 640 at x =
  // 180. The height follows from this width because the label wraps.
  const int w = qMax(0, qMin(host->width() - 2 * kSide, kMaxWidth));
  const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
  setGeometry((host->width() - w) / 2, host->height() - kBottom - inset - h, w, h);
}

void SnackBarView::paintEvent(QPaintEvent*) {
  const SnackBarTheme theme = AppTheme::current().snackBar;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(theme.border, 1));
  p.setBrush(theme.background);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radius, theme.radius);
}

bool SnackBarView::eventFilter(QObject* watched, QEvent* event) {
  // A hidden bar needs no update here, as present() places it before showing it. Returning false
  // lets the host handle the resize itself.
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  return false;
}

}  // namespace corvane
