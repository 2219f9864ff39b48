#pragma once
// The material library's magnet grade: its B(H) and J(H) curves over the
// chart temperatures and its figures.
#include <QWidget>

namespace corvane {

class InteractiveLineChart;
class ReadoutList;
struct MagnetGrade;

class MagnetDetail : public QWidget {
 public:
  MagnetDetail();
  void show(const MagnetGrade& g, double chartHeight);
  InteractiveLineChart* chart() const;

 private:
  InteractiveLineChart* chart_;
  ReadoutList* readouts_;
};

}  // namespace corvane
