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
#include <QSet>
#include <QString>

#include "models/json.h"
#include "models/project_file.h"
#include "services/auth_service.h"
#include "services/file_dialogs.h"
#include "services/http_client.h"
#include "services/outcome.h"

namespace corvane {

class Preferences;

inline const QString kNoFileSelectedText = QStringLiteral("No file selected");
// The preference that holds the folder the file dialogs start in.
inline const QString kLastFolderKey = QStringLiteral("last_folder");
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
// link to one) is read. Every failure is a ProjectException naming the file
// (its name, without the folder).
QByteArray readProjectFileBytes(const QString& path, qint64 maxBytes = kMaxProjectFileBytes);
// The project in `bytes`, read from `path`: malformed UTF-8 is refused, and
// every error names the file by its name without the folder
// ("hub.motproj: Not valid JSON (at byte 1201)").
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

// Writes `bytes` to `path` atomically: into a new temporary file beside it
// (saveTempPrefix, a random part, ".tmp"), flushed to disk and renamed over
// the target, so that the old file stays as it was unless the whole new
// content is in place. A link is written through to its target. Throws
// ProjectException naming the file on failure, and leaves no temporary file
// then. First it removes what an earlier save of the same path left when it
// was killed (removeSaveLeftovers).
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// The start of the name of a save's temporary file for a target named
// `targetName`: ".design.motproj.corvane-save-" (then 12 random letters or
// digits and ".tmp").
QString saveTempPrefix(const QString& targetName);
// True when `name` is a temporary file a save makes for a target named
// `targetName`; no other name is ever one (the user's "design.motproj.backup"
// or "design.motproj.150524" are not).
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

  // Every dialog starts in the folder of the last file or folder chosen in
  // any of them, kept in `prefs` under kLastFolderKey (a folder that no
  // longer exists is passed over), else in the home folder. Not owned; null:
  // nothing kept, every dialog starts in the home folder.
  void setFolderMemory(Preferences* prefs) { folderMemory_ = prefs; }
  // The folder the next dialog starts in.
  QString startFolder() const;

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
  // gives the identifier. A POST carries `createKey` (when not empty) as its
  // Idempotency-Key header: the caller keeps one key per project until the
  // identifier arrives, so that a save whose answer was lost after the server
  // created the project, repeated, gets that project back from a server that
  // honours the key instead of a second one. A POST repeated with a key sent
  // before is followed by a PUT of the body to the identifier it gives, so
  // that the project holds what the repeat sent.
  void syncCloud(const ProjectFile& file, Done<int> done, const QString& createKey = {});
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
                    int successStatus, std::function<T(const HttpResponse&)> read, Done<T> done,
                    const HttpHeaders& extraHeaders = {});
  void putCloud(int id, const QByteArray& body, Done<int> done);
  void saveWithDialog(FileDialogRequest request, QByteArray bytes, Done<std::optional<QString>> done);
  // Keeps the folder of a chosen file (or the chosen folder itself).
  void rememberFolder(const QString& chosen, bool isFolder);

  AuthService& auth_;
  std::shared_ptr<HttpClient> http_;
  FileDialogs& dialogs_;
  ProjectLimits limits_;
  Preferences* folderMemory_ = nullptr;
  QSet<QString> sentCreateKeys_;  // the Idempotency-Keys of the POSTs sent
};

}  // namespace corvane
