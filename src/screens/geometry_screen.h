#pragma once
// The Geometry destination: a segmented toggle over four pages (General,
// Radial, Axial, 3D) that edit and show the machine's cross-section, stack
// and skew. Every edit hands a copy of the geometry with one change to the
// geometry's owner; an invalid geometry is stored and its first validation
// message shows in a warning banner under each page's form. The page shown
// comes from its state cell; the Radial and Axial drawings follow the design
// themselves (RadialPreview, AxialPreview).
#include <functional>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

#include "models/field_limits.h"
#include "models/geometry.h"

namespace corvane {

class DesignState;

class BannerMessage;
class AxialPreview;
class DropdownButton;
class GeometryViewer;
class NumberField;
class ParamSlider;
class RadialPreview;
class ReadoutField;
class SegmentedToggleBase;
template <typename T>
class SegmentedToggle;

class GeometryScreen : public QWidget {
  Q_OBJECT
 public:
  explicit GeometryScreen(DesignState& design, QWidget* parent = nullptr);

  // The 3-D page's picture: `view` (taken) fills the frame above its caption.
  void setThreeDView(QWidget* view);
  QWidget* threeDSlot() const { return threeDSlot_; }

  // Parts, for tests.
  SegmentedToggleBase* viewToggle() const;
  QWidget* currentPage() const;
  BannerMessage* generalBanner() const { return generalBanner_; }
  BannerMessage* radialBanner() const { return radialBanner_; }
  BannerMessage* axialBanner() const { return axialBanner_; }
  QWidget* infeasibleLine() const { return infeasible_; }
  QLabel* infeasibleText() const { return infeasibleText_; }
  QLabel* skewHint() const { return skewHint_; }
  QLabel* skewOffsets() const { return skewOffsets_; }
  DropdownButton* dropdown(const QString& label) const;
  DropdownButton* sectorPicker() const;
  // The visible number field or read-out with this label on the current page.
  NumberField* numberField(const QString& label) const;
  ReadoutField* readout(const QString& label) const;
  ParamSlider* reductionSlider() const { return reduction_; }
  GeometryViewer* radialViewer() const;
  GeometryViewer* axialViewer() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildGeneral();
  QWidget* buildDefinitionCard();
  QWidget* buildInfeasibleNote();
  QWidget* buildSkewCard();
  // A dropdown's handler: `apply` changes a copy of the geometry for the
  // index chosen, and the copy is then stored.
  std::function<void(int)> choiceEdit(std::function<void(Geometry&, int)> apply);
  QWidget* buildRadial();
  QWidget* buildAxial();
  QWidget* buildThreeD();
  QWidget* buildStatorGroup();
  QWidget* buildRotorGroup();
  QWidget* labeledDropdown(const QString& label, DropdownButton* button);
  NumberField* field(const QString& label, const QString& unit, int decimals,
                     std::function<Geometry(const Geometry&, double)> edit, std::function<double(const Geometry&)> read,
                     const FieldLimit& limit);
  void edit(const Geometry& g);
  void sync();
  void sizeViewers();

  DesignState& design_;
  SegmentedToggle<GeometryView>* toggle_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QWidget* radialPage_ = nullptr;
  QWidget* axialPage_ = nullptr;

  // Fields and how each reads the geometry.
  std::vector<std::pair<NumberField*, std::function<double(const Geometry&)>>> fields_;
  std::vector<QWidget*> innerOnly_, outerOnly_;
  ReadoutField* statorInner_ = nullptr;
  ParamSlider* reduction_ = nullptr;

  BannerMessage* generalBanner_ = nullptr;
  BannerMessage* radialBanner_ = nullptr;
  BannerMessage* axialBanner_ = nullptr;
  QWidget* infeasible_ = nullptr;
  QLabel* infeasibleText_ = nullptr;
  DropdownButton* topology_ = nullptr;
  DropdownButton* magnetType_ = nullptr;
  DropdownButton* slots_ = nullptr;
  DropdownButton* poles_ = nullptr;
  DropdownButton* skewSectors_ = nullptr;
  NumberField* skewAngle_ = nullptr;
  QLabel* skewHint_ = nullptr;
  QLabel* skewOffsets_ = nullptr;
  RadialPreview* radial_ = nullptr;
  AxialPreview* axial_ = nullptr;
  QWidget* threeDSlot_ = nullptr;
};

}  // namespace corvane
