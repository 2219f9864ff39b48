#pragma once
// The Radial page's drawing: the design's cross-section with its rotor turned
// to the skew-preview sector, and under it, for a skewed rotor, the picker of
// that sector. It watches the geometry and the sector; the page sizes the
// drawing.
#include <QWidget>

namespace corvane {

class DesignState;
class DropdownButton;
class GeometryViewer;
struct Geometry;

// Sector `i`'s rotor offset from the skew span's centre, electrical degrees.
double skewSectorOffsetDeg(const Geometry& g, int i);
// How many sectors the page lists: none for an unskewed rotor, and counts
// beyond the sector dropdown's largest up to a sane number of entries.
int skewSectorsListed(const Geometry& g);

class RadialPreview : public QWidget {
  Q_OBJECT
 public:
  explicit RadialPreview(DesignState& design, QWidget* parent = nullptr);

  GeometryViewer* viewer() const { return viewer_; }
  // The drawing area's size (the caption goes below it).
  void setDrawingSize(QSize size);
  DropdownButton* sectorPicker() const { return picker_; }

 private:
  void sync();

  DesignState& design_;
  GeometryViewer* viewer_;
  QWidget* pickerRow_;
  DropdownButton* picker_;
};

}  // namespace corvane
