#pragma once
// Snack bars: one short plain-text message floating at the bottom of the main
// window, 4 s unless the caller says otherwise; a new message replaces the one
// shown. Any widget reaches it:
//
//   SnackBar::show(this, QStringLiteral("CSV exported"));       // 4 s
//   SnackBar::show(this, error, 6000);
//   const SnackBarMessenger messenger = SnackBar::of(this);     // before a wait
//   ... await ...
//   messenger.show(QStringLiteral("Saved"));   // fine even if `this` is gone
//
// The host is the nearest ancestor installed with installHost (the main
// window's content does so), else the top-level window. Texts are always
// shown as plain text.
#include <functional>

#include <QString>
#include <QWidget>

#include "widgets/chrome/snack_bar_messenger.h"
#include "widgets/chrome/snack_bar_view.h"

namespace corvane {

class SnackBar {
 public:
  SnackBar() = delete;
  static constexpr int kDefaultMs = 4000;

  static void show(QWidget* anyWidgetInWindow, const QString& text, int ms = kDefaultMs);
  static SnackBarMessenger of(QWidget* anyWidgetInWindow);
  // Makes `host` the place where bars of its descendants float; `bottomInset`
  // (px, asked at each placement) keeps them above a bottom bar.
  static void installHost(QWidget* host, std::function<int()> bottomInset = {});
  // The bar shown in the window of `anyWidgetInWindow`, or null.
  static SnackBarView* current(QWidget* anyWidgetInWindow);
  static QWidget* hostOf(QWidget* anyWidgetInWindow);
};

}  // namespace corvane
