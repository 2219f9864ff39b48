#pragma once
// Internal to the snack bar (SnackBar, SnackBarMessenger, SnackBarView): how
// a widget is marked as a host, how its bar is found among its children and
// where its bottom inset is kept. Nothing outside those three uses it.
#include <functional>
#include <utility>

#include <QObject>
#include <QString>
#include <QWidget>

namespace corvane::snack_bar_host {

// The property that marks a widget installed as a host.
inline constexpr const char* kHostProperty = "corvaneSnackBarHost";
// The object name of a host's bar, a direct child of the host.
inline constexpr const char* kBarName = "snackBar";

// The bottom inset of an installed host, kept as a direct child of the host.
struct HostInset : QObject {
  std::function<int()> inset;
  explicit HostInset(QWidget* host, std::function<int()> f) : QObject(host), inset(std::move(f)) {
    setObjectName(QStringLiteral("snackBarHostInset"));
  }
};

// The inset record of `host`, or null when it has none.
inline HostInset* insetOf(const QWidget* host) {
  return host->findChild<HostInset*>(QStringLiteral("snackBarHostInset"), Qt::FindDirectChildrenOnly);
}

}  // namespace corvane::snack_bar_host
