#pragma once
// The floating bar itself; one per host, created on first use (see SnackBar).
// The text is always shown as plain text.
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace corvane {

class SnackBarView : public QWidget {
  Q_OBJECT
 public:
  explicit SnackBarView(QWidget* host);
  QString text() const;
  void present(const QString& text, int ms);
  void place();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* label_;
  QTimer* timer_;
};

}  // namespace corvane
