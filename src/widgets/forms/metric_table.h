#pragma once
// Sectioned read-outs: per section a header (title, optional subtitle) and a
// box of rows, each a label with its description on the left and the value on
// the right, divided by lines.
//
//   new MetricTable({{"Torque", std::nullopt, {{"Mean torque", "1.23 N·m", "Average over the frames"}}}});
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

struct MetricRow {
  QString label;
  QString value;  // formatted by the caller
  QString description;
};

struct MetricSection {
  QString title;
  std::optional<QString> subtitle;
  std::vector<MetricRow> rows;
};

class MetricTable : public QWidget {
  Q_OBJECT
 public:
  explicit MetricTable(std::vector<MetricSection> sections, QWidget* parent = nullptr);
  void setSections(std::vector<MetricSection> sections);
  const std::vector<MetricSection>& sections() const { return sections_; }

 private:
  std::vector<MetricSection> sections_;
  QVBoxLayout* column_;
};

}  // namespace corvane
