/*
 * Asks for paths with QFileDialog's static functions, which block in an event loop of their own
 * until the user is done. Each method therefore guards the asker with a QPointer before the call
 * and hands the result to deliver() after it, so the answer runs before the method returns, or not
 * at all.
 */
#include "widgets/dialogs/qt_file_dialogs.h"

#include <QDir>
#include <QFileDialog>

namespace corvane {

namespace {

// An empty path is how QFileDialog reports a cancelled dialog; the asker gets it as nullopt. A
// null context means no answer at all.
void deliver(QObject* context, const FileDialogAnswer& answer, const QString& path) {
  // The dialog ran its own event loop: the asker may be gone.
  if (!context) return;
  answer(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
}

}  // namespace

void QtFileDialogs::openFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) {
  QPointer<QObject> ctx(context);
  const QString path =
      QFileDialog::getOpenFileName(parent_, request.title, request.folder, fileDialogFilter(request.extensions));
  deliver(ctx, answer, path);
}

void QtFileDialogs::saveFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) {
  QPointer<QObject> ctx(context);
  // The suggested name in the folder the dialog starts in.
  const QString start =
      request.folder.isEmpty() ? request.suggestedName : QDir(request.folder).filePath(request.suggestedName);
  const QString path =
      QFileDialog::getSaveFileName(parent_, request.title, start, fileDialogFilter(request.extensions));
  deliver(ctx, answer, path);
}

void QtFileDialogs::chooseFolder(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) {
  QPointer<QObject> ctx(context);
  const QString path = QFileDialog::getExistingDirectory(parent_, request.title, request.folder);
  deliver(ctx, answer, path);
}

}  // namespace corvane
