#pragma once
// Projects in files and in the cloud library, and the files of every export:
// the open and save dialogs, atomic writes, and the cloud calls that carry the
// sign-in service's token (read at every request, so a new sign-in applies at once).
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include "models/json.h"
#include "models/project_file.h"
#include "services/auth_service.h"
#include "services/file_dialogs.h"
#include "services/http_client.h"
#include "services/outcome.h"

namespace corvane {

inline const QString kNoFileSelectedText = QStringLiteral("No file selected");
// A project file is a few kilobytes of fixed records (the blank project is
// 3 KB); only its texts (the name, material keys) can grow it. Anything
// larger than this is not one.
inline constexpr qint64 kMaxProjectFileBytes = 1LL * 1024 * 1024;
// The cloud list: an id, a name and a date per project.
inline constexpr qint64 kMaxProjectListBytes = 16LL * 1024 * 1024;

// Time-outs and answer caps of the cloud calls; tests pass smaller ones.
struct ProjectLimits {
  int timeoutMs = kDefaultTimeoutMs;
  qint64 listBytes = kMaxProjectListBytes;
  qint64 projectBytes = kMaxProjectFileBytes + kSmallAnswerBytes;  // the project and its id and name
  qint64 smallAnswerBytes = kSmallAnswerBytes;                     // create, update, delete
};

// The bytes of the project file at `path`, read with a cap: at most
// `maxBytes` + 1 bytes are read, and a file that holds more is refused, so a
// device or a growing file is never read for ever. Only a regular file (or a
// link to one) is read. Every failure is a ProjectException naming the file.
QByteArray readProjectFileBytes(const QString& path, qint64 maxBytes = kMaxProjectFileBytes);
// The project in `bytes`, read from `path` (named in the errors): malformed
// UTF-8 is refused; the project's own errors pass through unchanged.
ProjectFile projectFromFileBytes(const QString& path, const QByteArray& bytes);
// How many project files were read on the application's UI thread instead
// of the pool, since the process began: work counted, not timed, so a test
// shows that the window never waits on a file whatever the machine's load.
int projectReadsOnUiThread();

struct CloudProjectSummary {
  int id = 0;
  QString name;
  QDateTime updatedAt;
  friend bool operator==(const CloudProjectSummary&, const CloudProjectSummary&) = default;
  // "id" an integer, "name" a string, "updated_at" an ISO 8601 date and time.
  static CloudProjectSummary fromJson(const Json& json);
};

struct ExportItem {
  QByteArray bytes;
  QString mime;
  QString name;  // suggested file name
};

// A project read from a file, with the path it came from.
struct OpenedProjectFile {
  ProjectFile file;
  QString path;
};

// Writes `bytes` to `path` through QSaveFile: the old file stays as it was
// unless the whole new content is in place. Throws ProjectException naming
// the file on failure. First it removes what an earlier save of the same
// path left when it was killed (removeSaveLeftovers).
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// True when `name` is a temporary file QSaveFile makes for a target named
// `targetName` ("design.motproj" gives "design.motproj.aBc9Xz").
bool isSaveLeftover(const QString& targetName, const QString& name);
// A save's temporary file untouched for this long belongs to no save still
// running.
inline constexpr int kSaveLeftoverAgeS = 60;
// Removes the regular files beside `path` that isSaveLeftover names and that
// are at least kSaveLeftoverAgeS old; nothing else. The count removed.
int removeSaveLeftovers(const QString& path);

class ProjectService : public QObject {
  Q_OBJECT
 public:
  // Not owned: the sign-in service and the dialogs outlive the service.
  ProjectService(AuthService& auth, std::shared_ptr<HttpClient> http, FileDialogs& dialogs, QObject* parent = nullptr,
                 ProjectLimits limits = {});

  // The chosen .motproj or .json file read as a project, off the UI thread;
  // a cancelled dialog fails with ProjectException "No file selected".
  void openFromFile(Done<ProjectFile> done);
  // The same, with the path the file was read from.
  void openFromFileWithPath(Done<OpenedProjectFile> done);
  // Offers "<safe name>.motproj"; gives the path written, nothing when cancelled.
  void saveToFile(const ProjectFile& file, Done<std::optional<QString>> done);
  // Writes `file` to `path` without asking (atomically); gives `path`.
  void saveToPath(const ProjectFile& file, const QString& path, Done<QString> done);
  // The export saves give the number of files written: 0 when every dialog
  // was closed without a choice, so a caller reports success only for files
  // that exist.
  void shareBytes(const QString& fileName, const QByteArray& bytes, const QString& mime, Done<int> done);
  // Several files: one folder dialog, then every item under its own name in
  // that folder (an existing file of that name is replaced). Nothing asked
  // for no items; 0 when the dialog is closed without a choice; a file that
  // cannot be written fails naming it, and the files before it stay.
  void shareMultiple(std::vector<ExportItem> items, Done<int> done);

  void listCloud(Done<std::vector<CloudProjectSummary>> done);
  void loadCloud(int id, Done<ProjectFile> done);
  // POST a project without cloud identifier (201), PUT one with it (200);
  // gives the identifier.
  void syncCloud(const ProjectFile& file, Done<int> done);
  void deleteCloud(int id, Done<void> done);

  // The "detail" string of a refused cloud request, else
  // refusedStatusText("Request failed", status).
  static QString detail(const HttpResponse& response);
  // Every character but ASCII letters, digits, "_", "-", "." and the space
  // becomes "_"; then white space is trimmed.
  static QString safeName(const QString& name);

 private:
  // A cloud call; `read` runs off the UI thread on the answer.
  template <typename T>
  void cloudRequest(const QByteArray& method, const QString& path, const QByteArray& body, qint64 maxBytes,
                    int successStatus, std::function<T(const HttpResponse&)> read, Done<T> done);
  void saveWithDialog(const FileDialogRequest& request, QByteArray bytes, Done<std::optional<QString>> done);

  AuthService& auth_;
  std::shared_ptr<HttpClient> http_;
  FileDialogs& dialogs_;
  ProjectLimits limits_;
};

}  // namespace corvane
