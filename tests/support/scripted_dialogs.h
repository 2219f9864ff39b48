#pragma once
// File dialogs answered from a script: each asks for the next scripted path
// (nothing: cancelled), after the event loop turns, and records what was
// asked. With `hold` set no dialog is ever answered; `whileOpen` runs while
// one is open.
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QTimer>

#include "services/file_dialogs.h"

namespace corvane::testing {

class ScriptedDialogs : public FileDialogs {
 public:
  struct Asked {
    bool save;
    FileDialogRequest request;
    bool folder = false;
  };
  std::deque<std::optional<QString>> answers;
  std::vector<Asked> asked;
  bool hold = false;
  // Runs inside each ask, as a modal dialog's own event loop does (a window
  // that takes the activation from the application's, for one).
  std::function<void()> whileOpen;

  void openFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) override {
    answerNext(false, request, context, std::move(answer));
  }
  void saveFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) override {
    answerNext(true, request, context, std::move(answer));
  }
  void chooseFolder(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) override {
    answerNext(false, request, context, std::move(answer), true);
  }

 private:
  void answerNext(bool save, const FileDialogRequest& request, QObject* context, FileDialogAnswer answer,
                  bool folder = false) {
    asked.push_back({save, request, folder});
    if (whileOpen) whileOpen();
    if (hold) return;
    std::optional<QString> path;
    if (!answers.empty()) {
      path = answers.front();
      answers.pop_front();
    }
    QTimer::singleShot(0, context, [answer, path] { answer(path); });
  }
};

}  // namespace corvane::testing
