/*
 * Runs the menu commands as chains of callbacks: a question or sign-in first, then the work, then
 * a snack bar and the optional `done`. Cloud commands and result exports go through signedIn(),
 * exports end in share(), and commands that replace the design go through confirmDiscard(). What
 * counts as unsaved, and where the next Save goes, is held by the window's DesignBaseline, which
 * markSaved() updates after a successful save, open or reset. The callbacks keep the starting
 * widget in a QPointer but hold `state` by reference, so `state` has to outlive dialogs and
 * requests.
 */
#include "screens/app_actions.h"

#include <optional>
#include <vector>

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include "logic/geometry_dxf_logic.h"
#include "providers/app_state.h"
#include "screens/corvane_app.h"
#include "screens/design_baseline.h"
#include "screens/projects_screen.h"
#include "screens/results/numerical_page.h"
#include "screens/results/results_readouts.h"
#include "services/export_service.h"
#include "widgets/painters/field_image.h"
#include "widgets/chrome/page_stack.h"
#include "widgets/dialogs/project_dialogs.h"
#include "screens/session_dialogs.h"
#include "widgets/chrome/snack_bar.h"

namespace corvane {

namespace {

// An empty std::function throws when called, and callers may leave `done` out, so results are
// reported through here.
void finish(const ActionDone& done, bool ok) {
  if (done) done(ok);
}

// The frame of the commands that need a signed-in user: sign in first, stop
// silently when that is refused or the window is gone, then take the snack
// bar host and run `work`; a failure thrown by `work` shows its text.
void signedIn(QWidget* context, AppState& state, ActionDone done,
              std::function<void(SnackBarMessenger, ActionDone)> work) {
  // The sign-in may be answered long after this call; the QPointer turns null if the widget is
  // destroyed meanwhile.
  QPointer<QWidget> origin(context);
  ensureLoggedIn(context, state.session, [origin, done = std::move(done), work = std::move(work)](bool ok) {
    if (!ok || !origin) return finish(done, false);
    const SnackBarMessenger messenger = SnackBar::of(origin);
    // Catches only what `work` throws before it returns. Callbacks that `work` hands to a service
    // run later, outside this block, and have to report their own failures.
    try {
      work(messenger, done);
    } catch (...) {
      messenger.show(errorText(std::current_exception()));
      finish(done, false);
    }
  });
}

// Hands one file to the save dialog; `success` shows only when it was written.
void share(AppState& state, const QString& name, const QByteArray& bytes, const QString& mime,
           SnackBarMessenger messenger, QString success, ActionDone done) {
  // Three ends: an error shows its text, a value of 0 ends with done(false) and no message, and a
  // value above 0 counts as written. An empty `success` keeps a successful write silent, as the
  // winding, field image and results exports want it.
  state.session.projectServiceProvider.shareBytes(
      name, bytes, mime, [messenger, success = std::move(success), done = std::move(done)](Outcome<int> written) {
        if (!written.ok()) {
          messenger.show(written.errorText());
          return finish(done, false);
        }
        if (written.value() > 0 && !success.isEmpty()) messenger.show(success);
        finish(done, written.value() > 0);
      });
}

}  // namespace

DesignBaseline* AppActions::baselineOf(QWidget* context) {
  // Null when no CorvaneApp is found for the widget; callers have to check for it.
  CorvaneApp* root = CorvaneApp::of(context);
  return root ? &root->designBaseline() : nullptr;
}

void AppActions::markSaved(QWidget* context, const AppState& state) {
  // Without a baseline there is nothing to record, and the call does nothing.
  if (DesignBaseline* b = baselineOf(context)) b->mark(state);
}

void AppActions::markSaved(QWidget* context, const AppState& state, const DesignPlace& place) {
  if (DesignBaseline* b = baselineOf(context)) b->mark(state, place);
}

void AppActions::confirmDiscard(QWidget* context, AppState& state, ActionDone proceed) {
  DesignBaseline* baseline = baselineOf(context);
  // A window without a baseline cannot tell whether the design changed, so it goes on as if
  // nothing had.
  if (!baseline || !baseline->changed(state)) return finish(proceed, true);
  QPointer<QWidget> origin(context);
  askUnsavedChanges(context, [origin, &state, proceed = std::move(proceed)](UnsavedChoice choice) {
    if (!origin) return finish(proceed, false);
    switch (choice) {
      case UnsavedChoice::cancel:
        return finish(proceed, false);
      case UnsavedChoice::discard:
        return finish(proceed, true);
      case UnsavedChoice::save:
        // The outcome of the save becomes the answer. If the user picks Save and then cancels the
        // name or path question, saveDesign() reports false and the command that asked does not
        // replace the design.
        return saveDesign(origin, state, proceed);
    }
  });
}

// The layout already counts poles, so 4 poles give "4P" directly, while dxfFileName() starts from
// pole pairs and has to double them.
QString AppActions::windingFileName(const WindingLayout& layout) {
  return QStringLiteral("winding_%1S_%2P.csv").arg(layout.slots).arg(layout.poles);
}

QString AppActions::dxfFileName(const Geometry& geometry) {
  // Twice the pole pairs in 64 bits: no count overflows.
  return QStringLiteral("geometry_%1S_%2P.dxf").arg(geometry.slots).arg(2 * static_cast<qint64>(geometry.polePairs));
}

void AppActions::newProject(QWidget* context, AppState& state, ActionDone done) {
  QPointer<QWidget> origin(context);
  confirmDiscard(context, state, [origin, &state, done = std::move(done)](bool go) {
    // `go` is false after Cancel or a save that did not succeed; the current design then stays as
    // it is.
    if (!go || !origin) return finish(done, false);
    state.session.newBlankProject();
    // Marked after the reset, because the baseline is taken from the state as it is now: marking
    // earlier would record the old design and make the blank one look changed. With no place
    // recorded, the next Save asks for a name and a file.
    markSaved(origin, state, DesignPlace::nowhere());
    SnackBar::show(origin, QStringLiteral("New project started"));
    finish(done, true);
  });
}

void AppActions::signInOut(QWidget* context, AppState& state) {
  // Decided at the moment of the click from the current sign-in state, not from the text the menu
  // item had.
  if (state.session.authController.value().signedIn()) {
    state.session.authController.logout();
  } else {
    showLoginDialog(context, state.session, {});
  }
}

void AppActions::openProjects(QWidget* context, AppState& state) {
  // No `done` is passed in, so the early returns below have nobody to report to.
  signedIn(context, state, {}, [context = QPointer<QWidget>(context), &state](SnackBarMessenger messenger, ActionDone) {
    PageStack* stack = PageStack::of(context);
    if (!stack) return;
    // Only one library page at a time.
    for (QWidget* page : stack->pushed()) {
      if (qobject_cast<ProjectsScreen*>(page)) return;
    }
    auto* page = new ProjectsScreen(state, messenger);
    stack->push(page);
    page->start();
  });
}

void AppActions::saveCloud(QWidget* context, AppState& state, ActionDone whenDone) {
  signedIn(context, state, std::move(whenDone),
           [origin = QPointer<QWidget>(context), &state](SnackBarMessenger messenger, ActionDone done) {
             // The outcome has three cases: an error shows its text, false ends quietly with
             // done(false), and true records the cloud as the design's place, so that the next
             // Save goes there again while a user is signed in.
             saveCurrentProject(origin, state.session, [origin, &state, messenger, done](Outcome<bool> saved) {
               if (!saved.ok()) {
                 messenger.show(saved.errorText());
                 return finish(done, false);
               }
               if (saved.value()) {
                 markSaved(origin, state, DesignPlace::cloud());
                 if (origin) messenger.show(QStringLiteral("Project saved to cloud"));
               }
               finish(done, saved.value());
             });
           });
}

void AppActions::exportFile(QWidget* context, AppState& state, ActionDone done) {
  QPointer<QWidget> origin(context);
  // Taken before the dialogs open, so messages have a host whichever step ends the command.
  const SnackBarMessenger messenger = SnackBar::of(context);
  askProjectName(context, state.session.projectMetaProvider.value().name, SaveTarget::file,
                 [origin, &state, messenger, done = std::move(done)](std::optional<QString> name) {
                   // No name means the question was cancelled.
                   if (!name || !origin) return finish(done, false);
                   // Set before the file is built. The project keeps this name even if the path
                   // question that follows is cancelled.
                   state.session.projectMetaProvider.setName(*name);
                   ProjectFile file;
                   // This command does not run inside signedIn(), so a failure to build the file
                   // has to be caught here.
                   try {
                     file = state.session.buildProjectFile(*name);
                   } catch (...) {
                     messenger.show(errorText(std::current_exception()));
                     return finish(done, false);
                   }
                   state.session.projectServiceProvider.saveToFile(
                       file, [origin, &state, messenger, done](Outcome<std::optional<QString>> path) {
                         if (!path.ok()) {
                           messenger.show(path.errorText());
                           return finish(done, false);
                         }
                         // A successful outcome without a path is a cancelled choice: no message,
                         // and the baseline stays, so the design still counts as unsaved.
                         if (!path.value()) return finish(done, false);
                         // Recording the chosen path is what lets the next saveDesign() write
                         // there without a question.
                         markSaved(origin, state, DesignPlace::file(*path.value()));
                         messenger.show(QStringLiteral("Project exported"));
                         finish(done, true);
                       });
                 });
}

void AppActions::saveDesign(QWidget* context, AppState& state, ActionDone done) {
  const DesignBaseline* baseline = baselineOf(context);
  // Copied by value, so `place` stays the same whatever happens to the baseline later. Without a
  // baseline it is nowhere(), which leads to exportFile() below.
  const DesignPlace place = baseline ? baseline->place() : DesignPlace::nowhere();
  // A design from the cloud with nobody signed in fails this test and also the next one for a
  // file, so it ends in exportFile() instead of a sign-in dialog.
  if (place.kind == DesignPlace::Kind::cloud && state.session.authController.value().signedIn())
    return saveCloud(context, state, std::move(done));
  if (place.kind != DesignPlace::Kind::file || place.path.isEmpty()) return exportFile(context, state, std::move(done));
  // Back into the file it came from, under the name it has.
  QPointer<QWidget> origin(context);
  const SnackBarMessenger messenger = SnackBar::of(context);
  ProjectFile file;
  try {
    file = state.session.buildProjectFile(state.session.projectMetaProvider.value().name);
  } catch (...) {
    messenger.show(errorText(std::current_exception()));
    return finish(done, false);
  }
  state.session.projectServiceProvider.saveToPath(
      file, place.path, [origin, &state, messenger, done = std::move(done)](Outcome<QString> path) {
        if (!path.ok()) {
          messenger.show(path.errorText());
          return finish(done, false);
        }
        // The path the service reports back is recorded, not the one asked for, and the message
        // below names the same file.
        if (origin) markSaved(origin, state, DesignPlace::file(path.value()));
        messenger.show(QStringLiteral("Saved to ") + QFileInfo(path.value()).fileName());
        finish(done, true);
      });
}

void AppActions::importFile(QWidget* context, AppState& state, ActionDone done) {
  QPointer<QWidget> origin(context);
  // The unsaved-changes question comes before the file dialog, so a Cancel there never opens the
  // dialog.
  confirmDiscard(context, state, [origin, &state, done = std::move(done)](bool go) {
    if (!go || !origin) return finish(done, false);
    const SnackBarMessenger messenger = SnackBar::of(origin);
    state.session.projectServiceProvider.openFromFileWithPath(
        [origin, &state, messenger, done](Outcome<OpenedProjectFile> opened) {
          if (!opened.ok()) {
            messenger.show(opened.errorText());
            return finish(done, false);
          }
          // Checked again because the window may have closed while the file was being chosen; the
          // design is then left untouched.
          if (!origin) return finish(done, false);
          state.session.applyProjectFile(opened.value().file);
          // Has to follow applyProjectFile(): the baseline must record the opened design, not the
          // one it replaced.
          markSaved(origin, state, DesignPlace::file(opened.value().path));
          messenger.show(QStringLiteral("Opened ") + QString::fromStdString(opened.value().file.name));
          finish(done, true);
        });
  });
}

void AppActions::exportWinding(QWidget* context, AppState& state, ActionDone whenDone) {
  signedIn(context, state, std::move(whenDone), [&state](SnackBarMessenger messenger, ActionDone done) {
    // Read after the sign-in, so the export shows the design as it is then. The bytes are complete
    // before share() opens the save dialog, and later edits do not reach the file.
    const WindingLayout& layout = state.design.windingLayoutProvider.value();
    const QByteArray bytes = csvBytes(exportWindingPattern(layout));
    share(state, windingFileName(layout), bytes, QStringLiteral("text/csv"), messenger, {}, std::move(done));
  });
}

void AppActions::exportDxf(QWidget* context, AppState& state, ActionDone whenDone) {
  signedIn(context, state, std::move(whenDone), [&state](SnackBarMessenger messenger, ActionDone done) {
    const Geometry& geometry = state.design.geometryProvider.value();
    // csvBytes() serves the DXF text too; only the MIME type and the file name differ. The skew
    // preview value goes into the drawing along with the geometry.
    const QByteArray bytes = csvBytes(exportGeometryDxf(geometry, state.design.geometrySkewPreviewProvider.value()));
    share(state, dxfFileName(geometry), bytes, QStringLiteral("application/dxf"), messenger,
          QStringLiteral("DXF exported"), std::move(done));
  });
}

void AppActions::exportFea(QWidget* context, AppState& state, ActionDone whenDone) {
  signedIn(context, state, std::move(whenDone), [&state](SnackBarMessenger messenger, ActionDone done) {
    const ResultPtr result = state.run.simulationController.value().result;
    // The menu item was enabled by a result that existed when the menu was built; sign-in takes
    // time, so the result is looked up again and a missing one ends the command without a message.
    if (!result) return finish(done, false);
    // Draws the frame currently selected for viewing, so the image depends on the frame index at
    // this moment.
    const QByteArray png = renderFeaPng(result, state.run.frameIndexProvider.value());
    share(state, QStringLiteral("fea_field.png"), png, QStringLiteral("image/png"), messenger, {}, std::move(done));
  });
}

void AppActions::exportCsv(QWidget* context, AppState& state, ActionDone whenDone) {
  signedIn(context, state, std::move(whenDone), [&state](SnackBarMessenger messenger, ActionDone done) {
    const ResultPtr result = state.run.simulationController.value().result;
    if (!result) return finish(done, false);
    // A result without its run input exports its waveforms without the
    // figures that need the design.
    const std::optional<NumericalInputs> inputs = numericalInputsOf(*result);
    const QByteArray bytes =
        csvBytes(exportResultsCsv(*result, inputs ? numericalFigures(*result, *inputs) : std::vector<ResultFigure>{}));
    share(state, QStringLiteral("fea_results.csv"), bytes, QStringLiteral("text/csv"), messenger, {}, std::move(done));
  });
}

}  // namespace corvane
