/*
 * Shows one frame of a simulation's field with its colour scale, overlays and a tapped probe
 * value, and the controls that choose them. Sector and frame belong to the owner: the controls
 * report a choice through callbacks, and the new index comes back through setProps(). Quantity,
 * component, overlays and probe are kept here, and their handlers change the state and call
 * rebuild(), which brings the widgets in line with it. Value sets and flux lines are cached for
 * the current result and dropped by resultChanged() when another one arrives.
 */
#include "widgets/views/fea_field_viewer.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include "models/number_text.h"
#include "theme/app_colors.h"
#include "theme/box_decoration.h"
#include "widgets/painters/b_field_painter.h"
#include "widgets/forms/chip.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/painters/field_raster.h"
#include "widgets/views/field_view.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

QString fixed(double v, int decimals) { return QString::fromStdString(formatFixedShown(v, decimals)); }

QString unitOf(FieldQuantity q) { return QString::fromUtf8(fieldQuantityText(q).unit); }

DropdownStyle viewerDropdownStyle() {
  DropdownStyle s;
  // Colours are given as functions, so they are looked up when the style is applied rather than
  // fixed here.
  s.decoration = [] {
    BoxDecoration d;
    d.fill = AppColors::surfaceAlt();
    d.border = BoxDecoration::Border::all;
    d.borderColor = AppColors::stroke();
    d.radius = 8;
    return d;
  };
  s.textColor = [] { return AppColors::accent2(); };
  s.textPx = 13;
  s.textWeight = 600;
  s.expand = true;
  return s;
}

// Kept flux lines of at most this many bytes (about 40 frames of the fine
// mesh); beyond it the oldest frames are dropped.
constexpr std::size_t kLinesBudget = 96u << 20;
// Value sets kept by valueSet(), most recently used first.
constexpr std::size_t kValueSetsKept = 4;

}  // namespace

// --- FeaFieldViewer --------------------------------------------------------

FeaFieldViewer::FeaFieldViewer(FeaFieldViewerProps props, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("feaFieldViewer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(buildDropdownRow());
  column->addWidget(buildComponentRow());
  column->addSpacing(8);
  addFieldView(column);
  column->addSpacing(8);
  column->addWidget(buildFrameRow());
  column->addLayout(buildSliderRow());
  // Comes last because it runs rebuild(), which touches the widgets created by all the builders
  // above.
  setProps(std::move(props));
}

// Dropdowns: the sector (with skew sectors) and the quantity, equal shares.
QLayout* FeaFieldViewer::buildDropdownRow() {
  auto* dropRow = new QHBoxLayout();
  dropRow->setSpacing(0);
  sectorRow_ = new QWidget(this);
  auto* sectorLayout = new QHBoxLayout(sectorRow_);
  // The 8 px gap to the quantity dropdown belongs to this row, so it disappears with the row when
  // there are no sectors to choose.
  sectorLayout->setContentsMargins(0, 0, 8, 0);
  // Starts without entries; syncControls() fills it once a result has at least two sectors.
  sectorBox_ = new DropdownButton(
      {}, -1,
      [this](int i) {
        if (i >= 0 && props_.onSectorChanged) props_.onSectorChanged(i);
      },
      viewerDropdownStyle(), sectorRow_);
  sectorBox_->setObjectName(QStringLiteral("sectorDropdown"));
  sectorLayout->addWidget(sectorBox_);
  dropRow->addWidget(sectorRow_, 1);
  std::vector<DropdownEntry> quantities;
  for (FieldQuantity q : kFieldQuantities) quantities.push_back({QString::fromUtf8(fieldQuantityText(q).menu), true});
  quantityBox_ = new DropdownButton(
      quantities, 0,
      [this](int i) {
        // The menu was filled in the order of kFieldQuantities, so the entry's index leads
        // straight back to the quantity.
        if (i >= 0 && i < static_cast<int>(std::size(kFieldQuantities))) chooseQuantity(kFieldQuantities[i]);
      },
      viewerDropdownStyle(), this);
  quantityBox_->setObjectName(QStringLiteral("quantityDropdown"));
  dropRow->addWidget(quantityBox_, 1);
  return dropRow;
}

// Components of B.
QWidget* FeaFieldViewer::buildComponentRow() {
  componentRow_ = new QWidget(this);
  auto* compLayout = new QHBoxLayout(componentRow_);
  compLayout->setContentsMargins(0, 8, 0, 0);
  compLayout->setSpacing(0);
  compLayout->addWidget(textLabel(QStringLiteral("B components"), 12, 400, AppColors::textDim(), componentRow_));
  // syncControls() finds these chips by position, so a change of order here has to be made there
  // too.
  const std::pair<const char*, BFieldComponent> comps[] = {
      {"Br", BFieldComponent::radial}, {"Bt", BFieldComponent::tangential}, {"|B|", BFieldComponent::magnitude}};
  // 8 px after the caption, then 6 px between chips.
  int gap = 8;
  for (const auto& [label, c] : comps) {
    compLayout->addSpacing(gap);
    gap = 6;
    auto* chip = new Chip(QString::fromUtf8(label), ChipLook::compact(), componentRow_);
    connect(chip, &QAbstractButton::clicked, this, [this, c = c] { chooseComponent(c); });
    componentChips_.push_back(chip);
    compLayout->addWidget(chip);
  }
  compLayout->addStretch(1);
  return componentRow_;
}

// The field, or in its place the note that there are no frames.
void FeaFieldViewer::addFieldView(QVBoxLayout* column) {
  view_ = new FieldView(this);
  view_->onTap = [this](QPointF pos) { tapField(pos); };
  view_->onDoubleTap = [this] {
    probe_.reset();
    rebuild();
  };
  // The view and the note have the same stretch and rebuild() shows one of them at a time, so the
  // controls below stay in place.
  column->addWidget(view_, 1);
  noFrames_ = textLabel(QStringLiteral("No field frames"), 13, 400, AppColors::textDim(), this);
  noFrames_->setAlignment(Qt::AlignCenter);
  noFrames_->setObjectName(QStringLiteral("noFieldFrames"));
  column->addWidget(noFrames_, 1);
}

// Frame text and the overlay toggles.
QWidget* FeaFieldViewer::buildFrameRow() {
  frameRow_ = new QWidget(this);
  auto* frameLayout = new QHBoxLayout(frameRow_);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->setSpacing(0);
  frameLabel_ = textLabel(QString(), 12, 400, AppColors::textDim(), frameRow_);
  frameLabel_->setObjectName(QStringLiteral("frameText"));
  frameLayout->addWidget(frameLabel_);
  frameLayout->addStretch(1);
  // The order matters: syncControls() addresses these chips as 0, 1 and 2.
  const std::pair<const char*, void (FeaFieldViewer::*)()> toggles[] = {{"Contours", &FeaFieldViewer::toggleContours},
                                                                        {"Lines", &FeaFieldViewer::toggleLines},
                                                                        {"Mesh", &FeaFieldViewer::toggleMesh}};
  bool first = true;
  for (const auto& [label, fn] : toggles) {
    if (!first) frameLayout->addSpacing(6);
    first = false;
    auto* chip = new Chip(QString::fromUtf8(label), ChipLook::compact(), frameRow_);
    connect(chip, &QAbstractButton::clicked, this, [this, fn = fn] { (this->*fn)(); });
    toggleChips_.push_back(chip);
    frameLayout->addWidget(chip);
  }
  return frameRow_;
}

// The angle slider, with the value label that shows while the handle is held.
QLayout* FeaFieldViewer::buildSliderRow() {
  auto* sliderRow = new QHBoxLayout();
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("angleSlider"));
  slider_->setRange(0, 3600);  // tenths of a degree: as good as continuous
  // In tenths of a degree: a page step is 15 degrees and a single step 1 degree.
  slider_->setPageStep(150);
  slider_->setSingleStep(10);
  sliderRow->addWidget(slider_, 1);
  sliderValue_ = textLabel(QString(), 12, 600, AppColors::text(), this);
  sliderValue_->setMinimumWidth(64);
  sliderValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sliderValue_->hide();
  sliderRow->addWidget(sliderValue_);
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    // showFrame() moves the slider itself. Without this test that move would be reported as the
    // user's choice and could call back into the owner in the middle of a rebuild.
    if (updating_) return;
    const auto& list = frames();
    // A slider value of 1234 means 123.4 degrees, which is matched to a frame index.
    if (!list.empty() && props_.onFrameChanged) props_.onFrameChanged(indexForElecDeg(list, v / 10.0));
  });
  connect(slider_, &QSlider::sliderPressed, sliderValue_, &QWidget::show);
  connect(slider_, &QSlider::sliderReleased, sliderValue_, &QWidget::hide);

  return sliderRow;
}

FeaFieldViewer::~FeaFieldViewer() = default;

void FeaFieldViewer::setProps(FeaFieldViewerProps props) {
  // Compared before the move, which empties props.result. A result counts as new by its address,
  // not by its content.
  const bool newResult = props.result.get() != resultKey_;
  props_ = std::move(props);
  // Runs after props_ is replaced, since it reads the new result from there, and before rebuild(),
  // which uses the caches.
  if (newResult) resultChanged();
  rebuild();
}

void FeaFieldViewer::resultChanged() {
  resultKey_ = props_.result.get();
  valueSets_.clear();
  // The line cache is keyed by frame addresses inside the old result. A new result could reuse
  // such an address and would then be shown with the wrong lines, so the map, its order list and
  // the byte count are reset together.
  lines_.clear();
  linesOrder_.clear();
  linesBytes_ = 0;
  if (props_.result) {
    contours_ = std::make_shared<const MeshContours>(MeshContours::from(props_.result->mesh));
    bounds_ = meshBounds(props_.result->mesh);
  } else {
    contours_.reset();
    bounds_ = {};
  }
}

const std::vector<FieldFrame>& FeaFieldViewer::frames() const {
  // The static empty list gives callers a valid reference when there is no result.
  static const std::vector<FieldFrame> kNone;
  return props_.result ? fieldFrameList(*props_.result, props_.sectorIndex) : kNone;
}

int FeaFieldViewer::shownFrameIndex() const {
  const int n = static_cast<int>(frames().size());
  // -1 stands for no frame; callers must test for it before indexing unless they know the list is
  // not empty.
  return n == 0 ? -1 : clampFrameIndex(props_.frameIndex, n);
}

bool FeaFieldViewer::hasSectorDropdown() const { return props_.result && hasSkewSectors(*props_.result); }

// Looks through the component chips first, then the overlay toggles; null if no chip has the
// label.
Chip* FeaFieldViewer::chip(const QString& label) const {
  for (Chip* c : componentChips_)
    if (c->label() == label) return c;
  for (Chip* c : toggleChips_)
    if (c->label() == label) return c;
  return nullptr;
}

// Finds or creates the values for the current result, list, quantity, component and materials. The
// reference holds until the set is evicted by later calls, so use it at once.
FieldValueSet& FeaFieldViewer::valueSet(const std::vector<FieldFrame>& list, int displayed) {
  FieldValueRequest r;
  r.quantity = quantity_;
  r.component = component_;
  r.steel = &props_.steelGrade;
  // Null when no separate rotor grade is given.
  r.rotorSteel = props_.rotorSteelGrade ? &*props_.rotorSteelGrade : nullptr;
  r.stackingFactor = props_.stackingFactor;
  r.magnetMuR = props_.magnetMuR;
  r.magnetConductivity = props_.magnetConductivity;
  for (auto it = valueSets_.begin(); it != valueSets_.end(); ++it) {
    if ((*it)->matches(props_.result.get(), &list, r, displayed)) {
      if (it != valueSets_.begin()) {
        // The set is moved out before its emptied slot is erased, otherwise erasing would destroy
        // it. With A, B, C, D kept, a hit on C leaves C, A, B, D.
        auto kept = std::move(*it);
        valueSets_.erase(it);
        valueSets_.push_front(std::move(kept));
      }
      return *valueSets_.front();
    }
  }
  // The new set goes in front and the least recently used one falls off the back: adding E to C,
  // A, B, D drops D.
  valueSets_.push_front(std::make_unique<FieldValueSet>(props_.result, &list, r, displayed));
  while (valueSets_.size() > kValueSetsKept) valueSets_.pop_back();
  return *valueSets_.front();
}

// Flux line segments of a frame, computed on first use. Needs a result. The shared pointer lets a
// painter go on using lines that have since been dropped from the cache.
std::shared_ptr<const std::vector<QLineF>> FeaFieldViewer::linesOf(const FieldFrame& frame) {
  auto it = lines_.find(&frame);
  // A hit does not touch linesOrder_, so frames are dropped by age of computation, not by last
  // use.
  if (it != lines_.end()) return it->second;
  auto lines = std::make_shared<const std::vector<QLineF>>(fluxLineSegments(props_.result->mesh, frame.az));
  const std::size_t bytes = lines->size() * sizeof(QLineF);
  lines_[&frame] = lines;
  linesOrder_.push_back(&frame);
  linesBytes_ += bytes;
  // The entry just added always stays, even if it exceeds the budget alone. With 60 MiB kept,
  // adding 50 MiB passes the 96 MiB limit and drops the first, leaving 50.
  while (linesBytes_ > kLinesBudget && linesOrder_.size() > 1) {
    const FieldFrame* oldest = linesOrder_.front();
    linesOrder_.pop_front();
    auto old = lines_.find(oldest);
    if (old != lines_.end()) {
      linesBytes_ -= old->second->size() * sizeof(QLineF);
      lines_.erase(old);
    }
  }
  return lines;
}

void FeaFieldViewer::rebuild() {
  // Raised while widgets are set from code, so the slider's handler stays quiet. Both ways out of
  // this method must lower it again.
  updating_ = true;
  const SimulationResult* result = props_.result.get();
  syncControls(result);
  const double viewHeight = sizeFieldView();

  const auto& list = frames();
  // The quantities read through the grades; the solver's own eddy-current
  // density needs none.
  const bool needsMaterials = quantity_ == FieldQuantity::h || quantity_ == FieldQuantity::mur ||
                              (quantity_ == FieldQuantity::eddyJ && !list.empty() && !list.front().jeddyAM2);
  // The first frame speaks for the whole list: if it carries no eddy-current density of its own,
  // that quantity counts as needing the grades.
  const bool unknown = needsMaterials && !props_.materialsKnown;
  const bool any = result && !list.empty() && !unknown;
  view_->setVisible(any);
  // Frames that exist but cannot be evaluated get the message about grades; a missing result or an
  // empty list gets the plain one.
  noFrames_->setText(result && !list.empty() ? QStringLiteral("No run input: this quantity needs the grades the field "
                                                              "was solved with")
                                             : QStringLiteral("No field frames"));
  noFrames_->setVisible(!any);
  noFrames_->setMinimumHeight(static_cast<int>(std::min(viewHeight, 200.0)));
  frameRow_->setVisible(true);
  slider_->setEnabled(any);
  if (!any) {
    // Without values tapField() ignores taps, so no probe can be set on a field that is not shown.
    values_.reset();
    scaleMax_ = 1e-9;
    view_->setPainter(nullptr);
    frameLabel_->setText(QString());
    updating_ = false;
    return;
  }

  showFrame(list);
  updating_ = false;
}

// The sector dropdown (with skew sectors), the quantity, the components of B
// and the overlay toggles as chosen.
void FeaFieldViewer::syncControls(const SimulationResult* result) {
  const int sectors = result ? skewSectorCount(*result) : 0;
  // A single sector leaves nothing to choose, so the row is hidden.
  sectorRow_->setVisible(sectors >= 2);
  if (sectors >= 2) {
    std::vector<DropdownEntry> entries;
    for (int i = 0; i < sectors; ++i) entries.push_back({QStringLiteral("Sector %1").arg(i + 1), true});
    // An index out of range selects the nearest sector: 5 with three sectors shows Sector 3.
    sectorBox_->setEntries(entries, std::clamp(props_.sectorIndex, 0, sectors - 1));
  }
  // Works as long as the enum's values follow the order of kFieldQuantities, from which the menu
  // was filled.
  quantityBox_->setSelectedIndex(static_cast<int>(quantity_));
  componentRow_->setVisible(quantity_ == FieldQuantity::b);
  for (std::size_t i = 0; i < componentChips_.size(); ++i) {
    const BFieldComponent c = i == 0   ? BFieldComponent::radial
                              : i == 1 ? BFieldComponent::tangential
                                       : BFieldComponent::magnitude;
    componentChips_[i]->setSelected(component_ == c);
  }
  toggleChips_[0]->setSelected(showContours_);
  toggleChips_[1]->setSelected(showLines_);
  toggleChips_[2]->setSelected(showMesh_);
}

// The field view's height; returns the height it is given.
double FeaFieldViewer::sizeFieldView() {
  const double viewHeight =
      props_.viewerHeight && *props_.viewerHeight >= 0 ? *props_.viewerHeight : kDefaultViewerHeight;
  // Without a given height (the scrolling layout) the view takes its full
  // 380 px; with one (the wide layout) it takes at most that and gives way to
  // the controls where the page is shorter than the view and they together.
  const int viewPx = static_cast<int>(std::min(viewHeight, 16777215.0));
  // The cap above is Qt's largest widget size, so even an infinite height converts to int. A
  // missing, negative or NaN height has already become the default.
  view_->setMinimumHeight(props_.viewerHeight ? 0 : viewPx);
  view_->setMaximumHeight(viewPx);
  return viewHeight;
}

// Frame `shownFrameIndex()` of `list` drawn with its colour scale, probe,
// frame text and slider position.
void FeaFieldViewer::showFrame(const std::vector<FieldFrame>& list) {
  // The list must not be empty, as the index is used unchecked; rebuild() returns before this call
  // when there is nothing to show.
  const SimulationResult* result = props_.result.get();
  const int index = shownFrameIndex();
  const FieldFrame& frame = list[static_cast<std::size_t>(index)];
  FieldValueSet& set = valueSet(list, index);
  values_ = set.values(index);
  // The maximum is asked of the whole set rather than of this frame's values.
  scaleMax_ = set.globalMax();

  BFieldPainter::Options o;
  o.contours = contours_;
  o.elemValues = values_;
  o.greyNonMagnet = quantity_ == FieldQuantity::eddyJ;
  // Eddy currents are drawn without flux lines, but showLines_ keeps its state, so the lines
  // return with the next quantity.
  const bool lines = showLines_ && quantity_ != FieldQuantity::eddyJ;
  if (lines) o.fluxLines = linesOf(frame);
  // These pointers share ownership of the result while pointing at a frame and a mesh inside it,
  // so the painter keeps the whole result alive after props_ has moved on to another.
  view_->setPainter(std::make_shared<const BFieldPainter>(std::shared_ptr<const FieldFrame>(props_.result, &frame),
                                                          std::shared_ptr<const MeshData>(props_.result, &result->mesh),
                                                          showContours_, lines, showMesh_, scaleMax_, o));
  const QString unit = unitOf(quantity_);
  // Large scales drop their decimals: a maximum of 250 is formatted with none, 1.85 with two.
  view_->setColourBar(fixed(scaleMax_, scaleMax_ > 100 ? 0 : 2) + unit, QStringLiteral("0") + unit);
  view_->setProbe(probe_ ? std::optional<QPointF>(probe_->pos) : std::nullopt, probeText());

  frameLabel_->setText(frameText());
  // Degrees to tenths, rounded: 37.5 becomes 375. updating_ is still set here, so the move is not
  // reported.
  slider_->setValue(static_cast<int>(std::lround(frameElecDeg(frame) * 10)));
  sliderValue_->setText(sliderLabel());
}

QString FeaFieldViewer::frameText() const {
  const int index = shownFrameIndex();
  if (index < 0) return {};
  const FieldFrame& f = frames()[static_cast<std::size_t>(index)];
  // Steps count from zero, so step 4 in a list of 36 frames reads 5/36.
  return QStringLiteral("%1\u00B0 elec \u00B7 %2/%3")
      .arg(fixed(frameElecDeg(f), 1))
      .arg(static_cast<long long>(f.step) + 1)
      .arg(frames().size());
}

QString FeaFieldViewer::sliderLabel() const {
  const int index = shownFrameIndex();
  if (index < 0) return {};
  return fixed(frameElecDeg(frames()[static_cast<std::size_t>(index)]), 0) + QStringLiteral("\u00B0 elec");
}

QString FeaFieldViewer::probeText() const {
  if (!probe_) return {};
  // Name, value and position come from the tap, but decimals and unit from the current quantity.
  // That fits because chooseQuantity() clears the probe.
  return QStringLiteral("%1 = %2%3 at (%4, %5) mm")
      .arg(probe_->name, fixed(probe_->value, fieldQuantityText(quantity_).decimals), unitOf(quantity_),
           fixed(probe_->mm.x(), 1), fixed(probe_->mm.y(), 1));
}

void FeaFieldViewer::chooseQuantity(FieldQuantity q) {
  quantity_ = q;
  // The tapped value belongs to the old quantity and would be shown with the new one's unit.
  probe_.reset();
  rebuild();
}

void FeaFieldViewer::chooseComponent(BFieldComponent c) {
  // The other quantities have no component to choose. The probe survives a change of component,
  // since it carries its own name.
  if (quantity_ != FieldQuantity::b) return;
  component_ = c;
  rebuild();
}

void FeaFieldViewer::toggleContours() {
  // The three toggles flip a flag and rebuild; the probe stays.
  showContours_ = !showContours_;
  rebuild();
}

void FeaFieldViewer::toggleLines() {
  showLines_ = !showLines_;
  rebuild();
}

void FeaFieldViewer::toggleMesh() {
  showMesh_ = !showMesh_;
  rebuild();
}

void FeaFieldViewer::tapField(QPointF pos) {
  if (!props_.result || frames().empty() || !values_) return;
  // Pixels become millimetres through a fit of the mesh bounds into the view's present size, so it
  // is computed anew for each tap.
  const MeshFit fit = MeshFit::of(bounds_, view_->width(), view_->height());
  const QPointF mm(fit.mmX(pos.x()), fit.mmY(pos.y()));
  const std::optional<int> hit = hitElement(props_.result->mesh, mm.x(), mm.y());
  // The element index is checked against the values before it is used; a tap outside the mesh
  // clears the probe.
  if (hit && static_cast<std::size_t>(*hit) < values_->size()) {
    // The value stays as tapped while components and frames change, and so
    // does the name of what it is.
    QString name = QString::fromUtf8(fieldQuantityText(quantity_).menu);
    // Radial and tangential components get their own names; the magnitude and the other quantities
    // keep the menu text.
    if (quantity_ == FieldQuantity::b && component_ == BFieldComponent::radial) name = QStringLiteral("Br");
    if (quantity_ == FieldQuantity::b && component_ == BFieldComponent::tangential) name = QStringLiteral("Bt");
    probe_ = Probe{pos, (*values_)[static_cast<std::size_t>(*hit)], mm, name};
  } else {
    probe_.reset();
  }
  rebuild();
}

void FeaFieldViewer::doubleTapField() {
  // Goes further than the view's onDoubleTap callback, which clears the probe and rebuilds but
  // does not call resetView().
  view_->resetView();
  probe_.reset();
  rebuild();
}

}  // namespace corvane
