#pragma once
// The Results screen's graphics page: waveforms over electrical angle or
// time, or their harmonic spectra, one block per quantity.
#include <utility>
#include <vector>

#include <QList>
#include <QString>
#include <QWidget>

#include "screens/results/results_screen.h"

namespace corvane {

class WaveformChart;

class GraphicsPage : public QWidget {
  Q_OBJECT
 public:
  GraphicsPage(ResultsScreen& screen, ResultPtr result, QWidget* parent = nullptr);
  // The blocks shown, one per quantity drawn.
  int blockCount() const;
  QList<WaveformChart*> charts() const;
  double chartHeight() const { return chartHeight_; }
  void refresh();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildBlocks();
  QWidget* buildAirgapChips(const ResultsViewState& view);
  ResultsScreen& screen_;
  ResultPtr result_;
  QWidget* domain_;
  QWidget* lines_;
  QWidget* blocks_;
  double chartHeight_ = 160;
  // Charts kept between rebuilds (by quantity title) so zoom and hover
  // survive an unrelated edit.
  std::vector<std::pair<QString, WaveformChart*>> kept_;
};

}  // namespace corvane
