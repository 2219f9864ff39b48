#include "services/project_service.h"

#include <atomic>

#include <QCoreApplication>
#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>

#include "services/api_errors.h"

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
  s.updatedAt = QDateTime::fromString(stamp, Qt::ISODateWithMs);
  if (!s.updatedAt.isValid()) throw JsonTypeError("updated_at", "an ISO 8601 date and time");
  return s;
}

bool isSaveLeftover(const QString& targetName, const QString& name) {
  // QSaveFile writes beside the target to "<target>.XXXXXX", six letters or
  // digits in place of the X's, and renames that over the target at commit.
  const qsizetype n = targetName.size();
  if (name.size() != n + 7 || !name.startsWith(targetName) || name[n] != QLatin1Char('.')) return false;
  for (qsizetype i = n + 1; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

int removeSaveLeftovers(const QString& path) {
  const QFileInfo target(path);
  const QDir dir = target.absoluteDir();
  const QString name = target.fileName();
  // Only files that no save still running can be writing: untouched for a
  // while. A save that was killed never touches its file again.
  const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-kSaveLeftoverAgeS);
  int removed = 0;
  const QFileInfoList candidates =
      dir.entryInfoList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  for (const QFileInfo& f : candidates) {
    if (!isSaveLeftover(name, f.fileName()) || f.lastModified().toUTC() > settled) continue;
    if (QFile::remove(f.absoluteFilePath())) ++removed;
  }
  return removed;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
  removeSaveLeftovers(path);
  QSaveFile file(path);
  // Unbuffered, so that a short write (a full disk, a size limit) shows in
  // write() itself: a buffered QSaveFile can commit a truncated file when
  // only its final flush falls short.
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size();
  if (!written || !file.commit()) {
    const QString reason = file.error() == QFileDevice::NoError
                               ? QStringLiteral("the file could not be written completely")
                               : file.errorString();
    throw ProjectException(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + reason);
  }
}

ProjectService::ProjectService(AuthService& auth, std::shared_ptr<HttpClient> http, FileDialogs& dialogs,
                               QObject* parent, ProjectLimits limits)
    : QObject(parent), auth_(auth), http_(std::move(http)), dialogs_(dialogs), limits_(limits) {}

QByteArray readProjectFileBytes(const QString& path, qint64 maxBytes) {
  const QFileInfo info(path);
  if (!info.exists())
    throw ProjectException(QStringLiteral("Could not read ") + path + QStringLiteral(": no such file"));
  // A directory, a device, a pipe or a socket (or a link to one) has no size
  // to trust, and a pipe would not even open without a writer.
  if (!info.isFile()) throw ProjectException(path + QStringLiteral(" is not a regular file"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw ProjectException(QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString());
  }
  const QString tooLarge = path + QStringLiteral(" is too large for a project file (more than %1 MiB)")
                                      .arg(static_cast<double>(maxBytes) / (1024.0 * 1024.0));
  if (file.size() > maxBytes) throw ProjectException(tooLarge);
  QByteArray bytes;
  while (bytes.size() <= maxBytes) {
    const QByteArray chunk = file.read(std::min<qint64>(64 * 1024, maxBytes + 1 - bytes.size()));
    if (chunk.isEmpty()) break;
    bytes += chunk;
  }
  if (file.error() != QFileDevice::NoError) {
    throw ProjectException(QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString());
  }
  if (bytes.size() > maxBytes) throw ProjectException(tooLarge);
  return bytes;
}

namespace {
std::atomic<int> uiThreadProjectReads{0};
}  // namespace

int projectReadsOnUiThread() { return uiThreadProjectReads.load(); }

ProjectFile projectFromFileBytes(const QString& path, const QByteArray& bytes) {
  if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
    ++uiThreadProjectReads;
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(bytes);
  if (utf8.hasError()) throw ProjectException(path + QStringLiteral(" is not UTF-8 text"));
  return ProjectFile::fromJsonString(bytes.toStdString());
}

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

void ProjectService::openFromFileWithPath(Done<OpenedProjectFile> done) {
  dialogs_.openFile(
      {QString(), QString(), {QStringLiteral("motproj"), QStringLiteral("json")}}, this,
      [this, done](std::optional<QString> path) {
        if (!path || path->isEmpty()) {
          return done(Outcome<OpenedProjectFile>::failure(ProjectException(kNoFileSelectedText)));
        }
        const QString chosen = *path;
        runInBackground<OpenedProjectFile>(
            this,
            [chosen] {
              return OpenedProjectFile{projectFromFileBytes(chosen, readProjectFileBytes(chosen)), chosen};
            },
            done);
      });
}

void ProjectService::saveWithDialog(const FileDialogRequest& request, QByteArray bytes,
                                    Done<std::optional<QString>> done) {
  dialogs_.saveFile(request, this, [bytes = std::move(bytes), done](std::optional<QString> path) {
    done(outcomeOf([&]() -> std::optional<QString> {
      if (!path || path->isEmpty()) return std::nullopt;
      writeFileAtomically(*path, bytes);
      return path;
    }));
  });
}

void ProjectService::saveToFile(const ProjectFile& file, Done<std::optional<QString>> done) {
  const QByteArray bytes = QByteArray::fromStdString(file.toJsonString());
  const QString suggested = safeName(QString::fromStdString(file.name)) + QStringLiteral(".motproj");
  saveWithDialog({QStringLiteral("Save project"), suggested, {QStringLiteral("motproj")}}, bytes, std::move(done));
}

void ProjectService::saveToPath(const ProjectFile& file, const QString& path, Done<QString> done) {
  const QByteArray bytes = QByteArray::fromStdString(file.toJsonString());
  done(outcomeOf([&]() -> QString {
    writeFileAtomically(path, bytes);
    return path;
  }));
}

void ProjectService::shareBytes(const QString& fileName, const QByteArray& bytes, const QString& /*mime*/,
                                Done<int> done) {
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
  dialogs_.chooseFolder({title, {}, {}}, this, [items = std::move(items), done](std::optional<QString> folder) {
    done(outcomeOf([&]() -> int {
      if (!folder || folder->isEmpty()) return 0;
      const QDir dir(*folder);
      int written = 0;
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
                                  Done<T> done) {
  const QString base = auth_.apiBase();
  HttpRequest req;
  req.method = method;
  req.url = base + path;
  req.headers = auth_.headersFor(base);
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
        return file.copyWith({.name = body.at("name").get<std::string>(), .cloudId = cloudId});
      },
      std::move(done));
}

void ProjectService::syncCloud(const ProjectFile& file, Done<int> done) {
  ProjectFile withoutId = file;
  withoutId.cloudId.reset();
  const Json body = {{"name", file.name}, {"data", withoutId.toJson()}};
  const QByteArray text = QByteArray::fromStdString(writeJson(body, JsonLayout::compact));
  const std::optional<int> cloudId = file.cloudId;
  if (!cloudId) {
    cloudRequest<int>(
        "POST", QStringLiteral("/projects"), text, limits_.smallAnswerBytes, 201,
        [](const HttpResponse& response) {
          if (response.status != 201) throw ProjectException(detail(response));
          const Json answer = cloudAnswer(response);
          json_read::object(answer, "created project");
          if (!answer.contains("id")) throw JsonTypeError("id", "an integer");
          return json_read::asInt(answer.at("id"), "id");
        },
        std::move(done));
    return;
  }
  const int id = *cloudId;
  cloudRequest<int>(
      "PUT", QStringLiteral("/projects/%1").arg(id), text, limits_.smallAnswerBytes, 200,
      [id](const HttpResponse& response) {
        if (response.status != 200) throw ProjectException(detail(response));
        return id;
      },
      std::move(done));
}

void ProjectService::deleteCloud(int id, Done<void> done) {
  cloudRequest<bool>(
      "DELETE", QStringLiteral("/projects/%1").arg(id), {}, limits_.smallAnswerBytes, 204,
      [](const HttpResponse& response) {
        if (response.status != 204) throw ProjectException(detail(response));
        return true;
      },
      [done](Outcome<bool> r) { done(r.ok() ? Outcome<void>::success() : Outcome<void>::failure(r.error())); });
}

}  // namespace corvane
