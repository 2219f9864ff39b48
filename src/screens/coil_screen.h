#pragma once
// The Coil destination: turns, strands, wire and insulation, and one slot
// with its conductors packed in it, with copper fill, wire fill and the phase
// resistance, live on every edit.
#include <functional>
#include <vector>

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

#include "models/design_config.h"
#include "widgets/painters/painter_host.h"
namespace corvane {

class DesignState;

class BannerMessage;
class NumberField;
class PainterHost;
class StepperRow;
template <typename T>
class DropdownField;
template <typename T>
class SegmentedToggle;

// A phase resistance: from 1 Ohm (or not a number) with 3 decimals and " Ω",
// below in mΩ with 1 decimal.
QString formatOhm(double ohms);

struct WireGaugeOption {
  int gauge = 0;
  QString label;  // "AWG 14 (1.628 mm)"
};
// Gauges 14 to 28, then 30, 32 and 34.
const std::vector<WireGaugeOption>& wireGaugeOptions();

// "R phase (Copper @ 25°C)".
QString phaseResistanceLabel(const QString& gradeLabel, double windingTempC);

class CoilScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CoilScreen(DesignState& design, QWidget* parent = nullptr);

  // Parts, for tests.
  PainterHost* packing() const { return packing_; }
  BannerMessage* fitBanner() const { return fitBanner_; }
  QLabel* caption() const { return caption_; }
  QLabel* copperFill() const { return values_[0]; }
  QLabel* wireFill() const { return values_[1]; }
  QLabel* resistance() const { return values_[2]; }
  QLabel* resistanceLabel() const { return resistanceLabel_; }
  StepperRow* turns() const { return turns_; }
  StepperRow* strands() const { return strands_; }
  QWidget* unitToggle() const;
  QWidget* gaugeField() const;
  NumberField* diameterField() const { return diameter_; }
  NumberField* insulationField() const { return insulation_; }
  NumberField* linerField() const { return liner_; }
  QWidget* separatorField() const;

 private:
  void refresh();
  void setCoil(const CoilConfig& c);

  // The screen's sections, built once by the constructor in this order.
  QWidget* buildTop();
  QWidget* buildViewer();
  QWidget* buildResultsRow();
  QWidget* buildInputs();
  void addCountRows(QVBoxLayout* form, const CoilConfig& c);
  void addConductorRows(QVBoxLayout* form, const CoilConfig& c);

  DesignState& design_;
  PainterHost* packing_;
  QWidget* results_;
  QLabel* values_[3];
  QLabel* resistanceLabel_;
  QLabel* caption_;
  BannerMessage* fitBanner_;
  StepperRow* turns_;
  StepperRow* strands_;
  SegmentedToggle<ConductorUnit>* unit_;
  DropdownField<int>* gauge_;
  NumberField* diameter_;
  NumberField* insulation_;
  NumberField* liner_;
  DropdownField<std::string>* separator_;
};

}  // namespace corvane
