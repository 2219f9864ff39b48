#pragma once
// The side panel of the wide main window: a live, zoomable radial drawing of
// the current machine (or "Invalid geometry") and seven key figures under it.
// It watches the geometry, the skew-preview sector and the masses; its zoom
// and pan survive every change.
#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace corvane {

class DesignState;
class PainterHost;
class ZoomableView;

class MotorPreviewPanel : public QWidget {
  Q_OBJECT
 public:
  explicit MotorPreviewPanel(DesignState& design, QWidget* parent = nullptr);

  ZoomableView* viewer() const { return viewer_; }
  PainterHost* drawing() const { return drawing_; }
  bool showsInvalid() const;
  // The value text of the figure labelled `label`, e.g. "Slots / poles".
  QString figure(const QString& label) const;

  QSize sizeHint() const override { return QSize(420, 600); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  DesignState& design_;
  QStackedWidget* viewStack_;
  ZoomableView* viewer_;
  PainterHost* drawing_;
  QWidget* invalid_;
  std::vector<std::pair<QString, QLabel*>> figures_;
};

}  // namespace corvane
