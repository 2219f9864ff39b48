/*
 * Shows one of five setup pages under a toggle, built from the shared application state. The
 * toggle writes the chosen page to a notifier, and showPage() then deletes the old page with its
 * scroll area and builds the new one, so what a page keeps for itself is lost on leaving it. The
 * pages share one loop: a control writes a changed copy of a record to its provider, the change
 * schedules a refresh, and refresh() puts the record's values into the controls. The materials
 * page is placed separately because its charts depend on the body's size.
 */
#include "screens/setup_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "models/series_colours.h"
#include "logic/bearing_loss.h"
#include "logic/windage_loss.h"
#include "models/material_db.h"
#include "models/number_text.h"
#include "providers/app_state.h"
#include "theme/app_colors.h"
#include "theme/app_decor.h"
#include "widgets/forms/dropdown_button.h"
#include "widgets/forms/dropdown_field.h"
#include "widgets/forms/number_field.h"
#include "widgets/forms/readout_field.h"
#include "widgets/forms/segmented_toggle.h"
#include "widgets/painters/icon_glyph.h"
#include "widgets/charts/line_chart.h"
#include "widgets/forms/param_slider.h"
#include "widgets/forms/scroll_form.h"
#include "widgets/forms/section_card.h"
#include "widgets/forms/text_label.h"

namespace corvane {

namespace {

QString fixed(double v, int d) { return QString::fromStdString(formatFixedShown(v, d)); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

// A line across the middle of a strip `height` px high, in the stroke colour.
class Divider : public QWidget {
 public:
  explicit Divider(int height) { setFixedHeight(height); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Half a pixel either side of the middle: a height of 24 puts the line from 11.5 to 12.5.
    p.fillRect(QRectF(0, height() / 2.0 - 0.5, width(), 1), AppColors::stroke());
  }
};

QLabel* caption(const QString& text) {
  QLabel* l = textLabel(text, 12, 400, AppColors::textDim());
  // Without word wrap a long text would set the label's minimum width and with it the width of the
  // whole form.
  l->setWordWrap(true);
  return l;
}
QLabel* heading(const QString& text, double px = 13) { return textLabel(text, px, 700, AppColors::accent()); }
QLabel* note(const QString& text, double px) {
  QLabel* l = textLabel(text, px, 400, AppColors::textDim());
  l->setWordWrap(true);
  return l;
}

// Installs a vertical layout without margins on w. The widget must not have a layout yet, since Qt
// does not replace an existing one; this is why ReadoutList and buildTab() delete the old layout
// before they call it.
QVBoxLayout* column(QWidget* w, int spacing = 0) {
  auto* c = new QVBoxLayout(w);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(spacing);
  return c;
}

// A switch: a rounded track with a thumb, the accent thumb when on.
class Switch : public QAbstractButton {
 public:
  Switch() {
    // A checkable button flips its own state before it emits clicked, and LossToggle counts on
    // that order.
    setCheckable(true);
    setFixedSize(40, 24);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The track runs from x = 2 to 38 and y = 4 to 20, and its radius of 8 is half its height,
    // which makes the ends round. The thumb's centre is 8 in from either end, at x = 10 or x = 30,
    // and its radius of 7 leaves one pixel of track around it.
    const QRectF track(2, 4, 36, 16);
    QColor fill = isChecked() ? AppColors::accent() : AppColors::surfaceAlt();
    // The track is thinned to 45 % so that the thumb, drawn in the same accent colour at full
    // strength, stands out from it.
    if (isChecked()) fill.setAlphaF(0.45f);
    p.setPen(QPen(isChecked() ? AppColors::accent() : AppColors::stroke(), 1));
    p.setBrush(fill);
    p.drawRoundedRect(track, 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? AppColors::accent() : AppColors::textDim());
    p.drawEllipse(QPointF(isChecked() ? 30 : 10, 12), 7, 7);
    if (hasFocus()) {
      p.setPen(QPen(AppColors::accent(), 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(0.5, 2.5, 39, 19), 9.5, 9.5);
    }
  }
};

// A switch row: the label over the free width and the switch; flipping it
// reports the new value (the owner shows it by calling setValue).
class LossToggle : public QWidget {
 public:
  LossToggle(const QString& label, std::function<void(bool)> onChanged) : onChanged_(std::move(onChanged)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->addWidget(textLabel(label, 13, 400, AppColors::text()), 1);
    switch_ = new Switch;
    row->addWidget(switch_);
    QObject::connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
      const bool wanted = on;
      // The click has already flipped the switch, so it is put back and waits for the record. From
      // off, `on` arrives as true, the switch returns to off, the callback stores true, and the
      // owner's next refresh() turns it on. setChecked() does not emit clicked, so this does not
      // call itself.
      switch_->setChecked(!wanted);  // shown again from the record
      if (onChanged_) onChanged_(wanted);
    });
  }
  // Emits no clicked signal, so a refresh can set the switch without writing to the record again.
  void setValue(bool on) { switch_->setChecked(on); }
  QAbstractButton* button() const { return switch_; }

 private:
  Switch* switch_;
  std::function<void(bool)> onChanged_;
};

// Rebuilds a page after its cells changed, once the event that changed them
// has finished (a control's own callback may have caused it).
class Page : public QWidget {
 public:
  // Only a reference is kept, so the state must outlive the page.
  explicit Page(AppState& state) : state_(state) {}

 protected:
  void watch(std::initializer_list<Cell*> cells) {
    // With the page as the context object, Qt drops the connection when the page is deleted, and a
    // cell that changes later does not reach it.
    for (Cell* c : cells) QObject::connect(c, &Cell::changed, this, [this] { schedule(); });
  }
  void schedule() {
    // Several changes within one event lead to a single refresh: the first starts the timer and
    // the others return here.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
      // Cleared before refresh() runs, so that a cell changed during the refresh can schedule
      // another one. The timer has the page as its context and does not fire once the page is
      // deleted.
      pending_ = false;
      refresh();
    });
  }
  // Must cope with being called at any time after construction, and again with nothing changed.
  // Constructors that call it directly do so after their widgets exist, and there it resolves to
  // their own class's version.
  virtual void refresh() = 0;
  AppState& state_;

 private:
  bool pending_ = false;
};

QWidget* card(const QString& title, const QString& subtitle, IconGlyph icon, QWidget* body) {
  return new SectionCard(title, subtitle, icon, body);
}

template <typename T>
DropdownField<T>* named(DropdownField<T>* w, const char* name) {
  // The widget is returned with its full type, so it can be named in the same expression that
  // stores it in a member.
  w->setObjectName(QLatin1String(name));
  return w;
}

// ---------------------------------------------------------------------------
// Study

class StudyPage : public Page {
 public:
  // Creates all rows once and fills them from the record; afterwards only values and visibility
  // change. The rows appear in the order in which they are added here.
  explicit StudyPage(AppState& s) : Page(s) {
    setObjectName(QStringLiteral("studyPage"));
    auto* body = new QWidget;
    auto* c = column(body);
    // Used for the first values while the rows are built. A callback reads op() afresh instead, or
    // it would put back fields that were edited in the meantime.
    const OperatingPoint& start = state_.operatingProvider.value();

    auto* drive = new QWidget;
    auto* driveRow = new QHBoxLayout(drive);
    driveRow->setContentsMargins(0, 6, 0, 6);
    driveRow->addWidget(textLabel(QStringLiteral("Drive"), 13.5, 400, AppColors::text()), 1);
    const QString soon = QStringLiteral(" \u2014 Coming soon");
    std::vector<DropdownEntry> entries = {{QStringLiteral("Three phase inverter drive") + soon, false},
                                          {QStringLiteral("PI controller drive") + soon, false},
                                          {QStringLiteral("Grid coupled generator drive") + soon, false},
                                          {QStringLiteral("Rectified load generator") + soon, false}};
    DropdownStyle style;
    style.decoration = [] { return AppDecor::brandMark(8); };
    style.textPx = 12;
    style.entryPx = 12;
    style.textColor = [] { return AppColors::textDim(); };
    style.expand = true;
    // The four entries are disabled, so there is nothing to store: the callback is empty and
    // refresh() does not touch the box.
    driveBox_ = new DropdownButton(
        entries, 0, [](int) {}, style);
    driveBox_->setObjectName(QStringLiteral("driveType"));
    driveBox_->setFixedWidth(220);
    driveRow->addWidget(driveBox_);
    c->addWidget(drive);
    c->addSpacing(8);

    studyType_ =
        new SegmentedToggle<StudyType>({{std::nullopt, QStringLiteral("Load"), StudyType::load},
                                        {std::nullopt, QStringLiteral("Open circuit"), StudyType::openCircuit}},
                                       start.studyType, [this](StudyType t) { set(op().copyWith({.studyType = t})); });
    studyType_->setObjectName(QStringLiteral("studyType"));
    c->addWidget(studyType_);
    c->addSpacing(8);
    speed_ = field("Rotor speed", "rpm", start.speedRpm, 0, [this](double v) { set(op().copyWith({.speedRpm = v})); });
    speed_->setObjectName(QStringLiteral("speed"));
    c->addWidget(speed_);

    openNote_ =
        caption(QStringLiteral("Open-circuit study: phase currents are zero. Outputs are flux linkage, "
                               "back-EMF and the airgap radial/tangential field."));
    openNote_->setObjectName(QStringLiteral("openCircuitNote"));
    c->addWidget(openNote_);

    // Holds what only a load study needs, so that refresh() can hide it with one call. The hidden
    // values remain in the operating point.
    load_ = new QWidget;
    load_->setObjectName(QStringLiteral("loadRows"));
    auto* l = column(load_);
    l->addSpacing(6);
    voltage_ = field("DC bus voltage", "V", start.dcBusVoltageV, 0,
                     [this](double v) { set(op().copyWith({.dcBusVoltageV = v})); });
    voltage_->setObjectName(QStringLiteral("dcBusVoltage"));
    l->addWidget(voltage_);
    l->addSpacing(6);
    mode_ = new SegmentedToggle<CurrentMode>(
        {{std::nullopt, QStringLiteral("Id / Iq"), CurrentMode::idiq},
         {std::nullopt, QStringLiteral("Phase advance"), CurrentMode::phaseAdvance}},
        start.currentMode, [this](CurrentMode m) { set(op().copyWith({.currentMode = m})); });
    mode_->setObjectName(QStringLiteral("currentMode"));
    l->addWidget(mode_);
    iq_ = field("q-axis current Iq (peak)", "A", start.iqA, 1, [this](double v) { set(op().copyWith({.iqA = v})); });
    iq_->setObjectName(QStringLiteral("iq"));
    id_ = field("d-axis current Id (peak)", "A", start.idA, 1, [this](double v) { set(op().copyWith({.idA = v})); });
    id_->setObjectName(QStringLiteral("id"));
    // Writes iqA, as the Iq field does; the mode decides how the number is read. An Iq of 25 A
    // therefore becomes a magnitude of 25 A when the mode changes, and idA is neither used by this
    // field nor cleared.
    magnitude_ =
        field("Current magnitude |I| (peak)", "A", start.iqA, 1, [this](double v) { set(op().copyWith({.iqA = v})); });
    magnitude_->setObjectName(QStringLiteral("currentMagnitude"));
    advance_ = field("Phase advance", "elec°", start.phaseAdvanceDeg, 1,
                     [this](double v) { set(op().copyWith({.phaseAdvanceDeg = v})); });
    advance_->setObjectName(QStringLiteral("phaseAdvance"));
    for (QWidget* w : {static_cast<QWidget*>(iq_), static_cast<QWidget*>(id_), static_cast<QWidget*>(magnitude_),
                       static_cast<QWidget*>(advance_)})
      l->addWidget(w);
    density_ = new ReadoutField(QStringLiteral("Current density (RMS)"), QString());
    density_->setObjectName(QStringLiteral("currentDensity"));
    l->addWidget(density_);
    c->addWidget(load_);

    c->addWidget(new Divider(24));
    c->addWidget(caption(QStringLiteral("Temperatures")));
    // Each entry joins a label to the member to read and the matching optional to write, which
    // lets one loop build the four fields. The label also ends the object name, as in tempMagnet,
    // so changing it changes that name too.
    const struct {
      const char* label;
      double OperatingPoint::*field;
      std::optional<double> OperatingPointChanges::*change;
    } temps[] = {{"Magnet", &OperatingPoint::magnetTempC, &OperatingPointChanges::magnetTempC},
                 {"Winding", &OperatingPoint::windingTempC, &OperatingPointChanges::windingTempC},
                 {"Core", &OperatingPoint::coreTempC, &OperatingPointChanges::coreTempC},
                 {"Bearing", &OperatingPoint::bearingTempC, &OperatingPointChanges::bearingTempC}};
    for (const auto& t : temps) {
      // The callback takes a copy of the member pointer, because the temps table is a local that
      // no longer exists when the user edits a field.
      auto change = t.change;
      NumberField* f = field(t.label, "°C", start.*(t.field), 0, [this, change](double v) {
        OperatingPointChanges ch;
        ch.*change = v;
        set(op().copyWith(ch));
      });
      f->setObjectName(QStringLiteral("temp") + QLatin1String(t.label));
      temps_.push_back({f, t.field});
      c->addWidget(f);
    }

    auto* outer = column(this);
    outer->addWidget(
        card(QStringLiteral("Study"), QStringLiteral("Excitation and operating point"), IconGlyph::science, body));
    watch({&state_.operatingProvider, &state_.currentDensityProvider});
    // Has to follow the creation of the rows, since it uses their pointers; it also gives the
    // density readout its first text.
    refresh();
  }

 protected:
  // Brings the whole page in line with the record, hidden rows included, so a switch of mode never
  // uncovers old numbers.
  void refresh() override {
    const OperatingPoint& o = op();
    studyType_->setValue(o.studyType);
    speed_->setValue(o.speedRpm);
    const bool open = o.studyType == StudyType::openCircuit;
    openNote_->setVisible(open);
    load_->setVisible(!open);
    voltage_->setValue(o.dcBusVoltageV);
    mode_->setValue(o.currentMode);
    const bool advance = o.currentMode == CurrentMode::phaseAdvance;
    iq_->setVisible(!advance);
    id_->setVisible(!advance);
    magnitude_->setVisible(advance);
    advance_->setVisible(advance);
    iq_->setValue(o.iqA);
    id_->setValue(o.idA);
    magnitude_->setValue(o.iqA);
    advance_->setValue(o.phaseAdvanceDeg);
    const std::optional<double>& j = state_.currentDensityProvider.value();
    // An empty optional means there is no density to show, and a dash keeps that apart from a
    // density of 0.00.
    density_->setValue(j ? fixed(*j, 2) + QStringLiteral(" A/mm²") : QStringLiteral("\u2014"));
    for (const auto& [f, member] : temps_) f->setValue(o.*member);
  }

 private:
  const OperatingPoint& op() const { return state_.operatingProvider.value(); }
  // Replaces the whole record. Callers start from op() at the moment of the edit, so successive
  // edits to different fields add up.
  void set(const OperatingPoint& o) { state_.operatingProvider.set(o); }
  // Label and unit are decoded as UTF-8 because units such as °C are not plain ASCII.
  static NumberField* field(const char* label, const char* unit, double v, int decimals,
                            std::function<void(double)> f) {
    return new NumberField(QString::fromUtf8(label), QString::fromUtf8(unit), v, std::move(f), decimals);
  }

  DropdownButton* driveBox_;
  SegmentedToggle<StudyType>* studyType_;
  NumberField* speed_;
  QLabel* openNote_;
  QWidget* load_;
  NumberField* voltage_;
  SegmentedToggle<CurrentMode>* mode_;
  NumberField *iq_, *id_, *magnitude_, *advance_;
  ReadoutField* density_;
  std::vector<std::pair<NumberField*, double OperatingPoint::*>> temps_;
};

// ---------------------------------------------------------------------------
// EM solve

class EmSolvePage : public Page {
 public:
  // Edits two separate records: the three factors go to the solve settings and the four steppers
  // to the mesh options. Each has its own provider, and a change in either refreshes the whole
  // page.
  explicit EmSolvePage(AppState& s) : Page(s) {
    setObjectName(QStringLiteral("emSolvePage"));
    auto* body = new QWidget;
    auto* c = column(body);
    const EmSolveSettings& em = state_.emSolveProvider.value();
    stacking_ = new NumberField(
        QStringLiteral("Stacking factor"), QString(), em.stackingFactor,
        [this](double v) { setEm(emv().copyWith({.stackingFactor = v})); }, 3);
    stacking_->setObjectName(QStringLiteral("stackingFactor"));
    endTorque_ = new NumberField(
        QStringLiteral("3D end effects torque multiplier"), QString(), em.endEffectsTorqueMultiplier,
        [this](double v) { setEm(emv().copyWith({.endEffectsTorqueMultiplier = v})); }, 3);
    endTorque_->setObjectName(QStringLiteral("endEffectsTorqueMultiplier"));
    endWinding_ = new NumberField(
        QStringLiteral("End winding length multiplier"), QString(), em.endWindingLengthMultiplier,
        [this](double v) { setEm(emv().copyWith({.endWindingLengthMultiplier = v})); }, 3);
    endWinding_->setObjectName(QStringLiteral("endWindingLengthMultiplier"));
    c->addWidget(stacking_);
    c->addWidget(endTorque_);
    c->addWidget(endWinding_);
    c->addWidget(new Divider(24));
    c->addWidget(caption(QStringLiteral("Solver mesh")));
    c->addSpacing(4);
    const MeshOptions& m = state_.meshProvider.value();
    // The three numbers after the value are minimum, maximum and step. In these four rows the
    // range is a whole number of steps, for example 48 to 480 by 12 is 36 steps, so a value on the
    // grid can reach both ends. Keep that when changing a limit.
    radial_ = stepper("Radial layers", m.radialLayers, 16, 120, 4, "radialLayers",
                      [this](int v) { setMesh(mesh().copyWith({.radialLayers = v})); });
    airgap_ = stepper("Airgap radial layers", m.airgapRadialLayers, 2, 48, 2, "airgapRadialLayers",
                      [this](int v) { setMesh(mesh().copyWith({.airgapRadialLayers = v})); });
    angular_ = stepper("Angular divisions", m.angularDivisions, 48, 480, 12, "angularDivisions",
                       [this](int v) { setMesh(mesh().copyWith({.angularDivisions = v})); });
    steps_ = stepper("Rotor steps / period", m.rotorSteps, 6, 120, 2, "rotorSteps",
                     [this](int v) { setMesh(mesh().copyWith({.rotorSteps = v})); });
    for (QWidget* w : {radial_, airgap_, angular_, steps_}) c->addWidget(w);
    auto* outer = column(this);
    outer->addWidget(card(QStringLiteral("EM solve settings"),
                          QStringLiteral("Stacking, end effects, mesh and winding length"),
                          IconGlyph::settingsComponent, body));
    // No refresh() is needed at the end here: the fields and steppers received their values when
    // they were created, and the page has no readouts that start empty.
    watch({&state_.emSolveProvider, &state_.meshProvider});
  }

 protected:
  void refresh() override {
    const EmSolveSettings& em = emv();
    stacking_->setValue(em.stackingFactor);
    endTorque_->setValue(em.endEffectsTorqueMultiplier);
    endWinding_->setValue(em.endWindingLengthMultiplier);
    const MeshOptions& m = mesh();
    // The rows are held as plain widgets, and the casts are valid because stepper() creates
    // nothing but StepperRow. Storing another kind of widget in these members would break them.
    static_cast<StepperRow*>(radial_)->setValue(m.radialLayers);
    static_cast<StepperRow*>(airgap_)->setValue(m.airgapRadialLayers);
    static_cast<StepperRow*>(angular_)->setValue(m.angularDivisions);
    static_cast<StepperRow*>(steps_)->setValue(m.rotorSteps);
  }

 private:
  const EmSolveSettings& emv() const { return state_.emSolveProvider.value(); }
  const MeshOptions& mesh() const { return state_.meshProvider.value(); }
  void setEm(const EmSolveSettings& e) { state_.emSolveProvider.set(e); }
  void setMesh(const MeshOptions& m) { state_.meshProvider.set(m); }
  static QWidget* stepper(const char* label, int v, int min, int max, int step, const char* name,
                          std::function<void(int)> f) {
    auto* s = new StepperRow(QString::fromUtf8(label), v, min, max, step, std::move(f));
    s->setObjectName(QLatin1String(name));
    return s;
  }

  NumberField *stacking_, *endTorque_, *endWinding_;
  QWidget *radial_, *airgap_, *angular_, *steps_;
};

// ---------------------------------------------------------------------------
// Losses

enum class LossSubPage { core, bearing, windage };

// Matched by index to the torque fractions in bearingSeries(), from no torque to the full
// reference. A further fraction needs a further colour here.
constexpr QRgb kBearingColours[4] = {0xFF36E0C0, 0xFF4F8CFF, 0xFFF5A524, 0xFFE0556B};

// The common frame of the bearing and windage charts: whole rpm across, watts with two decimals
// upwards. Only the series and the height vary between them.
LineChartConfig lossChart(std::vector<LineSeries> series, double height) {
  LineChartConfig c;
  c.series = std::move(series);
  c.xLabel = QStringLiteral("Speed [rpm]");
  c.title = QStringLiteral("P [W]");
  c.xDecimals = 0;
  c.yDecimals = 2;
  c.height = height;
  c.yName = QStringLiteral("P");
  c.yUnit = QStringLiteral(" W");
  return c;
}

}  // namespace

// The curves of the Losses page, from the current records on every build.
struct LossCurves {
  // The value used until a simulation result exists; lossCurves() then replaces it with the torque
  // of that result.
  double referenceTorqueNm = 10;
  // The suffix gives the unit: M is metres and Mm millimetres. The bore and outside diameter stay
  // in millimetres, while the lever and the rotor sizes are converted to metres.
  double leverRadiusM = 0, boreMm = 0, outsideMm = 25;
  std::vector<double> speeds;
  std::vector<double> windageTempsC;
  double rotorOdM = 0, stackM = 0, airgapM = 0;
};

namespace {

// Collects what the loss charts need from four providers, with nothing cached, so a change to the
// geometry or a new result shows at the next refresh.
LossCurves lossCurves(const AppState& s) {
  LossCurves c;
  const SimulationState& run = s.simulationProvider.value();
  // The size of the average torque counts and not its sign: a run averaging -12 N·m gives a
  // reference of 12 N·m.
  if (run.result) c.referenceTorqueNm = std::fabs(run.result->summary.avgTorqueNm);
  const Geometry& g = s.geometryProvider.value();
  c.leverRadiusM = g.rShaft() * 0.001;
  c.boreMm = g.rotorInnerDmm;
  // The outside diameter is estimated from the bore and kept at 25 mm or more. A 10 mm bore would
  // give 18 and is raised to 25; a 20 mm bore gives 36.
  c.outsideMm = std::max(1.8 * g.rotorInnerDmm, 25.0);
  // The top speed set on the bearing page also sets the range of the windage chart, since both
  // draw over these samples.
  c.speeds = speedSamples(s.lossesProvider.value().bearingGraphMaxSpeedRpm);
  // Three fixed temperatures and the bearing's own, which stays in third place and is not sorted
  // in. Its curve so keeps its colour when the temperature changes, and at 25 °C it lies on top of
  // the second curve.
  c.windageTempsC = {0, 25, s.operatingProvider.value().bearingTempC, 80};
  c.rotorOdM = 2 * g.rRotorOuter() * 0.001;
  c.stackM = g.stackLengthMm * 0.001;
  c.airgapM = g.airgapMm * 0.001;
  return c;
}

// Draws one bearing at four shares of the reference torque. `k` is the load multiplier of the
// front or the rear bearing, and it is the only input that differs between their two charts.
std::vector<LineSeries> bearingSeries(const AppState& s, const LossCurves& c, double k) {
  const LossesSettings& l = s.lossesProvider.value();
  const double tempC = s.operatingProvider.value().bearingTempC;
  std::vector<LineSeries> out;
  const double fractions[4] = {0, 0.25, 0.5, 1.0};
  for (int i = 0; i < 4; ++i) {
    LineSeries series;
    series.xs = c.speeds;
    // With a reference of 12 N·m the four curves are computed for 0, 3, 6 and 12 N·m, and labelled
    // 0, 25, 50 and 100 %.
    series.ys = bearingLossCurveW(l.bearingType, c.speeds, c.boreMm, k, c.outsideMm, c.leverRadiusM, tempC,
                                  fractions[i] * c.referenceTorqueNm);
    series.label = fixed(std::round(fractions[i] * 100), 0) + QStringLiteral(" % T_ref");
    series.color = QColor::fromRgba(kBearingColours[i]);
    out.push_back(std::move(series));
  }
  return out;
}

// Gives one curve per temperature from the same rotor sizes. The user's multiplier scales each
// point, so a multiplier of 2 doubles the whole curve and a multiplier of 0 flattens it to zero.
std::vector<LineSeries> windageSeries(const AppState& s, const LossCurves& c) {
  const double multiplier = s.lossesProvider.value().windageLossMultiplier;
  std::vector<LineSeries> out;
  for (std::size_t i = 0; i < c.windageTempsC.size(); ++i) {
    LineSeries series;
    series.xs = c.speeds;
    for (double rpm : c.speeds)
      series.ys.push_back(windageLossW(c.airgapM, c.rotorOdM, rpm, c.stackM, c.windageTempsC[i]) * multiplier);
    series.label = fixed(c.windageTempsC[i], 0) + QStringLiteral(" °C");
    series.color = QColor::fromRgba(seriesColour(i));
    out.push_back(std::move(series));
  }
  return out;
}

class LossesPage : public Page {
 public:
  // Builds the three sub-pages at once and shows one of them. Their pointers must all be set
  // before the closing refresh(), which changes the visibility of each.
  explicit LossesPage(AppState& s) : Page(s) {
    setObjectName(QStringLiteral("lossesPage"));
    auto* body = new QWidget;
    auto* c = column(body);
    sub_ = new SegmentedToggle<LossSubPage>({{std::nullopt, QStringLiteral("E/M"), LossSubPage::core},
                                             {std::nullopt, QStringLiteral("Bearing"), LossSubPage::bearing},
                                             {std::nullopt, QStringLiteral("Windage"), LossSubPage::windage}},
                                            LossSubPage::core, [this](LossSubPage p) {
                                              // The chosen sub-page belongs to the view and to no
                                              // record, so no provider announces the change and
                                              // refresh() has to be called here.
                                              subPage_ = p;
                                              refresh();
                                            });
    sub_->setObjectName(QStringLiteral("lossSubPage"));
    c->addWidget(sub_);
    c->addSpacing(14);
    core_ = buildCore();
    bearing_ = buildBearing();
    windage_ = buildWindage();
    c->addWidget(core_);
    c->addWidget(bearing_);
    c->addWidget(windage_);
    auto* outer = column(this);
    outer->addWidget(card(QStringLiteral("Losses settings"), QStringLiteral("Core, bearing and windage models"),
                          IconGlyph::flame, body));
    watch({&state_.lossesProvider, &state_.operatingProvider, &state_.geometryProvider, &state_.simulationProvider});
    refresh();
  }

 protected:
  // The core controls are set on each call, while the bearing and windage parts, with their
  // sampled charts, are updated only when in view. They cannot be seen out of date, because
  // choosing a sub-page runs refresh() again.
  void refresh() override {
    const LossesSettings& l = losses();
    sub_->setValue(subPage_);
    core_->setVisible(subPage_ == LossSubPage::core);
    bearing_->setVisible(subPage_ == LossSubPage::bearing);
    windage_->setVisible(subPage_ == LossSubPage::windage);

    coreToggle_->setValue(l.enableCoreLoss);
    coreMul_->setValue(l.coreLossMultiplier);
    magnetToggle_->setValue(l.enableMagnetEddyLoss);
    magnetMul_->setValue(l.magnetLossMultiplier);

    const LossCurves curves = lossCurves(state_);
    const OperatingPoint& op = state_.operatingProvider.value();
    if (subPage_ == LossSubPage::bearing) {
      bearingType_->setValue(l.bearingType);
      maxSpeed_->setValue(l.bearingGraphMaxSpeedRpm);
      frontMul_->setValue(l.bearingLoadMultiplierFront);
      rearMul_->setValue(l.bearingLoadMultiplierRear);
      frontToggle_->setValue(l.bearingLossFront);
      rearToggle_->setValue(l.bearingLossRear);
      front_->setVisible(l.bearingLossFront);
      rear_->setVisible(l.bearingLossRear);
      // A chart is computed only while its bearing is switched on. Switching it on changes the
      // record, and the refresh that follows both shows the block and fills its chart.
      if (l.bearingLossFront)
        frontChart_->setConfig(lossChart(bearingSeries(state_, curves, l.bearingLoadMultiplierFront), 180));
      if (l.bearingLossRear)
        rearChart_->setConfig(lossChart(bearingSeries(state_, curves, l.bearingLoadMultiplierRear), 180));
      tref_->setValue(fixed(curves.referenceTorqueNm, 2) + QStringLiteral(" N·m"));
      bearingTemp_->setValue(fixed(op.bearingTempC, 0) + QStringLiteral(" °C"));
    }
    if (subPage_ == LossSubPage::windage) {
      windageToggle_->setValue(l.windageLossEnable);
      windageMul_->setValue(l.windageLossMultiplier);
      // The curves hold metres for the loss formula, and the readouts go back to millimetres:
      // 0.0605 m is shown as 60.5 mm.
      rotorOd_->setValue(fixed(curves.rotorOdM * 1000, 1) + QStringLiteral(" mm"));
      stack_->setValue(fixed(curves.stackM * 1000, 1) + QStringLiteral(" mm"));
      airgap_->setValue(fixed(curves.airgapM * 1000, 2) + QStringLiteral(" mm"));
      windageChart_->setConfig(lossChart(windageSeries(state_, curves), 200));
      studySpeed_->setValue(fixed(op.speedRpm, 0) + QStringLiteral(" rpm"));
    }
  }

 private:
  const LossesSettings& losses() const { return state_.lossesProvider.value(); }
  void set(const LossesSettings& l) { state_.lossesProvider.set(l); }
  // The loss multipliers share this form: no unit and three decimals. The name lets the widget be
  // found by its object name.
  NumberField* multiplier(const char* label, const char* name, double v, std::function<void(double)> f) {
    auto* n = new NumberField(QString::fromUtf8(label), QString(), v, std::move(f), 3);
    n->setObjectName(QLatin1String(name));
    return n;
  }

  QWidget* buildCore() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("lossCore"));
    auto* c = column(w);
    const LossesSettings& l = losses();
    // A LossToggle takes no start value, so these switches are off until the constructor's
    // refresh() sets them. The callbacks read losses() again at the click and change a single flag
    // of the current record.
    coreToggle_ = new LossToggle(QStringLiteral("Core (iron) loss"),
                                 [this](bool v) { set(losses().copyWith({.enableCoreLoss = v})); });
    coreMul_ = multiplier("Core loss multiplier", "coreLossMultiplier", l.coreLossMultiplier,
                          [this](double v) { set(losses().copyWith({.coreLossMultiplier = v})); });
    magnetToggle_ = new LossToggle(QStringLiteral("Magnet eddy loss"),
                                   [this](bool v) { set(losses().copyWith({.enableMagnetEddyLoss = v})); });
    magnetMul_ = multiplier("Magnet loss multiplier", "magnetLossMultiplier", l.magnetLossMultiplier,
                            [this](double v) { set(losses().copyWith({.magnetLossMultiplier = v})); });
    c->addWidget(coreToggle_);
    c->addWidget(coreMul_);
    c->addSpacing(10);
    c->addWidget(magnetToggle_);
    c->addWidget(magnetMul_);
    return w;
  }

  QWidget* buildBearing() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("lossBearing"));
    auto* c = column(w);
    const LossesSettings& l = losses();
    c->addWidget(heading(QStringLiteral("Bearing loss calculation")));
    c->addWidget(note(QStringLiteral("SKF catalogue model (Mrr+Msl). Viscosity at bearing temperature."), 11.5));
    // Paired by index with BearingTypeApi::kAll in the loop below, so the labels must follow the
    // order of that array. A label out of place would select another bearing's loss model.
    const char* labels[6] = {"Deep groove 62xx", "Deep groove 63xx",   "Deep groove 42xx",
                             "Angular contact",  "Cylindrical roller", "Tapered roller"};
    std::vector<DropdownOption<BearingType>> types;
    for (int i = 0; i < 6; ++i) types.push_back({QString::fromUtf8(labels[i]), BearingTypeApi::kAll[i]});
    bearingType_ =
        named(new DropdownField<BearingType>(QStringLiteral("Bearing type"), l.bearingType, types,
                                             [this](BearingType t) { set(losses().copyWith({.bearingType = t})); }),
              "bearingType");
    c->addWidget(bearingType_);
    maxSpeed_ = new NumberField(
        QStringLiteral("Max graph speed"), QStringLiteral("rpm"), l.bearingGraphMaxSpeedRpm,
        [this](double v) { set(losses().copyWith({.bearingGraphMaxSpeedRpm = v})); }, 0);
    maxSpeed_->setObjectName(QStringLiteral("bearingGraphMaxSpeed"));
    c->addWidget(maxSpeed_);
    frontMul_ = multiplier("Front bearing load multiplier", "frontLoadMultiplier", l.bearingLoadMultiplierFront,
                           [this](double v) { set(losses().copyWith({.bearingLoadMultiplierFront = v})); });
    rearMul_ = multiplier("Rear bearing load multiplier", "rearLoadMultiplier", l.bearingLoadMultiplierRear,
                          [this](double v) { set(losses().copyWith({.bearingLoadMultiplierRear = v})); });
    c->addWidget(frontMul_);
    c->addWidget(rearMul_);
    frontToggle_ = new LossToggle(QStringLiteral("Front bearing"),
                                  [this](bool v) { set(losses().copyWith({.bearingLossFront = v})); });
    frontToggle_->setObjectName(QStringLiteral("frontBearing"));
    c->addWidget(frontToggle_);
    // The switch stays outside the block it controls: refresh() hides the block when the bearing
    // is off, and the switch must remain in reach to turn it on again.
    front_ = chartBlock(QStringLiteral("Front bearing \u2014 loss vs speed"), &frontChart_, "frontBearingChart");
    c->addWidget(front_);
    rearToggle_ = new LossToggle(QStringLiteral("Rear bearing"),
                                 [this](bool v) { set(losses().copyWith({.bearingLossRear = v})); });
    rearToggle_->setObjectName(QStringLiteral("rearBearing"));
    c->addWidget(rearToggle_);
    rear_ = chartBlock(QStringLiteral("Rear bearing \u2014 loss vs speed"), &rearChart_, "rearBearingChart");
    c->addWidget(rear_);
    tref_ = new ReadoutField(QStringLiteral("Reference torque T_ref"), QString());
    tref_->setObjectName(QStringLiteral("referenceTorque"));
    bearingTemp_ = new ReadoutField(QStringLiteral("Bearing temperature"), QString());
    c->addWidget(tref_);
    c->addWidget(bearingTemp_);
    return w;
  }

  // Puts caption and chart into one widget so that both are hidden together. The new chart is
  // handed back through `chart`, which is how refresh() later reaches it; the chart is empty until
  // then.
  static QWidget* chartBlock(const QString& title, InteractiveLineChart** chart, const char* name) {
    auto* w = new QWidget;
    auto* c = column(w);
    c->addSpacing(6);
    c->addWidget(caption(title));
    *chart = new InteractiveLineChart;
    (*chart)->setObjectName(QLatin1String(name));
    c->addWidget(*chart);
    return w;
  }

  QWidget* buildWindage() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("lossWindage"));
    auto* c = column(w);
    const LossesSettings& l = losses();
    windageToggle_ = new LossToggle(QStringLiteral("Windage loss enable"),
                                    [this](bool v) { set(losses().copyWith({.windageLossEnable = v})); });
    windageMul_ = multiplier("Windage loss multiplier", "windageLossMultiplier", l.windageLossMultiplier,
                             [this](double v) { set(losses().copyWith({.windageLossMultiplier = v})); });
    c->addWidget(windageToggle_);
    c->addWidget(windageMul_);
    c->addWidget(note(QStringLiteral("Rotor drag in the air-gap fluid film. Geometry from the motor (rotor OD, "
                                     "stack length, air gap)."),
                      11.5));
    // Readouts instead of fields: the three sizes come from the geometry through lossCurves() and
    // cannot be edited here.
    rotorOd_ = new ReadoutField(QStringLiteral("Rotor OD"), QString());
    stack_ = new ReadoutField(QStringLiteral("Stack length"), QString());
    airgap_ = new ReadoutField(QStringLiteral("Air gap"), QString());
    c->addWidget(rotorOd_);
    c->addWidget(stack_);
    c->addWidget(airgap_);
    c->addSpacing(10);
    c->addWidget(caption(QStringLiteral("Windage loss vs speed")));
    windageChart_ = new InteractiveLineChart;
    windageChart_->setObjectName(QStringLiteral("windageChart"));
    c->addWidget(windageChart_);
    studySpeed_ = new ReadoutField(QStringLiteral("Study speed"), QString());
    c->addWidget(studySpeed_);
    return w;
  }

  // Kept in the page object only, so a newly built losses page opens on the E/M part again.
  LossSubPage subPage_ = LossSubPage::core;
  SegmentedToggle<LossSubPage>* sub_;
  QWidget *core_, *bearing_, *windage_;
  LossToggle *coreToggle_, *magnetToggle_, *frontToggle_, *rearToggle_, *windageToggle_;
  NumberField *coreMul_, *magnetMul_, *maxSpeed_, *frontMul_, *rearMul_, *windageMul_;
  DropdownField<BearingType>* bearingType_;
  QWidget *front_, *rear_;
  InteractiveLineChart *frontChart_ = nullptr, *rearChart_ = nullptr, *windageChart_ = nullptr;
  ReadoutField *tref_, *bearingTemp_, *rotorOd_, *stack_, *airgap_, *studySpeed_;
};

// ---------------------------------------------------------------------------
// Weight

template <typename Grade>
std::vector<DropdownOption<std::string>> gradeOptions(const std::vector<Grade>& grades) {
  // The label is what the user sees and the key is what gets stored. Any grade type with these two
  // members works, and the options keep the order of the list.
  std::vector<DropdownOption<std::string>> options;
  for (const Grade& g : grades) options.push_back({qs(g.label), g.key});
  return options;
}

class WeightPage : public Page {
 public:
  // Makes one block per component and then the total. The masses have no text until the refresh()
  // at the end, which also needs all four blocks in place.
  explicit WeightPage(AppState& s) : Page(s) {
    setObjectName(QStringLiteral("weightPage"));
    auto* body = new QWidget;
    auto* c = column(body);
    const MachineMaterials& m = state_.machineMaterialsProvider.value();
    using Member = std::optional<std::string> MachineMaterialsChanges::*;
    // The label is more than a heading: it is kept as the row's name, and refresh() looks for a
    // component with exactly this name. The shorter `name` only serves the object names, such as
    // massRotorCore.
    auto row = [&](const char* label, std::vector<DropdownOption<std::string>> options, const std::string& value,
                   Member change, const char* name) {
      auto* w = new QWidget;
      auto* col = column(w);
      auto* top = new QHBoxLayout;
      top->setContentsMargins(0, 6, 0, 0);
      top->addWidget(textLabel(QString::fromUtf8(label), 13.5, 600, AppColors::text()), 1);
      QLabel* mass = textLabel(QString(), 13.5, 700, AppColors::accent2());
      mass->setObjectName(QStringLiteral("mass") + QLatin1String(name));
      top->addWidget(mass);
      col->addLayout(top);
      auto* dropdown = new DropdownField<std::string>(
          QStringLiteral("Material"), value, std::move(options), [this, change](std::string key) {
            // Only the member given for this row is filled, so the copy keeps the other three
            // materials. The page does not touch the mass here; it changes when the weights
            // provider reports.
            MachineMaterialsChanges ch;
            ch.*change = std::move(key);
            state_.machineMaterialsProvider.set(state_.machineMaterialsProvider.value().copyWith(ch));
          });
      dropdown->setObjectName(QStringLiteral("material") + QLatin1String(name));
      col->addWidget(dropdown);
      rows_.push_back({dropdown, mass, QString::fromUtf8(label)});
      c->addWidget(w);
    };
    // These calls fill rows_ in order, and refresh() indexes it with the same order of keys:
    // stator, rotor, magnets, winding. A new row has to be added in both places and to the loop's
    // count.
    row("Stator core", gradeOptions(steelGrades()), m.statorSteelKey, &MachineMaterialsChanges::statorSteelKey,
        "StatorCore");
    row("Rotor core", gradeOptions(steelGrades()), m.rotorSteelKey, &MachineMaterialsChanges::rotorSteelKey,
        "RotorCore");
    row("Magnets", gradeOptions(magnetGrades()), m.magnetKey, &MachineMaterialsChanges::magnetKey, "Magnets");
    row("Winding", gradeOptions(conductorGrades()), m.windingKey, &MachineMaterialsChanges::windingKey, "Winding");
    c->addWidget(new Divider(20));
    total_ = new ReadoutField(QStringLiteral("Total mass"), QString());
    total_->setObjectName(QStringLiteral("totalMass"));
    c->addWidget(total_);
    auto* outer = column(this);
    outer->addWidget(card(QStringLiteral("Weight & material selection"),
                          QStringLiteral("Material per component and estimated mass"), IconGlyph::scale, body));
    watch({&state_.machineMaterialsProvider, &state_.weightsProvider});
    refresh();
  }

 protected:
  void refresh() override {
    const MachineMaterials& m = state_.machineMaterialsProvider.value();
    const WeightResult& w = state_.weightsProvider.value();
    const std::string* keys[4] = {&m.statorSteelKey, &m.rotorSteelKey, &m.magnetKey, &m.windingKey};
    for (int i = 0; i < 4; ++i) {
      rows_[i].dropdown->setValue(*keys[i]);
      // A component missing from the result keeps this zero. The search stops at the first
      // matching name, so a second component of that name would not be added.
      double kg = 0;
      for (const ComponentWeight& c : w.components) {
        if (qs(c.name) == rows_[i].name) {
          kg = c.massKg;
          break;
        }
      }
      rows_[i].mass->setText(qs(formatReadout(kg, 3, " kg")));
    }
    total_->setValue(qs(formatReadout(w.totalKg(), 3, " kg")));
  }

 private:
  struct Row {
    DropdownField<std::string>* dropdown;
    QLabel* mass;
    QString name;
  };
  std::vector<Row> rows_;
  ReadoutField* total_;
};

// ---------------------------------------------------------------------------
// Material library

enum class MatKind { magnet, core, conductor };

// Names and units come in as UTF-8 because several hold characters such as µ and ρ.
LineChartConfig chartOf(std::vector<LineSeries> series, const char* xLabel, const char* title, int xDecimals,
                        int yDecimals, double height, const char* yName, const char* yUnit) {
  LineChartConfig c;
  c.series = std::move(series);
  c.xLabel = QString::fromUtf8(xLabel);
  c.title = QString::fromUtf8(title);
  c.xDecimals = xDecimals;
  c.yDecimals = yDecimals;
  c.height = height;
  c.yName = QString::fromUtf8(yName);
  c.yUnit = QString::fromUtf8(yUnit);
  return c;
}

// A divider and one read-out per row; a new grade with the same rows only
// sets the values.
class ReadoutList : public QWidget {
 public:
  void set(const std::vector<std::pair<QString, QString>>& rows) {
    // The sizes are compared first, and the loop stops at the first difference, so fields_ is
    // never read past its end. The old widgets are kept only if labels and their order agree.
    bool same = rows.size() == fields_.size();
    for (std::size_t i = 0; same && i < rows.size(); ++i) same = fields_[i]->label() == rows[i].first;
    if (!same) {
      // The layout goes first, since column() needs a widget without one, and deleting a layout
      // does not delete the widgets in it. They are removed in the next step; on the first call
      // there is neither a layout nor a child, and both steps do nothing.
      delete layout();
      for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
      fields_.clear();
      auto* c = column(this);
      c->addWidget(new Divider(22));
      for (const auto& [label, value] : rows) {
        fields_.push_back(new ReadoutField(label, value));
        c->addWidget(fields_.back());
      }
      return;
    }
    // Reached only with equal labels, so the values can be set by position.
    for (std::size_t i = 0; i < rows.size(); ++i) fields_[i]->setValue(rows[i].second);
  }

 private:
  std::vector<ReadoutField*> fields_;
};

}  // namespace

// The magnet detail's curves: two series (B solid, J dashed) per chart
// temperature, and the y range over every b and j.
struct MagnetCurves {
  std::vector<LineSeries> series;
  double lo = 0, hi = 0;
};

MagnetCurves magnetCurves(const MagnetGrade& grade) {
  MagnetCurves m;
  // Starting from plus and minus infinity, the first finite value sets both ends. If none turns
  // up, `lo` is still infinite, which the test after the loop uses.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  const std::vector<double> temps = grade.chartTempsC();
  for (std::size_t i = 0; i < temps.size(); ++i) {
    const std::vector<DemagPoint> curve = grade.demagCurve(temps[i]);
    // A temperature without a curve is left out, but the colour goes by the index `i` and not by
    // the number of series, so the remaining temperatures keep their colours.
    if (curve.empty()) continue;
    LineSeries b, j;
    for (const DemagPoint& p : curve) {
      b.xs.push_back(p.h);
      b.ys.push_back(p.b);
      j.xs.push_back(p.h);
      j.ys.push_back(p.j);
      for (double v : {p.b, p.j}) {
        // Values that are not finite are kept out of the range, because a single infinity would
        // spoil the y axis. The point itself is still in the series.
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    const QColor colour = QColor::fromRgba(seriesColour(i));
    const QString t = fixed(temps[i], 0);
    // B and J of one temperature share a colour and differ only in the dash, so the two can be
    // matched by eye.
    b.color = j.color = colour;
    b.label = QStringLiteral("B @") + t + QStringLiteral("°C");
    j.label = QStringLiteral("J @") + t + QStringLiteral("°C");
    j.dashed = true;
    m.series.push_back(std::move(b));
    m.series.push_back(std::move(j));
  }
  // Without a finite point the axis runs from 0 to the remanence at 20 °C, so that it still has a
  // usable height.
  if (!std::isfinite(lo)) {
    lo = 0;
    hi = grade.br20T;
  }
  m.lo = lo;
  m.hi = hi;
  return m;
}

namespace {

class MagnetDetail : public QWidget {
 public:
  // Only creates the empty chart and list; show() fills them and may be called again for another
  // grade without building new widgets.
  MagnetDetail() {
    setObjectName(QStringLiteral("magnetDetail"));
    auto* c = column(this);
    c->addWidget(heading(QStringLiteral("B(H) and polarization J(H)")));
    c->addWidget(note(QStringLiteral("Solid = B · dashed = J · temperatures ≤ max operating · see "
                                     "docs/material_data.md"),
                      11));
    c->addSpacing(6);
    chart_ = new InteractiveLineChart;
    chart_->setObjectName(QStringLiteral("magnetChart"));
    c->addWidget(chart_);
    readouts_ = new ReadoutList;
    c->addWidget(readouts_);
  }
  void show(const MagnetGrade& g, double chartHeight) {
    const MagnetCurves m = magnetCurves(g);
    LineChartConfig cfg = chartOf(m.series, "H [kA/m]", "B, J [T]", 0, 3, chartHeight, "B", " T");
    // Leaves 6 % of the range free above and below. Curves from 0 to 1.2 T get an axis from -0.072
    // to 1.272 T, which keeps their ends off the frame.
    cfg.yMin = m.lo - 0.06 * (m.hi - m.lo);
    cfg.yMax = m.hi + 0.06 * (m.hi - m.lo);
    chart_->setConfig(std::move(cfg));
    // Density and recoil permeability are fixed numbers, the same for all grades, and the other
    // rows come from `g`. The labels do not change between grades, so after the first call only
    // the values are replaced.
    readouts_->set({{QStringLiteral("Density"), fixed(7500, 0) + QStringLiteral(" kg/m³")},
                    {QStringLiteral("Br @20°C"), fixed(g.br20T, 3) + QStringLiteral(" T")},
                    {QStringLiteral("Br @80°C"), fixed(g.brAt(80), 3) + QStringLiteral(" T")},
                    {QStringLiteral("Temp. coeff. Br"), fixed(g.alphaBrPctPerK, 2) + QStringLiteral(" %/°C")},
                    {QStringLiteral("Recoil µr"), fixed(1.05, 3)},
                    {QStringLiteral("Hcb @20°C"), fixed(g.hcb20KAm, 0) + QStringLiteral(" kA/m")},
                    {QStringLiteral("Hcj @20°C"), fixed(g.hcj20KAm, 0) + QStringLiteral(" kA/m")},
                    {QStringLiteral("Max operating"), fixed(g.maxOperatingTempC, 0) + QStringLiteral(" °C")}});
  }
  InteractiveLineChart* chart() const { return chart_; }

 private:
  InteractiveLineChart* chart_;
  ReadoutList* readouts_;
};

class SteelDetail : public QWidget {
 public:
  SteelDetail() {
    setObjectName(QStringLiteral("steelDetail"));
    auto* c = column(this);
    c->addWidget(heading(QStringLiteral("Magnetization curve B(H)")));
    c->addSpacing(6);
    bh_ = new InteractiveLineChart;
    bh_->setObjectName(QStringLiteral("steelBhChart"));
    c->addWidget(bh_);
    c->addSpacing(18);
    c->addWidget(heading(QStringLiteral("Relative permeability µr(H)")));
    c->addWidget(note(QStringLiteral("µr = B / (μ₀H) · same H axis"), 11));
    c->addSpacing(6);
    mu_ = new InteractiveLineChart;
    mu_->setObjectName(QStringLiteral("steelMuChart"));
    c->addWidget(mu_);
    readouts_ = new ReadoutList;
    c->addWidget(readouts_);
    // The heading, note and chart of the specific loss share a widget so that show() can hide them
    // as one for a grade without loss curves.
    loss_ = new QWidget;
    auto* l = column(loss_);
    l->addSpacing(18);
    l->addWidget(heading(QStringLiteral("Specific loss P(B) at frequency")));
    l->addWidget(note(QStringLiteral("Epstein test · x: B [T] · y: P [W/kg]"), 11));
    l->addSpacing(6);
    lossChart_ = new InteractiveLineChart;
    lossChart_->setObjectName(QStringLiteral("steelLossChart"));
    l->addWidget(lossChart_);
    c->addWidget(loss_);
  }
  void show(const SteelGrade& g, double chartHeight) {
    const std::vector<BhPoint> bh = steelBhSamples(g);
    const std::vector<MuRPoint> mu = steelMuRhSamples(g);
    // Starting from the initial permeability keeps the top of the axis at or above the value
    // listed in the readouts, even if no sample reaches it.
    double muMax = g.initialMuR;
    LineSeries bhSeries{{}, {}, AppColors::accent2(), QStringLiteral("B(H)"), false};
    for (const BhPoint& p : bh) {
      bhSeries.xs.push_back(p.h);
      bhSeries.ys.push_back(p.b);
    }
    LineSeries muSeries{{}, {}, AppColors::accent(), QStringLiteral("µr(H)"), false};
    for (const MuRPoint& p : mu) {
      muSeries.xs.push_back(p.h);
      muSeries.ys.push_back(p.muR);
      // The finite test keeps an infinite sample from pushing the axis limit to infinity.
      if (std::isfinite(p.muR)) muMax = std::max(muMax, p.muR);
    }
    LineChartConfig a = chartOf({bhSeries}, "H [A/m]", "B [T]", 0, 3, chartHeight, "B", " T");
    a.xLog10 = true;
    a.yMin = 0;
    // Headroom of 5 % over saturation: 2.0 T gives an axis up to 2.1 T. The limit follows from the
    // grade's figure and not from the samples.
    a.yMax = 1.05 * g.saturationBT;
    bh_->setConfig(std::move(a));
    LineChartConfig b = chartOf({muSeries}, "H [A/m]", "µr", 0, 0, 0.75 * chartHeight, "µr", "");
    b.xLog10 = true;
    b.yLog10 = true;
    // A logarithmic axis cannot start at zero. One is the relative permeability of empty space, a
    // natural floor for a steel.
    b.yMin = 1;
    b.yMax = 1.08 * muMax;
    mu_->setConfig(std::move(b));

    readouts_->set({{QStringLiteral("Density"), fixed(g.densityKgM3, 0) + QStringLiteral(" kg/m³")},
                    {QStringLiteral("Initial µr"), fixed(g.initialMuR, 0)},
                    {QStringLiteral("Saturation B"), fixed(g.saturationBT, 2) + QStringLiteral(" T")}});
    loss_->setVisible(!g.lossCurves.empty());
    // A grade without curves leaves the old chart contents in place, but they are hidden with
    // loss_ and replaced before the block is shown again.
    if (!g.lossCurves.empty()) {
      std::vector<LineSeries> series;
      for (const LineSeriesData& d : steelLossSeries(g))
        series.push_back({d.xs, d.ys, QColor::fromRgba(d.color), qs(d.label), false});
      LineChartConfig l = chartOf(std::move(series), "B [T]", "P [W/kg]", 2, 2, 0.75 * chartHeight, "P", " W/kg");
      l.yMin = 0;
      lossChart_->setConfig(std::move(l));
    }
  }

 private:
  InteractiveLineChart *bh_, *mu_, *lossChart_;
  ReadoutList* readouts_;
  QWidget* loss_;
};

class ConductorDetail : public QWidget {
 public:
  ConductorDetail() {
    setObjectName(QStringLiteral("conductorDetail"));
    auto* c = column(this);
    c->addWidget(heading(QStringLiteral("Resistivity vs temperature")));
    c->addSpacing(6);
    chart_ = new InteractiveLineChart;
    chart_->setObjectName(QStringLiteral("resistivityChart"));
    c->addWidget(chart_);
    readouts_ = new ReadoutList;
    c->addWidget(readouts_);
  }
  void show(const ConductorGrade& g, double chartHeight) {
    LineSeries rho{{}, {}, AppColors::accent2(), QStringLiteral("ρ(T)"), false};
    // Samples nine points from 0 to 200 °C. The law is linear about 20 °C, and 1e9 turns Ω·m into
    // nΩ·m: with 17.2 nΩ·m and a coefficient of 0.00393 per degree, the point at 100 °C is 17.2 ×
    // (1 + 0.00393 × 80), about 22.6.
    for (int t = 0; t <= 200; t += 25) {
      rho.xs.push_back(t);
      rho.ys.push_back(g.resistivity20OhmM * (1 + g.tempCoeffPerK * (t - 20)) * 1e9);
    }
    chart_->setConfig(chartOf({rho}, "T [°C]", "ρ [nΩ·m]", 0, 1, chartHeight, "ρ", " nΩ·m"));
    readouts_->set({{QStringLiteral("Density"), fixed(g.densityKgM3, 0) + QStringLiteral(" kg/m³")},
                    {QStringLiteral("ρ @20°C"), fixed(g.resistivity20OhmM * 1e9, 1) + QStringLiteral(" nΩ·m")},
                    {QStringLiteral("Temp. coeff."), fixed(g.tempCoeffPerK, 5) + QStringLiteral(" /°C")}});
  }

 private:
  InteractiveLineChart* chart_;
  ReadoutList* readouts_;
};

class DatabasePage : public Page {
 public:
  // Creates the kind toggle and an empty tab. The first refresh() finds built_ false and fills the
  // tab, so tab_ and kind_ must exist before it.
  DatabasePage(AppState& s, double chartHeight) : Page(s), chartHeight_(chartHeight) {
    setObjectName(QStringLiteral("databasePage"));
    auto* body = new QWidget;
    auto* c = column(body);
    kind_ = new SegmentedToggle<MatKind>({{std::nullopt, QStringLiteral("Magnet"), MatKind::magnet},
                                          {std::nullopt, QStringLiteral("Core"), MatKind::core},
                                          {std::nullopt, QStringLiteral("Conductor"), MatKind::conductor}},
                                         MatKind::magnet, [this](MatKind k) {
                                           // The kind is state of this page and not of a record,
                                           // so the toggle is set and refresh() called directly.
                                           // Since matKind_ now differs from builtKind_, refresh()
                                           // rebuilds the tab.
                                           kind_->setValue(k);
                                           matKind_ = k;
                                           refresh();
                                         });
    kind_->setObjectName(QStringLiteral("matKind"));
    c->addWidget(kind_);
    c->addSpacing(14);
    tab_ = new QWidget;
    c->addWidget(tab_, 1);
    auto* outer = column(this);
    outer->addWidget(card(QStringLiteral("Materials"), QStringLiteral("Select grades and view specifications"),
                          IconGlyph::menuBook, body));
    watch({&state_.machineMaterialsProvider});
    refresh();
  }

  void setChartHeight(double h) {
    // An unchanged height costs nothing. A changed one goes through schedule(), so the many sizes
    // of a window drag do not each redraw the charts at once.
    if (h == chartHeight_) return;
    chartHeight_ = h;
    schedule();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // Only crossing the width limit matters here, because the two arrangements differ in their
    // layout. The rebuild waits for the scheduled refresh and so does not delete child widgets
    // inside their parent's resize.
    if (wide() != builtWide_) schedule();
  }

  void refresh() override {
    const MachineMaterials& m = state_.machineMaterialsProvider.value();
    // The rebuild has to come before the branches: they use pointers that buildTab() sets for the
    // current kind only. Members of the other kinds may still point to deleted widgets, so a
    // branch must keep to its own.
    if (!built_ || builtKind_ != matKind_ || builtWide_ != wide()) buildTab();
    if (matKind_ == MatKind::magnet) {
      magnetPick_->setValue(m.magnetKey);
      magnet_->show(magnetByKey(m.magnetKey), chartHeight_);
    } else if (matKind_ == MatKind::core) {
      // Until a steel is picked in this page, the stator's grade is shown and follows its
      // assignment. A picked steel is only viewed: unlike a magnet or conductor pick it does not
      // change the machine, which is why the two assigned grades have readouts of their own.
      const std::string shown = viewSteelKey_.value_or(m.statorSteelKey);
      statorAssigned_->setValue(qs(steelByKey(m.statorSteelKey).label));
      rotorAssigned_->setValue(qs(steelByKey(m.rotorSteelKey).label));
      steelPick_->setValue(shown);
      steel_->show(steelByKey(shown), chartHeight_);
    } else {
      conductorPick_->setValue(m.windingKey);
      conductor_->show(conductorByKey(m.windingKey), chartHeight_);
    }
  }

 private:
  // Measures the top-level window and not the page. While the page has no parent, window() is the
  // page itself, so the answer may change once it is placed; resizeEvent() then notices the
  // difference.
  bool wide() const {
    const QWidget* w = window();
    return w && w->width() >= 700;
  }

  void buildTab() {
    // The layout must be deleted as well as the widgets, because a new one is installed at the
    // end. findChildren() returns a list of its own, so deleting the children does not disturb the
    // loop.
    delete tab_->layout();
    for (QWidget* w : tab_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
    builtKind_ = matKind_;
    builtWide_ = wide();
    built_ = true;
    auto* controls = new QWidget;
    controls->setObjectName(QStringLiteral("matControls"));
    auto* cc = column(controls);
    QWidget* detail = nullptr;
    const MachineMaterials& m = state_.machineMaterialsProvider.value();
    // Makes the callback for a pick that is stored in the machine materials. The inner function
    // copies the member pointer, so it stays valid after this method and writeKey itself are gone.
    auto writeKey = [this](std::optional<std::string> MachineMaterialsChanges::*member) {
      return [this, member](std::string key) {
        MachineMaterialsChanges ch;
        ch.*member = std::move(key);
        state_.machineMaterialsProvider.set(state_.machineMaterialsProvider.value().copyWith(ch));
      };
    };
    if (matKind_ == MatKind::magnet) {
      magnetPick_ = named(
          new DropdownField<std::string>(QStringLiteral("Magnet grade"), m.magnetKey, gradeOptions(magnetGrades()),
                                         writeKey(&MachineMaterialsChanges::magnetKey)),
          "magnetGrade");
      cc->addWidget(magnetPick_);
      // The typed member is for refresh() and the plain pointer for the layout code below, which
      // treats the three detail widgets alike.
      detail = magnet_ = new MagnetDetail;
    } else if (matKind_ == MatKind::core) {
      statorAssigned_ = new ReadoutField(QStringLiteral("Stator core (assigned)"), QString());
      statorAssigned_->setObjectName(QStringLiteral("statorAssigned"));
      rotorAssigned_ = new ReadoutField(QStringLiteral("Rotor core (assigned)"), QString());
      rotorAssigned_->setObjectName(QStringLiteral("rotorAssigned"));
      cc->addWidget(statorAssigned_);
      cc->addWidget(rotorAssigned_);
      cc->addWidget(new Divider(20));
      steelPick_ =
          named(new DropdownField<std::string>(QStringLiteral("Steel grade"), viewSteelKey_.value_or(m.statorSteelKey),
                                               gradeOptions(steelGrades()),
                                               [this](std::string key) {
                                                 viewSteelKey_ = std::move(key);
                                                 refresh();
                                               }),
                "steelGrade");
      cc->addWidget(steelPick_);
      detail = steel_ = new SteelDetail;
    } else {
      conductorPick_ = named(new DropdownField<std::string>(QStringLiteral("Conductor grade"), m.windingKey,
                                                            gradeOptions(conductorGrades()),
                                                            writeKey(&MachineMaterialsChanges::windingKey)),
                             "conductorGrade");
      cc->addWidget(conductorPick_);
      detail = conductor_ = new ConductorDetail;
    }
    // The stretch takes up spare height, so the controls keep together at the top.
    cc->addStretch(1);
    if (builtWide_) {
      auto* row = new QHBoxLayout(tab_);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(20);
      // The controls keep a width of 300 and the detail gets the rest, so a wider window goes
      // entirely to the charts.
      controls->setFixedWidth(300);
      row->addWidget(controls, 0, Qt::AlignTop);
      // The page scrolls as a whole, the long steel detail with it.
      row->addWidget(detail, 1, Qt::AlignTop);
    } else {
      auto* col = column(tab_);
      col->addWidget(controls);
      col->addWidget(new Divider(20));
      col->addWidget(detail);
    }
  }

  double chartHeight_;
  MatKind matKind_ = MatKind::magnet;
  std::optional<std::string> viewSteelKey_;
  SegmentedToggle<MatKind>* kind_;
  QWidget* tab_;
  bool built_ = false;
  // What the tab was last built for. refresh() compares these with the current kind and width and
  // rebuilds only on a difference, so a new grade just updates the existing widgets.
  MatKind builtKind_ = MatKind::magnet;
  bool builtWide_ = false;
  DropdownField<std::string>* magnetPick_ = nullptr;
  DropdownField<std::string>* steelPick_ = nullptr;
  DropdownField<std::string>* conductorPick_ = nullptr;
  ReadoutField* statorAssigned_ = nullptr;
  ReadoutField* rotorAssigned_ = nullptr;
  MagnetDetail* magnet_ = nullptr;
  SteelDetail* steel_ = nullptr;
  ConductorDetail* conductor_ = nullptr;
};

// Puts the page in a scroll area, with a stretch below that holds a short page at the top. The
// area owns the page from then on, so deleting the area is enough to remove both.
QScrollArea* scrolling(QWidget* page) {
  const ScrollForm form = scrollForm(QMargins(16, 12, 16, 28), QStringLiteral("setupScroll"));
  form.column->addWidget(page);
  form.column->addStretch(1);
  return form.area;
}

}  // namespace

// ---------------------------------------------------------------------------

double SetupScreen::databaseChartHeight(double width, double height) {
  // Written as a negation so that a width that is not a number also gets the fixed height. In the
  // wide form a body 800 high gives charts of 400, and one of 1000 gives 460, because the half is
  // capped.
  if (!(width >= kWideBodyFrom)) return 250;
  return std::min(0.5 * height, 460.0);
}

SetupScreen::SetupScreen(AppState& state, SetupPageNotifier& page, QWidget* parent)
    : QWidget(parent), state_(state), pageCell_(page) {
  setObjectName(QStringLiteral("setupScreen"));
  auto* c = new QVBoxLayout(this);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(0);
  auto* toggleBox = new QWidget;
  auto* tb = new QVBoxLayout(toggleBox);
  tb->setContentsMargins(16, 8, 16, 0);
  auto* toggle = new SegmentedToggle<SetupPage>({{std::nullopt, QStringLiteral("Study"), SetupPage::study},
                                                 {std::nullopt, QStringLiteral("EM solve"), SetupPage::emSolve},
                                                 {std::nullopt, QStringLiteral("Losses"), SetupPage::losses},
                                                 {std::nullopt, QStringLiteral("Weight"), SetupPage::weight},
                                                 {std::nullopt, QStringLiteral("Materials"), SetupPage::database}},
                                                pageCell_.value(), [this](SetupPage p) { pageCell_.set(p); });
  toggle->setObjectName(QStringLiteral("setupPages"));
  // Kept under a general type and cast back in showPage(), so it must hold this toggle before the
  // first showPage() below.
  toggle_ = toggle;
  tb->addWidget(toggle);
  c->addWidget(toggleBox);
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("setupBody"));
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  c->addWidget(body_, 1);
  // Waits for the next turn of the event loop, since showPage() deletes the current page and the
  // change may come from a callback still running. With the screen as context the call is dropped
  // if the screen is deleted first.
  connect(&pageCell_, &Cell::changed, this, [this] { QTimer::singleShot(0, this, &SetupScreen::showPage); });
  showPage();
}

QSize SetupScreen::bodySize() const { return body_->size(); }

void SetupScreen::showPage() {
  const SetupPage p = pageCell_.value();
  static_cast<SegmentedToggle<SetupPage>*>(toggle_)->setValue(p);
  // Choosing the page already in view leaves it as it is, with its scroll position and sub-page.
  // The materials page goes on to placeDatabase() instead, which may need to adjust it to the
  // body's size.
  if (built_ && p == shown_ && p != SetupPage::database) return;
  if (built_ && p == shown_ && p == SetupPage::database) {
    placeDatabase();
    return;
  }
  // Deletes the page along with its scroll area. Both pointers are cleared because placeDatabase()
  // tests page_ and deletes holder_ again, which is harmless only for a null pointer.
  delete holder_;
  holder_ = nullptr;
  page_ = nullptr;
  // Set before the page is built, as placeDatabase() returns at once unless shown_ names the
  // materials page.
  shown_ = p;
  built_ = true;
  switch (p) {
    case SetupPage::study:
      page_ = new StudyPage(state_);
      break;
    case SetupPage::emSolve:
      page_ = new EmSolvePage(state_);
      break;
    case SetupPage::losses:
      page_ = new LossesPage(state_);
      break;
    case SetupPage::weight:
      page_ = new WeightPage(state_);
      break;
    case SetupPage::database:
      // Makes its own page and holder and adds it to the body, so the common ending below is
      // skipped.
      placeDatabase();
      return;
  }
  holder_ = scrolling(page_);
  body_->layout()->addWidget(holder_);
}

// The materials page has 250-px charts below 700 px of body width and charts
// of half the body's height (at most 460) from 700; a crossing rebuilds it,
// which starts it afresh.
void SetupScreen::placeDatabase() {
  // The call may come from a timer started by a resize, and by the time it fires another page may
  // have been chosen.
  if (shown_ != SetupPage::database) return;
  const QSize size = bodySize();
  const bool scrolls = !(size.width() >= kWideBodyFrom);
  const double chartHeight = databaseChartHeight(size.width(), size.height());
  auto* existing = dynamic_cast<DatabasePage*>(page_);
  // While the body stays on the same side of the width limit, the page is kept and only its chart
  // height changes, so the chosen kind and the viewed steel survive a resize.
  if (existing && holder_ && scrolls == databaseScrolls_) {
    existing->setChartHeight(chartHeight);
    return;
  }
  delete holder_;
  databaseScrolls_ = scrolls;
  auto* page = new DatabasePage(state_, chartHeight);
  // Stored as the general page pointer; the dynamic_cast above recognises it at the next call.
  page_ = page;
  // The wide form sizes its charts from the height it is given; it still sits
  // in a scroll area, so that a short window cuts nothing off.
  holder_ = scrolling(page);
  body_->layout()->addWidget(holder_);
}

void SetupScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Put off until this resize has been handled, because placeDatabase() may delete and rebuild the
  // page. The test skips the other pages, which do not depend on the body's height.
  if (shown_ == SetupPage::database && built_) QTimer::singleShot(0, this, &SetupScreen::placeDatabase);
}

}  // namespace corvane
