#pragma once
// A credential store that keeps its secrets in memory for the life of the
// process: what the application uses when no platform store is given (tests,
// or a machine without one). Nothing it holds survives a restart.
#include <map>

#include <QTimer>

#include "services/credential_store.h"
#include "services/file_dialogs.h"

namespace corvane {

class SessionCredentialStore : public CredentialStore {
 public:
  void read(const QString& key, QObject* context, Done<std::optional<QString>> done) override {
    QTimer::singleShot(0, context, [this, key, done] {
      auto it = entries_.find(key);
      done(Outcome<std::optional<QString>>::success(it == entries_.end() ? std::nullopt
                                                                         : std::optional<QString>(it->second)));
    });
  }
  void write(const QString& key, const QString& value, QObject* context, Done<void> done) override {
    QTimer::singleShot(0, context, [this, key, value, done] {
      entries_[key] = value;
      done(Outcome<void>::success());
    });
  }
  void remove(const QString& key, QObject* context, Done<void> done) override {
    QTimer::singleShot(0, context, [this, key, done] {
      entries_.erase(key);
      done(Outcome<void>::success());
    });
  }

 private:
  std::map<QString, QString> entries_;
};

// Dialogs that are never answered with a file: every request reads as
// cancelled. For a state scope without a window.
class NoFileDialogs : public FileDialogs {
 public:
  void openFile(const FileDialogRequest&, QObject* context, FileDialogAnswer answer) override {
    QTimer::singleShot(0, context, [answer] { answer(std::nullopt); });
  }
  void saveFile(const FileDialogRequest&, QObject* context, FileDialogAnswer answer) override {
    QTimer::singleShot(0, context, [answer] { answer(std::nullopt); });
  }
  void chooseFolder(const FileDialogRequest&, QObject* context, FileDialogAnswer answer) override {
    QTimer::singleShot(0, context, [answer] { answer(std::nullopt); });
  }
};

}  // namespace corvane
