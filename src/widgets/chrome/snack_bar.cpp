#include "widgets/chrome/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"

namespace corvane {

namespace {

const char* const kHostProperty = "corvaneSnackBarHost";
const char* const kBarName = "snackBar";

// Bottom insets of installed hosts, keyed by the host.
struct HostInset : QObject {
  std::function<int()> inset;
  explicit HostInset(QWidget* host, std::function<int()> f) : QObject(host), inset(std::move(f)) {
    setObjectName(QStringLiteral("snackBarHostInset"));
  }
};

constexpr int kSide = 15;  // floating margins
constexpr int kBottom = 10;
constexpr int kMaxWidth = 640;

}  // namespace

void SnackBarMessenger::show(const QString& text, int ms) const {
  if (!host_) return;
  auto* bar = host_->findChild<SnackBarView*>(QLatin1String(kBarName), Qt::FindDirectChildrenOnly);
  if (!bar) bar = new SnackBarView(host_);
  bar->present(text, ms);
}

SnackBarView::SnackBarView(QWidget* host) : QWidget(host) {
  setObjectName(QLatin1String(kBarName));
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
  hide();
}

QString SnackBarView::text() const { return label_->text(); }

void SnackBarView::present(const QString& text, int ms) {
  label_->setText(text);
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
  if (auto* hi = host->findChild<HostInset*>(QStringLiteral("snackBarHostInset"), Qt::FindDirectChildrenOnly))
    if (hi->inset) inset = qMax(0, hi->inset());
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
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  return false;
}

QWidget* SnackBar::hostOf(QWidget* w) {
  for (QWidget* x = w; x; x = x->parentWidget()) {
    if (x->property(kHostProperty).toBool()) return x;
    if (x->isWindow()) return x;
  }
  return nullptr;
}

void SnackBar::installHost(QWidget* host, std::function<int()> bottomInset) {
  if (!host) return;
  host->setProperty(kHostProperty, true);
  delete host->findChild<HostInset*>(QStringLiteral("snackBarHostInset"), Qt::FindDirectChildrenOnly);
  new HostInset(host, std::move(bottomInset));
}

SnackBarMessenger SnackBar::of(QWidget* w) { return SnackBarMessenger(hostOf(w)); }

void SnackBar::show(QWidget* w, const QString& text, int ms) { of(w).show(text, ms); }

SnackBarView* SnackBar::current(QWidget* w) {
  QWidget* host = hostOf(w);
  if (!host) return nullptr;
  auto* bar = host->findChild<SnackBarView*>(QLatin1String(kBarName), Qt::FindDirectChildrenOnly);
  return bar && bar->isVisible() ? bar : nullptr;
}

}  // namespace corvane
