#pragma once
// The material library's conductor grade: resistivity over temperature and
// its figures.
#include <QWidget>

namespace corvane {

class InteractiveLineChart;
class ReadoutList;
struct ConductorGrade;

class ConductorDetail : public QWidget {
 public:
  ConductorDetail();
  void show(const ConductorGrade& g, double chartHeight);

 private:
  InteractiveLineChart* chart_;
  ReadoutList* readouts_;
};

}  // namespace corvane
