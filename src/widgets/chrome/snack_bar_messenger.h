#pragma once
// A handle on the snack bar host of a window, taken before a wait so that the
// message afterwards needs nothing but the host (see SnackBar::of).
#include <QPointer>
#include <QString>
#include <QWidget>

namespace corvane {

class SnackBarMessenger {
 public:
  SnackBarMessenger() = default;
  explicit SnackBarMessenger(QWidget* host) : host_(host) {}
  // Shows `text` for `ms` milliseconds; nothing when the host is gone.
  void show(const QString& text, int ms = 4000) const;
  bool isValid() const { return !host_.isNull(); }
  QWidget* host() const { return host_; }

 private:
  QPointer<QWidget> host_;
};

}  // namespace corvane
