#pragma once
// The Setup screen's EM solve page: stacking factor, end-effect multipliers
// and the solver mesh's four steppers, with a note when the rotor-step count
// undersamples the cogging period.
#include <functional>

#include "models/design_config.h"
#include "screens/setup/refreshing_page.h"

class QLabel;

namespace corvane {

class NumberField;

class EmSolvePage : public RefreshingPage {
 public:
  explicit EmSolvePage(DesignState& design);

 protected:
  void refresh() override;

 private:
  const EmSolveSettings& emv() const;
  const MeshOptions& mesh() const;
  void setEm(const EmSolveSettings& e);
  void setMesh(const MeshOptions& m);
  void showStepsNote();
  static QWidget* stepper(const char* label, int v, int min, int max, int step, const char* name,
                          std::function<void(int)> f);

  NumberField *stacking_, *endTorque_, *endWinding_;
  QWidget *radial_, *airgap_, *angular_, *steps_;
  QLabel* stepsNote_ = nullptr;
};

}  // namespace corvane
