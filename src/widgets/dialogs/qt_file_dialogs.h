/*
 * Declares the QFileDialog version of the FileDialogs interface, whose three requests share one
 * replaceable parent window.
 */
#pragma once
// The application's open and save dialogs: QFileDialog, modal over `parent`.
#include <QPointer>
#include <QWidget>

#include "services/file_dialogs.h"

namespace corvane {

class QtFileDialogs : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  void openFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) override;
  void saveFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) override;
  void chooseFolder(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) override;

 private:
  // Not owned. It turns null when the window is destroyed, and later dialogs then open without a
  // parent.
  QPointer<QWidget> parent_;
};

}  // namespace corvane
