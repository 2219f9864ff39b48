#pragma once
// The Setup screen's weight page: the material of the stator and rotor cores,
// the magnets and the winding, each with its mass, and the total mass.
#include <string>
#include <vector>

#include <QString>

#include "screens/setup/refreshing_page.h"

class QLabel;

namespace corvane {

class ReadoutField;
template <typename T>
class DropdownField;

class WeightPage : public RefreshingPage {
 public:
  explicit WeightPage(DesignState& design);

 protected:
  void refresh() override;

 private:
  struct Row {
    DropdownField<std::string>* dropdown;
    QLabel* mass;
    QString name;
  };
  std::vector<Row> rows_;
  ReadoutField* total_;
};

}  // namespace corvane
