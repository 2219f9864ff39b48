#pragma once
// "My projects": the signed-in user's cloud project library, as a full page
// pushed over the main window. It lists the projects, opens one into the
// design, deletes one after a confirmation, saves the current design to the
// cloud, starts a blank project and imports a project file. Opening,
// importing and starting a blank project close the page; so does its back
// arrow.
//
// While a delete, import or cloud save runs (`busy`), the refresh button,
// the delete buttons and the three actions are disabled. While one project
// opens, its tile shows a spinner and every tile ignores clicks, so the page
// closes at most once.
#include <QPointer>
#include <QWidget>

#include "services/project_service.h"
#include "widgets/chrome/snack_bar.h"

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppState;
class IconButton;
class ProjectTile;

class ProjectsScreen : public QWidget {
  Q_OBJECT
 public:
  // `after` shows the messages of the commands that close the page (over
  // the main window).
  ProjectsScreen(AppState& state, SnackBarMessenger after, QWidget* parent = nullptr);

  // Loads the list once the page is on screen.
  void start();

  bool busy() const { return busy_; }
  int openingId() const { return openingId_; }
  std::vector<ProjectTile*> tiles() const;
  IconButton* backButton() const { return back_; }
  IconButton* refreshButton() const { return refresh_; }
  // The button with this text in the body, or null.
  QPushButton* button(const QString& text) const;
  // The "Current: ..." line's text, empty without it.
  QString currentLine() const;

  void load();
  void open(int id);
  void remove(const CloudProjectSummary& summary);
  void importFile();
  void newProject();
  void saveCurrent();
  void close();

 private:
  void rebuild();
  void setBusy(bool busy);
  QWidget* signInPrompt();
  QWidget* errorState(const QString& message);
  QWidget* emptyState();
  QWidget* secondaryActions();
  QWidget* list(const std::vector<CloudProjectSummary>& projects);

  AppState& state_;
  SnackBarMessenger after_;
  bool busy_ = false;
  int openingId_ = -1;
  bool closed_ = false;
  IconButton* back_ = nullptr;
  IconButton* refresh_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QPointer<QWidget> body_;
  QPointer<QScrollArea> scroll_;
};

}  // namespace corvane
