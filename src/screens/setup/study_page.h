#pragma once
// The Setup screen's study page: the drive (not selectable yet), load or open
// circuit, the rotor speed, the bus voltage and the currents (Id/Iq or a
// magnitude with a phase advance), the current density and the temperatures.
#include <functional>
#include <utility>
#include <vector>

#include "models/design_config.h"
#include "screens/setup/refreshing_page.h"

class QLabel;
class QVBoxLayout;

namespace corvane {

class DropdownButton;
class NumberField;
class ReadoutField;
template <typename T>
class SegmentedToggle;
template <typename T>
class DropdownField;

class StudyPage : public RefreshingPage {
 public:
  explicit StudyPage(DesignState& design);

 protected:
  void refresh() override;

 private:
  const OperatingPoint& op() const;
  void set(const OperatingPoint& o);
  static NumberField* field(const char* label, const char* unit, double v, int decimals, std::function<void(double)> f);

  // The page's rows, built once by the constructor in this order.
  QWidget* buildDriveRow();
  void addStudyRows(QVBoxLayout* c, const OperatingPoint& start);
  QWidget* buildLoadRows(const OperatingPoint& start);
  void addTemperatureRows(QVBoxLayout* c, const OperatingPoint& start);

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

}  // namespace corvane
