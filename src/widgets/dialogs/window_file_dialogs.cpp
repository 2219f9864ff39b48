#include "widgets/dialogs/window_file_dialogs.h"

#include <QApplication>

namespace corvane {

FileDialogAnswer WindowFileDialogs::returning(FileDialogAnswer answer) const {
  QPointer<QWidget> window(window_ ? window_->window() : nullptr);
  // The widget that had the focus when the dialog was asked for.
  QPointer<QWidget> focus(window ? window->focusWidget() : nullptr);
  return [window, focus, answer = std::move(answer)](std::optional<QString> path) {
    // Only when the window is the one to go back to: not while a dialog of
    // its own is still up over it (that dialog keeps the activation).
    if (window && window->isVisible() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
      window->raise();
      window->activateWindow();
      if (focus && focus->window() == window && focus->isVisible()) focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    answer(std::move(path));
  };
}

void WindowFileDialogs::openFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) {
  inner_.openFile(request, context, returning(std::move(answer)));
}

void WindowFileDialogs::saveFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) {
  inner_.saveFile(request, context, returning(std::move(answer)));
}

void WindowFileDialogs::chooseFolder(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) {
  inner_.chooseFolder(request, context, returning(std::move(answer)));
}

}  // namespace corvane
