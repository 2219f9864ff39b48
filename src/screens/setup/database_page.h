#pragma once
// The Setup screen's material library: a magnet, core or conductor grade with
// its curves and figures. From 700 px of window width the controls stand left
// of the detail, below that above it.
#include <optional>
#include <string>

#include "screens/setup/refreshing_page.h"

namespace corvane {

class ConductorDetail;
class MagnetDetail;
class ReadoutField;
class SteelDetail;
template <typename T>
class DropdownField;
template <typename T>
class SegmentedToggle;

enum class MatKind { magnet, core, conductor };

class DatabasePage : public RefreshingPage {
 public:
  DatabasePage(DesignState& design, double chartHeight);
  void setChartHeight(double h);

 protected:
  void resizeEvent(QResizeEvent* e) override;

  void refresh() override;

 private:
  bool wide() const;

  void buildTab();

  double chartHeight_;
  MatKind matKind_ = MatKind::magnet;
  std::optional<std::string> viewSteelKey_;
  SegmentedToggle<MatKind>* kind_;
  QWidget* tab_;
  bool built_ = false;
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

}  // namespace corvane
