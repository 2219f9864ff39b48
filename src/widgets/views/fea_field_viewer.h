#pragma once
// The interactive view of one analysis' solved field: one frame (rotor
// position) of one skew sector over the mesh, as |B|, Br or Bt, |H|, µr or the
// eddy-current density, with outlines, flux lines and mesh edges to switch,
// an angle slider, zoom and pan, a click probe and a colour bar whose scale
// holds over every frame of the list.
//
// The viewer owns neither the frame nor the sector: its owner passes both and
// is asked for others through onFrameChanged and onSectorChanged. Whatever
// depends only on the result (outlines, bounds), on the result, sector,
// quantity and component (element values, the colour-scale maximum) or on
// one frame (its flux lines) is kept between builds.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QWidget>

#include "logic/field_quantities.h"
#include "logic/mesh_contours.h"
#include "models/material_db.h"
#include "models/result_ptr.h"

class QLabel;
class QLayout;
class QSlider;
class QVBoxLayout;

namespace corvane {

class BFieldPainter;
class Chip;
class DropdownButton;
class FieldView;

struct FeaFieldViewerProps {
  ResultPtr result;
  int frameIndex = 0;                       // clamped when used
  std::function<void(int)> onFrameChanged;  // the user asks for another frame
  int sectorIndex = 0;                      // clamped when shown
  std::function<void(int)> onSectorChanged;
  SteelGrade steelGrade;                      // stator steel, for the iron's permeability
  std::optional<SteelGrade> rotorSteelGrade;  // rotor steel; absent: the stator's
  double stackingFactor = 1.0;                // the irons' lamination, as solved
  double magnetMuR = 1.05;
  double magnetConductivity = 625000;  // S/m, for the eddy estimate
  // False when the grades above are not the ones the field was solved with
  // (a result that keeps no input): |H|, µr and the eddy estimate are then
  // not drawn.
  bool materialsKnown = true;
  std::optional<double> viewerHeight;  // of the field view; 380 when absent
};

class FeaFieldViewer : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDefaultViewerHeight = 380;

  explicit FeaFieldViewer(FeaFieldViewerProps props, QWidget* parent = nullptr);
  ~FeaFieldViewer() override;

  // New inputs from the owner. A result that is another object rebuilds the
  // outlines and the bounds; the probe, quantity, toggles and zoom stay.
  void setProps(FeaFieldViewerProps props);
  const FeaFieldViewerProps& props() const { return props_; }

  // View state.
  FieldQuantity quantity() const { return quantity_; }
  BFieldComponent component() const { return component_; }
  bool showContours() const { return showContours_; }
  bool showLines() const { return showLines_; }
  bool showMesh() const { return showMesh_; }
  struct Probe {
    QPointF pos;   // tap position in the field view's unzoomed coordinates
    double value;  // the element value there when tapped
    QPointF mm;    // the tapped point in the model's x and y, mm
    QString name;  // what was tapped for: "|B|", "Br", "µr" ...
  };
  const std::optional<Probe>& probe() const { return probe_; }

  // The controls act through these, as a user would.
  void chooseQuantity(FieldQuantity q);  // clears the probe
  void chooseComponent(BFieldComponent c);
  void toggleContours();
  void toggleLines();
  void toggleMesh();
  void tapField(QPointF pos);  // in unzoomed field-view coordinates
  void doubleTapField();       // resets the zoom, clears the probe

  // What is shown.
  const std::vector<FieldFrame>& frames() const;
  int shownFrameIndex() const;  // -1 without frames
  double colourScaleMax() const { return scaleMax_; }
  FloatsPtr shownValues() const { return values_; }
  QString frameText() const;
  QString sliderLabel() const;
  // The probe's read-out: the quantity (the chosen component of B), its
  // value and unit, and the tapped point: "|B| = 0.156 T at (12.3, 45.6) mm".
  QString probeText() const;
  bool hasSectorDropdown() const;

  // Parts, for the owner's layout and for tests.
  FieldView* fieldView() const { return view_; }
  DropdownButton* quantityDropdown() const { return quantityBox_; }
  DropdownButton* sectorDropdown() const { return sectorBox_; }
  QSlider* slider() const { return slider_; }
  Chip* chip(const QString& label) const;
  QLabel* noFramesLabel() const { return noFrames_; }

 private:
  // The controls, top to bottom.
  QLayout* buildDropdownRow();
  QWidget* buildComponentRow();
  void addFieldView(QVBoxLayout* column);
  QWidget* buildFrameRow();
  QLayout* buildSliderRow();

  void rebuild();
  void syncControls(const SimulationResult* result);
  double sizeFieldView();
  void showFrame(const std::vector<FieldFrame>& list);
  void resultChanged();
  FieldValueSet& valueSet(const std::vector<FieldFrame>& frames, int displayed);
  std::shared_ptr<const std::vector<QLineF>> linesOf(const FieldFrame& frame);

  FeaFieldViewerProps props_;
  FieldQuantity quantity_ = FieldQuantity::b;
  BFieldComponent component_ = BFieldComponent::magnitude;
  bool showLines_ = true;
  bool showMesh_ = false;
  bool showContours_ = true;
  std::optional<Probe> probe_;

  // Kept per result.
  const SimulationResult* resultKey_ = nullptr;
  std::shared_ptr<const MeshContours> contours_;
  MeshBounds bounds_;
  std::deque<std::unique_ptr<FieldValueSet>> valueSets_;  // most recent first
  std::map<const FieldFrame*, std::shared_ptr<const std::vector<QLineF>>> lines_;
  std::deque<const FieldFrame*> linesOrder_;
  std::size_t linesBytes_ = 0;

  // Shown.
  FloatsPtr values_;
  double scaleMax_ = 1e-9;
  bool updating_ = false;

  QWidget* sectorRow_ = nullptr;
  DropdownButton* sectorBox_ = nullptr;
  DropdownButton* quantityBox_ = nullptr;
  QWidget* componentRow_ = nullptr;
  std::vector<Chip*> componentChips_;
  std::vector<Chip*> toggleChips_;
  FieldView* view_ = nullptr;
  QLabel* noFrames_ = nullptr;
  QWidget* frameRow_ = nullptr;
  QLabel* frameLabel_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* sliderValue_ = nullptr;
};

}  // namespace corvane
