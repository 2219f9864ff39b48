#pragma once
// The Winding destination: the computed winding of the current machine in
// one of five views (circular diagram, slot table, winding-factor and MMF
// spectra, phasors) with phase and path chips, and the winding settings
// (layers, coil pitch, parallel paths, connection) below it.
#include <vector>

#include <QWidget>

class QBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

#include "models/design_config.h"

namespace corvane {

class DesignState;

class AspectZoomBox;
class BannerMessage;
class Chip;
class HarmonicBarChart;
class ListStepper;
class StepperRow;
template <typename T>
class SegmentedToggle;

class WindingScreen : public QWidget {
  Q_OBJECT
 public:
  explicit WindingScreen(DesignState& design, QWidget* parent = nullptr);

  // The viewer box height for a window `windowHeight` px high.
  static int viewerHeight(int windowHeight);

  // Parts, for tests.
  QWidget* infeasibleBanner() const { return infeasible_; }
  QWidget* content() const { return content_; }
  QWidget* viewToggle() const;
  QWidget* layersToggle() const;
  QWidget* connectionToggle() const;
  BannerMessage* singleLayerBanner() const { return singleBanner_; }
  ListStepper* listedPitchStepper() const { return listedPitch_; }
  StepperRow* pitchStepper() const { return pitchRow_; }
  ListStepper* pathStepper() const { return pathStepper_; }
  const std::vector<Chip*>& phaseChips() const { return phaseChips_; }
  const std::vector<Chip*>& pathChips() const { return pathChips_; }
  AspectZoomBox* radialBox() const { return radial_; }
  AspectZoomBox* linearBox() const { return linear_; }
  AspectZoomBox* phasorBox() const { return phasors_; }
  HarmonicBarChart* factorChart() const { return factor_; }
  HarmonicBarChart* mmfChart() const { return mmf_; }
  QWidget* viewerBox() const { return viewer_; }

  // The connection choice as the toggle makes it (Delta is refused).
  void chooseConnection(WindingConnection connection);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  void rebuildPathChips(int count, const OrderedIntSet& shown);
  void placeViewerHeight();
  void placePitchRow(int max);
  void setConfig(const WindingConfig& c);

  // The screen's sections, built once by the constructor in this order.
  QWidget* buildInfeasiblePage();
  QWidget* buildViewSection();
  QWidget* buildViewer();
  QWidget* buildDrawings();
  QWidget* buildChips();
  QBoxLayout* buildPhaseChipRow();
  QWidget* buildSettings();
  void addLayerRows(QVBoxLayout* form);
  void addPitchAndPathRows(QVBoxLayout* form);
  void addConnectionRows(QVBoxLayout* form);

  DesignState& design_;
  QStackedWidget* pages_;
  QWidget* infeasible_;
  QWidget* content_;
  SegmentedToggle<WindingView>* view_;
  QWidget* viewer_;
  QStackedWidget* drawings_;
  AspectZoomBox* radial_;
  AspectZoomBox* linear_;
  AspectZoomBox* phasors_;
  HarmonicBarChart* factor_;
  HarmonicBarChart* mmf_;
  QWidget* chips_;
  std::vector<Chip*> phaseChips_;
  QWidget* pathRow_;
  QBoxLayout* pathLayout_;
  std::vector<Chip*> pathChips_;
  int pathChipCount_ = -1;
  QLabel* pathNote_;
  SegmentedToggle<WindingLayers>* layers_;
  BannerMessage* singleBanner_;
  ListStepper* listedPitch_;
  StepperRow* pitchRow_ = nullptr;
  int pitchMax_ = 0;
  QBoxLayout* pitchSlot_;
  ListStepper* pathStepper_;
  SegmentedToggle<WindingConnection>* connection_;
};

}  // namespace corvane
