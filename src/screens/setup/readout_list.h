#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

namespace corvane {

class ReadoutField;

// A divider and one read-out per row; a new grade with the same rows only
// sets the values.
class ReadoutList : public QWidget {
 public:
  void set(const std::vector<std::pair<QString, QString>>& rows);

 private:
  std::vector<ReadoutField*> fields_;
};

}  // namespace corvane
