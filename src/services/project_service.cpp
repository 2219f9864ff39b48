/*
 * Moves projects between memory, files and the cloud library, and writes exported files. Opening
 * runs from the dialog to a background job that reads the bytes under a cap and then parses them;
 * saves and exports all end in writeFileAtomically. Cloud calls share cloudRequest, which builds
 * the request from the sign-in service and takes a reader that checks the status before it looks
 * at the body. Helpers report trouble by throwing, and callers receive it as a failed Outcome.
 * Between calls the service keeps the folder memory and the set of create keys already sent.
 */
#include "services/project_service.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QThread>

#include "services/api_errors.h"
#include "services/preferences.h"

namespace corvane {

CloudProjectSummary CloudProjectSummary::fromJson(const Json& json) {
  json_read::object(json, "project summary");
  CloudProjectSummary s;
  if (!json.contains("id")) throw JsonTypeError("id", "an integer");
  s.id = json_read::asInt(json.at("id"), "id");
  if (!json.contains("name") || !json.at("name").is_string()) throw JsonTypeError("name", "a text");
  s.name = QString::fromStdString(json.at("name").get<std::string>());
  if (!json.contains("updated_at") || !json.at("updated_at").is_string()) throw JsonTypeError("updated_at", "a text");
  const QString stamp = QString::fromStdString(json.at("updated_at").get<std::string>());
  // fromString reports a malformed stamp by giving an invalid date rather than by throwing, so the
  // check after it is what turns a bad stamp into an error.
  s.updatedAt = QDateTime::fromString(stamp, Qt::ISODateWithMs);
  if (!s.updatedAt.isValid()) throw JsonTypeError("updated_at", "an ISO 8601 date and time");
  return s;
}

namespace {

const QString kSaveTempInfix = QStringLiteral(".corvane-save-");
const QString kSaveTempSuffix = QStringLiteral(".tmp");
// Shared by randomNamePart, which makes the names, and isSaveLeftover, which checks their exact
// length. After a change here, files left by saves that used the old length are no longer
// recognised.
constexpr qsizetype kSaveTempRandomChars = 12;

// Has to accept every character of kChars in randomNamePart; one added there but not here would
// make isSaveLeftover pass over files that killed saves left.
bool isNameChar(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

QString randomNamePart() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString out;
  out.reserve(kSaveTempRandomChars);
  // sizeof kChars counts the closing zero byte, so one is taken off: 62 characters, drawn by an
  // index from 0 to 61. Without that, a zero character could end up in a file name.
  for (qsizetype i = 0; i < kSaveTempRandomChars; ++i)
    out += QLatin1Char(kChars[QRandomGenerator::system()->bounded(static_cast<int>(sizeof kChars - 1))]);
  return out;
}

// The file a write lands in: a link's own target, like any editor that
// saves through a link.
QString finalPathOf(const QString& path) {
  // A rename replaces a link itself, not the file behind it, so the link is resolved before any
  // path is built from it.
  const QFileInfo info(path);
  return info.isSymLink() ? info.symLinkTarget() : path;
}

// Removes the temporary file unless it was renamed over its target.
struct TempFileGuard {
  // Empty means there is nothing to remove. That holds until a temporary file has been created,
  // and again once the rename has succeeded.
  QString path;
  ~TempFileGuard() {
    if (!path.isEmpty()) QFile::remove(path);
  }
};

// Callers pass the path they were given, not the resolved one, so for a link the message shows the
// name the user chose.
[[noreturn]] void throwWriteFailure(const QString& path, const QString& reason) {
  throw ProjectException(QStringLiteral("Could not write ") + QFileInfo(path).fileName() + QStringLiteral(": ") +
                         reason);
}

}  // namespace

// Creating and finding temporary files both go through this prefix, so the two cannot drift apart.
// The leading dot hides the file on Unix, which is why the clean-up has to list hidden files too.
QString saveTempPrefix(const QString& targetName) { return QLatin1Char('.') + targetName + kSaveTempInfix; }

bool isSaveLeftover(const QString& targetName, const QString& name) {
  const QString prefix = saveTempPrefix(targetName);
  // The exact length comes first: it keeps the prefix and the suffix from overlapping and keeps
  // the index below within the name. For "a.motproj" the prefix has 24 characters, so a match has
  // 24 + 12 + 4 = 40.
  if (name.size() != prefix.size() + kSaveTempRandomChars + kSaveTempSuffix.size() || !name.startsWith(prefix) ||
      !name.endsWith(kSaveTempSuffix))
    return false;
  for (qsizetype i = prefix.size(); i < prefix.size() + kSaveTempRandomChars; ++i)
    if (!isNameChar(name[i].unicode())) return false;
  return true;
}

int removeSaveLeftovers(const QString& path) {
  // Temporary files are made beside the file a link points to, so that folder is searched, not the
  // one holding the link.
  const QFileInfo target(finalPathOf(path));
  const QDir dir = target.absoluteDir();
  const QString name = target.fileName();
  // Only files that no save still running can be writing: untouched for a
  // while. A save that was killed never touches its file again.
  const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-kSaveLeftoverAgeS);
  int removed = 0;
  // The pattern merely narrows the listing, as its star matches a middle part of any length. The
  // decision about each file is left to isSaveLeftover.
  const QFileInfoList candidates = dir.entryInfoList({saveTempPrefix(name) + QLatin1Char('*') + kSaveTempSuffix},
                                                     QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  for (const QFileInfo& f : candidates) {
    // With the limit of 60 seconds, a file changed 59 seconds ago is kept and one changed 61
    // seconds ago is removed.
    if (!isSaveLeftover(name, f.fileName()) || f.lastModified().toUTC() > settled) continue;
    // A file that cannot be removed is left out of the count and raises no error, so a stubborn
    // leftover does not stop the save that called this.
    if (QFile::remove(f.absoluteFilePath())) ++removed;
  }
  return removed;
}

// The order of the steps matters: resolve the link, clear old leftovers, create a fresh file in
// the target's folder, write, flush, close, rename. Until the rename the target is untouched, and
// any throw before it lets the guard delete the temporary file. Being in the same folder also
// keeps both names on one file system, which a rename needs.
void writeFileAtomically(const QString& path, const QByteArray& bytes) {
  const QString target = finalPathOf(path);
  const QFileInfo targetInfo(target);
  if (targetInfo.isDir()) throwWriteFailure(path, QStringLiteral("it is a folder"));
  removeSaveLeftovers(target);

  // The new content goes to a file of a name only a save makes, created
  // fresh (never one that exists), so that neither a killed save nor its
  // clean-up can touch a file of the user's.
  const QDir dir = targetInfo.absoluteDir();
  QFile temp;
  TempFileGuard guard;
  // Another name is tried, up to eight in all, just when the failed one turns out to exist
  // already. Any other failure, such as a folder without write permission, would repeat with every
  // name and ends the loop. The guard gets the path only after a successful open, so it cannot
  // delete a file that was there before.
  for (int attempt = 0; attempt < 8 && guard.path.isEmpty(); ++attempt) {
    temp.setFileName(dir.filePath(saveTempPrefix(targetInfo.fileName()) + randomNamePart() + kSaveTempSuffix));
    // Unbuffered, so that a short write (a full disk, a size limit) shows
    // in write() itself.
    if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
      guard.path = temp.fileName();
    else if (temp.error() != QFileDevice::OpenError || !QFileInfo::exists(temp.fileName()))
      break;
  }
  if (guard.path.isEmpty()) throwWriteFailure(path, temp.errorString());

  // The replaced file keeps its permissions.
  if (targetInfo.exists()) temp.setPermissions(targetInfo.permissions());
  // An unbuffered write may store fewer bytes than asked without setting an error, so the count is
  // compared and such a case gets a text of its own.
  if (temp.write(bytes) != bytes.size()) {
    throwWriteFailure(path, temp.error() == QFileDevice::NoError
                                ? QStringLiteral("the file could not be written completely")
                                : temp.errorString());
  }
#ifndef _WIN32
  // On disk before the rename makes it the file: a crash after the rename
  // never leaves an empty project.
  if (::fsync(temp.handle()) != 0) throwWriteFailure(path, QString::fromLocal8Bit(std::strerror(errno)));
#endif
  // Closed before the rename, because Windows refuses to rename a file held open like this.
  temp.close();

  // The rename replaces the target in one step: the old file or the new
  // one, never a mixture.
  std::error_code error;
  // QFile::rename refuses when the target exists; the standard library's rename replaces it, which
  // saving over an older project depends on.
  std::filesystem::rename(QFile::encodeName(guard.path).toStdString(), QFile::encodeName(target).toStdString(), error);
  if (error) throwWriteFailure(path, QString::fromLocal8Bit(error.message().c_str()));
  // The temporary name is gone now and the content belongs to the target, so the guard is told to
  // leave it alone.
  guard.path.clear();
}

ProjectService::ProjectService(AuthService& auth, std::shared_ptr<HttpClient> http, FileDialogs& dialogs,
                               QObject* parent, ProjectLimits limits)
    : QObject(parent), auth_(auth), http_(std::move(http)), dialogs_(dialogs), limits_(limits) {}

QByteArray readProjectFileBytes(const QString& path, qint64 maxBytes) {
  const QFileInfo info(path);
  // Messages name the file as the user knows it, without its folder.
  const QString name = info.fileName();
  if (!info.exists())
    throw ProjectException(QStringLiteral("Could not read ") + name + QStringLiteral(": no such file"));
  // A directory, a device, a pipe or a socket (or a link to one) has no size
  // to trust, and a pipe would not even open without a writer.
  if (!info.isFile()) throw ProjectException(name + QStringLiteral(" is not a regular file"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw ProjectException(QStringLiteral("Could not read ") + name + QStringLiteral(": ") + file.errorString());
  }
  const QString tooLarge = name + QStringLiteral(" is too large for a project file (more than %1 MiB)")
                                      .arg(static_cast<double>(maxBytes) / (1024.0 * 1024.0));
  // An early refusal that saves reading a large file. The size can still change afterwards, so the
  // loop below keeps its own count.
  if (file.size() > maxBytes) throw ProjectException(tooLarge);
  QByteArray bytes;
  // One byte more than the limit may be read, which tells a file exactly at the limit from a
  // larger one. With 1048576 bytes allowed, 16 chunks of 65536 fill it and the next read asks for
  // 1 byte: nothing means the file fits, a byte makes 1048577 and it is refused.
  while (bytes.size() <= maxBytes) {
    const QByteArray chunk = file.read(std::min<qint64>(64 * 1024, maxBytes + 1 - bytes.size()));
    if (chunk.isEmpty()) break;
    bytes += chunk;
  }
  // read() gives an empty chunk both at the end of the file and on a failure; the error state
  // tells the two apart, so a partly read file is not taken for a whole one.
  if (file.error() != QFileDevice::NoError) {
    throw ProjectException(QStringLiteral("Could not read ") + name + QStringLiteral(": ") + file.errorString());
  }
  if (bytes.size() > maxBytes) throw ProjectException(tooLarge);
  return bytes;
}

namespace {
// Atomic because the parsing function that counts here also runs on pool threads, and the total
// may be asked for from any thread.
std::atomic<int> uiThreadProjectReads{0};
}  // namespace

int projectReadsOnUiThread() { return uiThreadProjectReads.load(); }

ProjectFile projectFromFileBytes(const QString& path, const QByteArray& bytes) {
  // Without an application object there is no UI thread to compare with, and nothing is counted.
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
    ++uiThreadProjectReads;
  }
  // Stateless makes a character cut off at the end of the bytes count as an error, instead of
  // being held back for a next piece that will not come.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() converts lazily, when its result becomes a QString, so this assignment is what makes
  // hasError() meaningful. The parser below still gets the raw bytes.
  const QString decoded = utf8.decode(bytes);
  const QString name = QFileInfo(path).fileName();
  if (utf8.hasError()) throw ProjectException(name + QStringLiteral(" is not UTF-8 text"));
  try {
    return ProjectFile::fromJsonString(bytes.toStdString());
  } catch (...) {
    // What is wrong inside the file, after the file it is wrong in.
    throw ProjectException(name + QStringLiteral(": ") + errorText(std::current_exception()));
  }
}

// Works on UTF-16 units, so a character outside the basic plane becomes two underscores. "Hub/A
// ø1" gives "Hub_A _1", and a blank name gives an empty text.
QString ProjectService::safeName(const QString& name) {
  QString out = name;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                      u == '-' || u == '.' || u == ' ';
    if (!keep) c = QLatin1Char('_');
  }
  return out.trimmed();
}

QString ProjectService::detail(const HttpResponse& response) {
  try {
    // Thrown just to reach the fallback: a cut-off answer is not parsed, and like an unreadable
    // one it is described by its status alone.
    if (response.truncated) throw std::runtime_error("no whole answer");
    const Json body = parseAnswer(response);
    if (body.is_object() && body.contains("detail") && body.at("detail").is_string()) {
      return clipServerText(QString::fromStdString(body.at("detail").get<std::string>()));
    }
  } catch (const std::exception&) {
  }
  return refusedStatusText(QStringLiteral("Request failed"), response.status);
}

// --- Files ------------------------------------------------------------------------------

void ProjectService::openFromFile(Done<ProjectFile> done) {
  openFromFileWithPath([done](Outcome<OpenedProjectFile> opened) {
    if (!opened.ok()) return done(Outcome<ProjectFile>::failure(opened.error()));
    done(Outcome<ProjectFile>::success(opened.value().file));
  });
}

QString ProjectService::startFolder() const {
  if (folderMemory_) {
    const std::optional<QString> kept = folderMemory_->getString(kLastFolderKey);
    if (kept && !kept->isEmpty() && QFileInfo(*kept).isDir()) return *kept;
  }
  return QDir::homePath();
}

void ProjectService::rememberFolder(const QString& chosen, bool isFolder) {
  if (!folderMemory_ || chosen.isEmpty()) return;
  // For "/home/u/hub.motproj" absolutePath() gives "/home/u". Applied to a chosen folder it would
  // give the parent, hence the separate case for folders.
  const QFileInfo info(chosen);
  // A preference that cannot be written only costs the next dialog its start.
  folderMemory_->setString(kLastFolderKey, isFolder ? info.absoluteFilePath() : info.absolutePath());
}

void ProjectService::openFromFileWithPath(Done<OpenedProjectFile> done) {
  dialogs_.openFile(
      {QString(), QString(), {QStringLiteral("motproj"), QStringLiteral("json")}, startFolder()}, this,
      [this, done](std::optional<QString> path) {
        if (!path || path->isEmpty()) {
          return done(Outcome<OpenedProjectFile>::failure(ProjectException(kNoFileSelectedText)));
        }
        const QString chosen = *path;
        // Remembered before the file is read, so the next dialog starts here even when this file
        // turns out not to be a project.
        rememberFolder(chosen, false);
        // The job takes its own copy of the path and uses no member of the service, since it runs
        // on another thread.
        runInBackground<OpenedProjectFile>(
            this,
            [chosen] {
              return OpenedProjectFile{projectFromFileBytes(chosen, readProjectFileBytes(chosen)), chosen};
            },
            done);
      });
}

void ProjectService::saveWithDialog(FileDialogRequest request, QByteArray bytes, Done<std::optional<QString>> done) {
  request.folder = startFolder();
  dialogs_.saveFile(request, this, [this, bytes = std::move(bytes), done](std::optional<QString> path) {
    done(outcomeOf([&]() -> std::optional<QString> {
      // A closed dialog is a success that holds nothing, not a failure; shareBytes relies on this
      // to report 0 files.
      if (!path || path->isEmpty()) return std::nullopt;
      rememberFolder(*path, false);
      writeFileAtomically(*path, bytes);
      return path;
    }));
  });
}

void ProjectService::saveToFile(const ProjectFile& file, Done<std::optional<QString>> done) {
  // Turned into bytes before the dialog opens, so the callback does not need the caller's project,
  // which may change or be gone by the time a path is chosen.
  const QByteArray bytes = QByteArray::fromStdString(file.toJsonString());
  const QString suggested = safeName(QString::fromStdString(file.name)) + QStringLiteral(".motproj");
  saveWithDialog({QStringLiteral("Save project"), suggested, {QStringLiteral("motproj")}}, bytes, std::move(done));
}

void ProjectService::saveToPath(const ProjectFile& file, const QString& path, Done<QString> done) {
  const QByteArray bytes = QByteArray::fromStdString(file.toJsonString());
  // Writing happens right here on the calling thread, and done is called before this method
  // returns.
  done(outcomeOf([&]() -> QString {
    writeFileAtomically(path, bytes);
    return path;
  }));
}

void ProjectService::shareBytes(const QString& fileName, const QByteArray& bytes, const QString& /*mime*/,
                                Done<int> done) {
  // The last dot decides: "curve.csv" offers "csv", "data.tar.gz" offers "gz", and a name without
  // a dot offers no extension.
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QStringList extensions = dot < 0 ? QStringList() : QStringList{fileName.mid(dot + 1)};
  saveWithDialog({QStringLiteral("Export"), fileName, extensions}, bytes, [done](Outcome<std::optional<QString>> r) {
    if (!r.ok()) return done(Outcome<int>::failure(r.error()));
    done(Outcome<int>::success(r.value() ? 1 : 0));
  });
}

void ProjectService::shareMultiple(std::vector<ExportItem> items, Done<int> done) {
  if (items.empty()) return done(Outcome<int>::success(0));
  const QString title = QStringLiteral("Export %1 files to a folder").arg(static_cast<qulonglong>(items.size()));
  dialogs_.chooseFolder({title, {}, {}, startFolder()}, this,
                        [this, items = std::move(items), done](std::optional<QString> folder) {
                          done(outcomeOf([&]() -> int {
                            if (!folder || folder->isEmpty()) return 0;
                            rememberFolder(*folder, true);
                            const QDir dir(*folder);
                            int written = 0;
                            // Items are written in order. Two with the same name both count,
                            // though the later one replaces the earlier on disk.
                            for (const ExportItem& item : items) {
                              writeFileAtomically(dir.filePath(item.name), item.bytes);
                              ++written;
                            }
                            return written;
                          }));
                        });
}

// --- Cloud ------------------------------------------------------------------------------

namespace {

// A success answer that is not JSON fails with a plain text, not the parser's.
Json cloudAnswer(const HttpResponse& response) {
  try {
    return parseAnswer(response);
  } catch (const JsonParseError& e) {
    throw ProjectException(malformedAnswerText(QStringLiteral("Request failed"), response.status, e));
  }
}

}  // namespace

template <typename T>
void ProjectService::cloudRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                                  qint64 maxBytes, int successStatus, std::function<T(const HttpResponse&)> read,
                                  Done<T> done, const HttpHeaders& extraHeaders) {
  // Read once, so that the sign-in headers are made for the same address the request goes to.
  const QString base = auth_.apiBase();
  HttpRequest req;
  req.method = method;
  req.url = base + path;
  req.headers = auth_.headersFor(base);
  req.headers += extraHeaders;
  req.body = body;
  req.what = QStringLiteral("the cloud request");
  req.timeoutMs = limits_.timeoutMs;
  req.maxBodyBytes = maxBytes;
  req.successStatus = successStatus;
  sendAndRead<T>(*http_, req, this, std::move(read), std::move(done));
}

void ProjectService::listCloud(Done<std::vector<CloudProjectSummary>> done) {
  cloudRequest<std::vector<CloudProjectSummary>>(
      "GET", QStringLiteral("/projects"), {}, limits_.listBytes, 200,
      [](const HttpResponse& response) {
        if (response.status != 200) throw ProjectException(detail(response));
        const Json list = cloudAnswer(response);
        if (!list.is_array()) throw JsonTypeError("projects", "a JSON list");
        std::vector<CloudProjectSummary> out;
        out.reserve(list.size());
        // One malformed entry throws and fails the whole list; no shortened list is passed on as
        // if it were complete.
        for (const Json& item : list) out.push_back(CloudProjectSummary::fromJson(item));
        return out;
      },
      std::move(done));
}

void ProjectService::loadCloud(int id, Done<ProjectFile> done) {
  cloudRequest<ProjectFile>(
      "GET", QStringLiteral("/projects/%1").arg(id), {}, limits_.projectBytes, 200,
      [](const HttpResponse& response) {
        if (response.status != 200) throw ProjectException(detail(response));
        const Json body = cloudAnswer(response);
        json_read::object(body, "project");
        if (!body.contains("data") || !body.at("data").is_object()) throw JsonTypeError("data", "a JSON object");
        const ProjectFile file = ProjectFile::fromJson(body.at("data"));
        if (!body.contains("name") || !body.at("name").is_string()) throw JsonTypeError("name", "a text");
        if (!body.contains("id")) throw JsonTypeError("id", "an integer");
        const int cloudId = json_read::asInt(body.at("id"), "id");
        // The name and identifier beside the data win over those inside it. syncCloud sends the
        // data without its identifier, so it has to be put back here, or the next save would
        // create a second project.
        return file.copyWith({.name = body.at("name").get<std::string>(), .cloudId = cloudId});
      },
      std::move(done));
}

void ProjectService::syncCloud(const ProjectFile& file, Done<int> done, const QString& createKey) {
  ProjectFile withoutId = file;
  withoutId.cloudId.reset();
  const Json body = {{"name", file.name}, {"data", withoutId.toJson()}};
  const QByteArray text = QByteArray::fromStdString(writeJson(body, JsonLayout::compact));
  // A project that has an identifier is updated in place, and createKey plays no part.
  if (file.cloudId) return putCloud(*file.cloudId, text, std::move(done));
  HttpHeaders headers;
  bool repeated = false;
  if (!createKey.isEmpty()) {
    headers.append({QByteArrayLiteral("Idempotency-Key"), createKey.toUtf8()});
    // Looked up before the insert, or a first attempt would count as a repeat. The key is recorded
    // before any answer arrives, because a lost answer is the very case to recognise; after a
    // plain failure it costs at most one extra PUT.
    repeated = sentCreateKeys_.contains(createKey);
    sentCreateKeys_.insert(createKey);
  }
  cloudRequest<int>(
      "POST", QStringLiteral("/projects"), text, limits_.smallAnswerBytes, 201,
      [](const HttpResponse& response) {
        if (response.status != 201) throw ProjectException(detail(response));
        const Json answer = cloudAnswer(response);
        json_read::object(answer, "created project");
        if (!answer.contains("id")) throw JsonTypeError("id", "an integer");
        return json_read::asInt(answer.at("id"), "id");
      },
      [this, repeated, text, done = std::move(done)](Outcome<int> id) {
        // A repeat may have been answered with the project the lost attempt
        // created, which holds that attempt's body: this one's goes after it.
        if (!repeated || !id.ok()) return done(std::move(id));
        // The outcome of this PUT is the one reported. If it fails, the caller gets no identifier
        // although the project exists, and can repeat with the same key.
        putCloud(id.value(), text, done);
      },
      headers);
}

// Gives back the identifier it was called with; the body of the answer is not read.
void ProjectService::putCloud(int id, const QByteArray& body, Done<int> done) {
  cloudRequest<int>(
      "PUT", QStringLiteral("/projects/%1").arg(id), body, limits_.smallAnswerBytes, 200,
      [id](const HttpResponse& response) {
        if (response.status != 200) throw ProjectException(detail(response));
        return id;
      },
      std::move(done));
}

void ProjectService::deleteCloud(int id, Done<void> done) {
  // The reader has to return some value, so a bool fills the place and the last callback drops it.
  cloudRequest<bool>(
      "DELETE", QStringLiteral("/projects/%1").arg(id), {}, limits_.smallAnswerBytes, 204,
      [](const HttpResponse& response) {
        if (response.status != 204) throw ProjectException(detail(response));
        return true;
      },
      [done](Outcome<bool> r) { done(r.ok() ? Outcome<void>::success() : Outcome<void>::failure(r.error())); });
}

}  // namespace corvane
