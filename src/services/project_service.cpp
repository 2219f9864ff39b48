#include "services/project_service.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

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

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // Unbuffered, so that a short write (a full disk, a size limit) shows in
  // write() itself: a buffered QSaveFile can commit a truncated file when
  // only its final flush falls short.
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size();
  if (!written || !file.commit()) {
    const QString reason = file.error() == QFileDevice::NoError ? QStringLiteral("the file could not be written completely")
                                                                : file.errorString();
    throw ProjectException(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + reason);
  }
}

ProjectService::ProjectService(AuthService& auth, std::shared_ptr<HttpClient> http, FileDialogs& dialogs,
                               QObject* parent)
    : QObject(parent), auth_(auth), http_(std::move(http)), dialogs_(dialogs) {}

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
    const Json body = parseAnswer(response.text());
    if (body.is_object() && body.contains("detail") && body.at("detail").is_string()) {
      return QString::fromStdString(body.at("detail").get<std::string>());
    }
  } catch (const std::exception&) {
  }
  return QStringLiteral("Request failed (%1)").arg(response.status);
}

// --- Files ------------------------------------------------------------------------------

void ProjectService::openFromFile(Done<ProjectFile> done) {
  dialogs_.openFile({QString(), QString(), {QStringLiteral("motproj"), QStringLiteral("json")}}, this,
                    [done](std::optional<QString> path) {
                      done(outcomeOf([&] {
                        if (!path || path->isEmpty()) throw ProjectException(kNoFileSelectedText);
                        QFile file(*path);
                        if (!file.open(QIODevice::ReadOnly)) {
                          throw ProjectException(QStringLiteral("Could not read ") + *path + QStringLiteral(": ") +
                                                 file.errorString());
                        }
                        if (file.size() > kMaxProjectFileBytes) {
                          throw ProjectException(*path + QStringLiteral(" is too large for a project file"));
                        }
                        const QByteArray bytes = file.readAll();
                        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                        const QString decoded = utf8.decode(bytes);
                        if (utf8.hasError()) throw ProjectException(*path + QStringLiteral(" is not UTF-8 text"));
                        return ProjectFile::fromJsonString(bytes.toStdString());
                      }));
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
  shareNext(std::make_shared<std::vector<ExportItem>>(std::move(items)), 0, 0, std::move(done));
}

void ProjectService::shareNext(std::shared_ptr<std::vector<ExportItem>> items, std::size_t index, int written,
                               Done<int> done) {
  if (index >= items->size()) return done(Outcome<int>::success(written));
  const ExportItem& item = (*items)[index];
  saveWithDialog({QStringLiteral("Export ") + item.name, item.name, {}}, item.bytes,
                 [this, items, index, written, done](Outcome<std::optional<QString>> r) {
                   if (!r.ok()) return done(Outcome<int>::failure(r.error()));
                   shareNext(items, index + 1, written + (r.value() ? 1 : 0), done);
                 });
}

// --- Cloud ------------------------------------------------------------------------------

void ProjectService::cloudRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                                  Done<HttpResponse> done) {
  const QString base = auth_.apiBase();
  HttpRequest req;
  req.method = method;
  req.url = base + path;
  req.headers = auth_.headersFor(base);
  req.body = body;
  http_->send(req, this, std::move(done));
}

void ProjectService::listCloud(Done<std::vector<CloudProjectSummary>> done) {
  cloudRequest("GET", QStringLiteral("/projects"), {}, [done](Outcome<HttpResponse> r) {
    done(outcomeOf([&] {
      const HttpResponse& response = r.get();
      if (response.status != 200) throw ProjectException(detail(response));
      const Json list = parseAnswer(response.text());
      if (!list.is_array()) throw JsonTypeError("projects", "a JSON list");
      std::vector<CloudProjectSummary> out;
      out.reserve(list.size());
      for (const Json& item : list) out.push_back(CloudProjectSummary::fromJson(item));
      return out;
    }));
  });
}

void ProjectService::loadCloud(int id, Done<ProjectFile> done) {
  cloudRequest("GET", QStringLiteral("/projects/%1").arg(id), {}, [done](Outcome<HttpResponse> r) {
    done(outcomeOf([&] {
      const HttpResponse& response = r.get();
      if (response.status != 200) throw ProjectException(detail(response));
      const Json body = parseAnswer(response.text());
      json_read::object(body, "project");
      if (!body.contains("data") || !body.at("data").is_object()) throw JsonTypeError("data", "a JSON object");
      const ProjectFile file = ProjectFile::fromJson(body.at("data"));
      if (!body.contains("name") || !body.at("name").is_string()) throw JsonTypeError("name", "a text");
      if (!body.contains("id")) throw JsonTypeError("id", "an integer");
      const int cloudId = json_read::asInt(body.at("id"), "id");
      return file.copyWith({.name = body.at("name").get<std::string>(), .cloudId = cloudId});
    }));
  });
}

void ProjectService::syncCloud(const ProjectFile& file, Done<int> done) {
  ProjectFile withoutId = file;
  withoutId.cloudId.reset();
  const Json body = {{"name", file.name}, {"data", withoutId.toJson()}};
  const QByteArray text = QByteArray::fromStdString(writeJson(body, JsonLayout::compact));
  const std::optional<int> cloudId = file.cloudId;
  if (!cloudId) {
    cloudRequest("POST", QStringLiteral("/projects"), text, [done](Outcome<HttpResponse> r) {
      done(outcomeOf([&] {
        const HttpResponse& response = r.get();
        if (response.status != 201) throw ProjectException(detail(response));
        const Json answer = parseAnswer(response.text());
        json_read::object(answer, "created project");
        if (!answer.contains("id")) throw JsonTypeError("id", "an integer");
        return json_read::asInt(answer.at("id"), "id");
      }));
    });
    return;
  }
  cloudRequest("PUT", QStringLiteral("/projects/%1").arg(*cloudId), text, [done, cloudId](Outcome<HttpResponse> r) {
    done(outcomeOf([&] {
      const HttpResponse& response = r.get();
      if (response.status != 200) throw ProjectException(detail(response));
      return *cloudId;
    }));
  });
}

void ProjectService::deleteCloud(int id, Done<void> done) {
  cloudRequest("DELETE", QStringLiteral("/projects/%1").arg(id), {}, [done](Outcome<HttpResponse> r) {
    done(outcomeOf([&] {
      const HttpResponse& response = r.get();
      if (response.status != 204) throw ProjectException(detail(response));
    }));
  });
}

}  // namespace corvane
