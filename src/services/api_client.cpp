#include "services/api_client.h"

#include <QNetworkReply>
#include <QUrl>

#include "services/api_errors.h"

namespace corvane {

namespace {

QString statusText(int status) { return QString::number(status); }

// The answer's JSON object; a type error names `what` otherwise.
Json answerObject(const HttpResponse& response, const char* what) {
  Json j = parseAnswer(response.text());
  json_read::object(j, what);
  return j;
}

}  // namespace

HttpHeaders apiHeaders(const std::optional<QString>& token) {
  HttpHeaders h{{"Content-Type", "application/json"}};
  if (token) h.append({"Authorization", "Bearer " + token->toUtf8()});
  return h;
}

QString simulationTaskPath(const QString& taskId, const char* what) {
  return QStringLiteral("/simulation/") + QString::fromLatin1(QUrl::toPercentEncoding(taskId)) +
         QLatin1Char('/') + QLatin1String(what);
}

QString jsonValueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(writeJson(value, JsonLayout::compact));
}

ApiClient::ApiClient(QString baseUrl, std::optional<QString> token, std::shared_ptr<HttpClient> http)
    : baseUrl_(std::move(baseUrl)), token_(std::move(token)), http_(http ? std::move(http) : std::make_shared<HttpClient>()) {}

void ApiClient::health(QObject* context, std::function<void(bool)> done) const {
  HttpRequest req;
  req.url = baseUrl_ + QStringLiteral("/health");
  req.timeoutMs = kHealthTimeoutMs;
  http_->send(req, context, [done](Outcome<HttpResponse> r) { done(r.ok() && r.value().status == 200); });
}

QPointer<QNetworkReply> ApiClient::submit(const Json& payload, QObject* context, Done<QString> done) const {
  HttpRequest req;
  req.method = "POST";
  req.url = baseUrl_ + QStringLiteral("/simulation/run");
  req.headers = headers();
  req.body = QByteArray::fromStdString(writeJson(payload, JsonLayout::compact));
  return http_->send(req, context, [done](Outcome<HttpResponse> r) {
    done(outcomeOf([&] {
      const HttpResponse& response = r.get();
      if (response.status != 202) {
        throw ApiException(QStringLiteral("Submit failed (") + statusText(response.status) + QStringLiteral("): ") +
                           response.text());
      }
      const Json body = answerObject(response, "submit answer");
      const Json& id = body.contains("task_id") ? body.at("task_id") : Json();
      if (!id.is_string()) throw JsonTypeError("task_id", "a text");
      const QString taskId = QString::fromStdString(id.get<std::string>());
      // An id that is empty or a dot segment would name another path even
      // when encoded: no task has such an id.
      if (taskId.isEmpty() || taskId == QLatin1String(".") || taskId == QLatin1String("..")) {
        throw JsonTypeError("task_id", "a task identifier");
      }
      return taskId;
    }));
  });
}

QPointer<QNetworkReply> ApiClient::status(const QString& taskId, QObject* context, Done<Json> done) const {
  HttpRequest req;
  req.url = baseUrl_ + simulationTaskPath(taskId, "status");
  return http_->send(req, context, [done](Outcome<HttpResponse> r) {
    done(outcomeOf([&] {
      const HttpResponse& response = r.get();
      if (response.status != 200) throw ApiException(QStringLiteral("Status failed (") + statusText(response.status) + ')');
      return answerObject(response, "status");
    }));
  });
}

QPointer<QNetworkReply> ApiClient::result(const QString& taskId, QObject* context, Done<ResultPtr> done) const {
  HttpRequest req;
  req.url = baseUrl_ + simulationTaskPath(taskId, "result");
  return http_->send(req, context, [done](Outcome<HttpResponse> r) {
    done(outcomeOf([&]() -> ResultPtr {
      const HttpResponse& response = r.get();
      if (response.status != 200) {
        throw ApiException(QStringLiteral("Result failed (") + statusText(response.status) + QStringLiteral("): ") +
                           response.text());
      }
      const Json body = answerObject(response, "result answer");
      if (!body.contains("result") || !body.at("result").is_object()) throw JsonTypeError("result", "a JSON object");
      return std::make_shared<const SimulationResult>(SimulationResult::fromJson(body.at("result")));
    }));
  });
}

std::unique_ptr<RunStream> ApiClient::runWithProgress(const Json& payload, std::function<void(ResultPtr)> onResult,
                                                      std::function<bool()> isCancelled) {
  return std::make_unique<RemoteRun>(*this, payload, std::move(onResult), std::move(isCancelled));
}

// --- RemoteRun -------------------------------------------------------------------------

RemoteRun::RemoteRun(ApiClient client, Json payload, std::function<void(ResultPtr)> onResult,
                     std::function<bool()> isCancelled)
    : client_(std::move(client)),
      payload_(std::move(payload)),
      onResult_(std::move(onResult)),
      isCancelled_(std::move(isCancelled)) {
  pause_.setSingleShot(true);
  pause_.setInterval(kStatusPollIntervalMs);
  pause_.setTimerType(Qt::PreciseTimer);
  connect(&pause_, &QTimer::timeout, this, &RemoteRun::poll);
}

RemoteRun::~RemoteRun() { end(std::nullopt, false); }

void RemoteRun::start() {
  if (started_ || ended_) return;
  started_ = true;
  // The cancellation query is not asked before the task is submitted.
  inFlight_ = client_.submit(payload_, this, [this](Outcome<QString> id) {
    inFlight_ = nullptr;
    if (ended_) return;
    if (!id.ok()) return fail(id.error());
    taskId_ = id.value();
    poll();
  });
}

void RemoteRun::poll() {
  if (ended_) return;
  if (isCancelled_ && isCancelled_()) return end(RunFailure::cancelled());
  inFlight_ = client_.status(taskId_, this, [this](Outcome<Json> st) {
    inFlight_ = nullptr;
    if (ended_) return;
    if (!st.ok()) return fail(st.error());
    try {
      onStatus(st.value());
    } catch (...) {
      fail(std::current_exception());
    }
  });
}

void RemoteRun::onStatus(const Json& status) {
  const Json& state = status.contains("state") ? status.at("state") : Json();
  if (!state.is_string()) throw JsonTypeError("state", "a text");
  const Json& progressValue = status.contains("progress") ? status.at("progress") : Json();
  if (!progressValue.is_number()) throw JsonTypeError("progress", "a number");
  Q_EMIT progress(progressValue.get<double>());
  // The listener may have left while it handled the progress.
  if (ended_) return;

  const std::string& s = state.get_ref<const std::string&>();
  if (s == "done") {
    inFlight_ = client_.result(taskId_, this, [this](Outcome<ResultPtr> r) {
      inFlight_ = nullptr;
      if (ended_) return;
      if (!r.ok()) return fail(r.error());
      if (onResult_) onResult_(r.value());
      end(std::nullopt);
    });
    return;
  }
  if (s == "error") {
    const bool hasMessage = status.contains("message") && !status.at("message").is_null();
    throw ApiException(hasMessage ? jsonValueText(status.at("message")) : QStringLiteral("Simulation failed"));
  }
  pause_.start();
}

void RemoteRun::checkCancelled() {
  if (!started_ || ended_) return;
  if (isCancelled_ && isCancelled_()) end(RunFailure::cancelled());
}

void RemoteRun::unsubscribe() { end(std::nullopt, false); }

void RemoteRun::fail(const std::exception_ptr& error) { end(RunFailure::error(errorText(error))); }

void RemoteRun::end(std::optional<RunFailure> failure, bool notify) {
  if (ended_) return;
  ended_ = true;
  pause_.stop();
  // Aborting completes the request at once; its handler sees ended_ and returns.
  if (inFlight_) inFlight_->abort();
  inFlight_ = nullptr;
  if (!notify) return;
  if (failure) {
    Q_EMIT failed(*failure);
  } else {
    Q_EMIT finished();
  }
}

}  // namespace corvane
