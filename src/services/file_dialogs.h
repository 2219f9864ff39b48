#pragma once
// The platform's open and save dialogs as the project service needs them.
// The application's implementation shows QFileDialog (widgets/qt_file_dialogs);
// tests answer with paths of their own.
#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

namespace corvane {

struct FileDialogRequest {
  QString title;           // empty: the platform's own
  QString suggestedName;   // save dialogs only
  QStringList extensions;  // without the dot; empty: any file type
  QString folder;          // where the dialog starts; empty: the platform's choice
};

// The chosen path, or nothing when the user cancelled.
using FileDialogAnswer = std::function<void(std::optional<QString>)>;

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // One existing file. `answer` runs once, at once or later from the event
  // loop, unless `context` is destroyed first.
  virtual void openFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) = 0;
  virtual void saveFile(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) = 0;
  // One existing folder (only the request's title is used).
  virtual void chooseFolder(const FileDialogRequest& request, QObject* context, FileDialogAnswer answer) = 0;
};

// The name filter for the extensions: "motproj (*.motproj)", "motproj, json
// (*.motproj *.json)"; "All files (*)" without extensions.
inline QString fileDialogFilter(const QStringList& extensions) {
  if (extensions.isEmpty()) return QStringLiteral("All files (*)");
  QStringList patterns;
  for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
  return extensions.join(QStringLiteral(", ")) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

}  // namespace corvane
