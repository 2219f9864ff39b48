#pragma once
// The material library's steel grade: B(H), the relative permeability and,
// where the grade has tables, the specific loss over B; then its figures.
#include <QWidget>

class QLabel;

namespace corvane {

class InteractiveLineChart;
class ReadoutList;
struct SteelGrade;

class SteelDetail : public QWidget {
 public:
  SteelDetail();
  void show(const SteelGrade& g, double chartHeight);

 private:
  InteractiveLineChart *bh_, *mu_, *lossChart_;
  ReadoutList* readouts_;
  QWidget* loss_;
  QLabel* lossNote_;  // the loss law's unused table columns, and why
};

}  // namespace corvane
