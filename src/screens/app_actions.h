#pragma once
// The commands of both menus, as operations without state. Each takes the
// widget that started it (its window hosts the dialogs and the snack bars,
// and an operation stops silently once that widget is gone) and the state
// scope. They return at once; the work goes on through dialogs and the
// network, and the optional `done` says whether the command went through
// (a file written, a project saved or applied).
//
// Every cloud command and every result export first makes sure a user is
// signed in; a refused or cancelled sign-in ends the command without a
// message. A new project, saving the design to a project file, opening one
// and signing in or out work without it: without a server the design can
// still be kept. New, Open from file and opening a cloud project first ask
// what to do with a design changed since it was last opened or saved.
#include <exception>
#include <functional>

#include <QString>

class QWidget;

namespace corvane {

class AppState;
class DesignBaseline;
struct DesignPlace;
struct Geometry;
struct WindingLayout;

using ActionDone = std::function<void(bool)>;

class AppActions {
 public:
  AppActions() = delete;

  static void newProject(QWidget* context, AppState& state, ActionDone done = {});
  static void signInOut(QWidget* context, AppState& state);
  static void openProjects(QWidget* context, AppState& state);
  static void saveCloud(QWidget* context, AppState& state, ActionDone done = {});
  static void exportFile(QWidget* context, AppState& state, ActionDone done = {});
  // Saves the design back where it was last saved or opened from: the cloud
  // when that was the cloud and a user is signed in, the same file without a
  // question when it was a file, else a new file (name and path asked).
  static void saveDesign(QWidget* context, AppState& state, ActionDone done = {});
  static void importFile(QWidget* context, AppState& state, ActionDone done = {});
  static void exportWinding(QWidget* context, AppState& state, ActionDone done = {});
  static void exportDxf(QWidget* context, AppState& state, ActionDone done = {});
  static void exportFea(QWidget* context, AppState& state, ActionDone done = {});
  static void exportCsv(QWidget* context, AppState& state, ActionDone done = {});

  // The unsaved-work question before a command replaces the design:
  // `proceed(true)` at once when nothing changed; else Save (saveDesign,
  // going on only when it saved), Discard (going on) or Cancel (`proceed(false)`).
  static void confirmDiscard(QWidget* context, AppState& state, ActionDone proceed);
  // The design now in the cells counts as saved; its place stays.
  static void markSaved(QWidget* context, const AppState& state);
  // The design now in the cells was saved to or opened from `place`.
  static void markSaved(QWidget* context, const AppState& state, const DesignPlace& place);
  // The baseline of the window `context` belongs to, or null.
  static DesignBaseline* baselineOf(QWidget* context);

  // "winding_24S_4P.csv" (slots and poles of the layout) and
  // "geometry_24S_4P.dxf" (slots and twice the pole pairs of the geometry).
  static QString windingFileName(const WindingLayout& layout);
  static QString dxfFileName(const Geometry& geometry);
};

}  // namespace corvane
