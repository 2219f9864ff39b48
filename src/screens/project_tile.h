#pragma once
// One project of the "My projects" list: its mark, name and last update,
// and a delete button; a click opens it. The project being opened shows a
// spinner in place of the button and ignores clicks.
#include <functional>

#include <QWidget>

#include "services/project_service.h"

class QAbstractButton;
class QLabel;

namespace corvane {

class ProjectTile : public QWidget {
  Q_OBJECT
 public:
  ProjectTile(const CloudProjectSummary& summary, bool isCurrent, bool isOpening, std::function<void()> onOpen,
              std::function<void()> onDelete, QWidget* parent = nullptr);
  int projectId() const { return id_; }
  bool isCurrent() const { return current_; }
  bool isOpening() const { return opening_; }
  QAbstractButton* deleteButton() const { return delete_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* title_ = nullptr;
  QString name_;
  int id_;
  bool current_;
  bool opening_;
  std::function<void()> onOpen_;
  QAbstractButton* delete_ = nullptr;
};

}  // namespace corvane
