#pragma once
// The Setup screen's losses page: the E/M loss switches and multipliers, the
// bearing model with its front and rear loss curves, and the windage model
// with its curves over speed at four temperatures.
#include <functional>

#include "models/design_config.h"
#include "screens/setup/refreshing_page.h"

namespace corvane {

class InteractiveLineChart;
class RunState;
class LossToggle;
class NumberField;
class ReadoutField;
template <typename T>
class SegmentedToggle;
template <typename T>
class DropdownField;

enum class LossSubPage { core, bearing, windage };

class LossesPage : public RefreshingPage {
 public:
  LossesPage(DesignState& design, RunState& run);

 protected:
  void refresh() override;

 private:
  const LossesSettings& losses() const;
  void set(const LossesSettings& l);
  NumberField* multiplier(const char* label, const char* name, double v, std::function<void(double)> f);
  QWidget* buildCore();
  QWidget* buildBearing();
  static QWidget* chartBlock(const QString& title, InteractiveLineChart** chart, const char* name);
  QWidget* buildWindage();

  RunState& run_;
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

}  // namespace corvane
