#pragma once
// File dialogs that hand the window back when they close: whatever dialog
// answers (the platform's, or another stand-in), the window that asked is
// the active one again, with the focus where it was, so that its shortcuts
// act at once, without a click into the window first.
#include <QPointer>
#include <QWidget>

#include "services/file_dialogs.h"

namespace corvane {

class WindowFileDialogs : public FileDialogs {
 public:
  // Not owned: `inner` outlives it.
  explicit WindowFileDialogs(FileDialogs& inner, QWidget* window = nullptr) : inner_(inner), window_(window) {}
  void setWindow(QWidget* window) { window_ = window; }

  void openFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) override;
  void saveFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) override;
  void chooseFolder(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) override;

 private:
  // `answer` preceded by giving the window back its activation and focus.
  FileDialogAnswer returning(FileDialogAnswer answer) const;

  FileDialogs& inner_;
  QPointer<QWidget> window_;
};

}  // namespace corvane
