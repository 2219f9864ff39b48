/*
 * Talks to the simulation server over HTTP and carries one remote run from submit to result.
 * ApiClient builds a request from the base address with a time-out and a body cap, then checks the
 * answer's status and shape before a value goes to the completion function. RemoteRun chains these
 * calls: start() submits, poll() asks for the status, and onStatus() pauses until the next poll,
 * fetches the result or throws. The handlers of its requests check ended_, which end() sets before
 * aborting, so an answer that comes after the end changes nothing.
 */
#include "services/api_client.h"

#include <algorithm>
#include <cmath>

#include <QNetworkReply>
#include <QUrl>

#include "logic/request_payload.h"
#include "models/result_json_reader.h"
#include "services/api_errors.h"
#include "services/background.h"

namespace corvane {

namespace {

// The answer's JSON object; a type error names `what` otherwise. An answer
// that is not JSON fails with `failed` and the status code, never with the
// parser's own words.
Json answerObject(const HttpResponse& response, const char* what, const char* failed) {
  Json j;
  try {
    j = parseAnswer(response);
  } catch (const JsonParseError& e) {
    throw ApiException(malformedAnswerText(QLatin1String(failed), response.status, e));
  }
  json_read::object(j, what);
  return j;
}

// Refuses a task id that would not name a task before anything is sent.
bool refuseTaskId(const QString& taskId, QObject* context, const std::function<void(std::exception_ptr)>& fail) {
  if (isTaskId(taskId)) return false;
  // The zero-delay timer reports the failure from the event loop, after status() or result() has
  // returned, so the caller gets it in the same order as the answer of a real request.
  QTimer::singleShot(0, context,
                     [fail] { fail(std::make_exception_ptr(JsonTypeError("task_id", "a task identifier"))); });
  return true;
}

}  // namespace

HttpHeaders apiHeaders(const std::optional<QString>& token) {
  HttpHeaders h{{"Content-Type", "application/json"}};
  if (token) h.append({"Authorization", "Bearer " + token->toUtf8()});
  return h;
}

// Reads the token once from left to right and stops at the first misfit. In "ab=c" the "=" sets
// `padding`, and the "c" after it is then refused although it is a token character.
std::optional<QString> bearerTokenFault(const QString& token) {
  if (token.isEmpty()) return QStringLiteral("it is empty");
  auto tokenChar = [](char16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '+' || c == '/';
  };
  bool padding = false;  // the "=" run has begun: only "=" may follow
  for (const QChar qc : token) {
    const char16_t c = qc.unicode();
    if (c == '=') {
      padding = true;
      continue;
    }
    if (tokenChar(c)) {
      if (padding) return QStringLiteral("it goes on after its closing \"=\"");
      continue;
    }
    if (c == '\r' || c == '\n') return QStringLiteral("it holds a line break");
    if (c == ' ') return QStringLiteral("it holds a space");
    // QChar is a UTF-16 unit, so a character beyond U+FFFF is reported by its first surrogate. For
    // U+00E9 the hex text "e9" is upper-cased and filled with zeros to "00E9".
    return QStringLiteral("it holds the character U+%1")
        .arg(QString::number(static_cast<unsigned>(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
  }
  // The loop has let through only token characters followed by "=" signs, so a token that starts
  // with "=" holds nothing else.
  if (token.front() == QLatin1Char('=')) return QStringLiteral("it is only \"=\"");
  return std::nullopt;
}

bool isTaskId(const QString& taskId) {
  return !taskId.isEmpty() && taskId != QLatin1String(".") && taskId != QLatin1String("..");
}

// Percent-encoding turns "a/b" into "a%2Fb", which stays one path segment. It leaves dots as they
// are, so "." and ".." have to be refused by isTaskId() beforehand.
QString simulationTaskPath(const QString& taskId, const char* what) {
  return QStringLiteral("/simulation/") + QString::fromLatin1(QUrl::toPercentEncoding(taskId)) + QLatin1Char('/') +
         QLatin1String(what);
}

QString jsonValueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(writeJson(value, JsonLayout::compact));
}

ApiClient::ApiClient(QString baseUrl, std::optional<QString> token, std::shared_ptr<HttpClient> http, ApiLimits limits)
    : baseUrl_(std::move(baseUrl)),
      token_(std::move(token)),
      http_(http ? std::move(http) : std::make_shared<HttpClient>()),
      limits_(limits) {}

void ApiClient::health(QObject* context, std::function<void(bool)> done) const {
  HttpRequest req;
  req.url = baseUrl_ + QStringLiteral("/health");
  req.what = QStringLiteral("the health check");
  req.timeoutMs = limits_.healthTimeoutMs;
  req.maxBodyBytes = limits_.smallAnswerBytes;
  http_->send(req, context, [done](Outcome<HttpResponse> r) { done(r.ok() && r.value().status == 200); });
}

QPointer<QNetworkReply> ApiClient::submit(const Json& payload, QObject* context, Done<QString> done) const {
  HttpRequest req;
  req.method = "POST";
  req.url = baseUrl_ + QStringLiteral("/simulation/run");
  req.headers = headers();
  req.body = QByteArray::fromStdString(writeJson(payload, JsonLayout::compact));
  req.what = QStringLiteral("the submit request");
  req.timeoutMs = limits_.submitTimeoutMs;
  req.maxBodyBytes = limits_.smallAnswerBytes;
  req.successStatus = 202;
  return sendAndRead<QString>(
      *http_, req, context,
      [](const HttpResponse& response) {
        if (response.status != 202) {
          throw ApiException(withDetail(QStringLiteral("Submit failed"), response));
        }
        const Json body = answerObject(response, "submit answer", "Submit failed");
        // A missing "task_id" becomes a null value here and fails the type check below just as a
        // wrong type does.
        const Json& id = body.contains("task_id") ? body.at("task_id") : Json();
        if (!id.is_string()) throw JsonTypeError("task_id", "a text");
        const QString taskId = QString::fromStdString(id.get<std::string>());
        // Checked on arrival, so a run fails at the submit and not at its first status request.
        if (!isTaskId(taskId)) throw JsonTypeError("task_id", "a task identifier");
        return taskId;
      },
      done);
}

QPointer<QNetworkReply> ApiClient::status(const QString& taskId, QObject* context, Done<Json> done) const {
  // The failure is already queued when this returns; the null pointer means there is no exchange
  // to abort.
  if (refuseTaskId(taskId, context, [done](std::exception_ptr e) { done(Outcome<Json>::failure(e)); })) return nullptr;
  HttpRequest req;
  req.url = baseUrl_ + simulationTaskPath(taskId, "status");
  req.what = QStringLiteral("the status request");
  req.timeoutMs = limits_.statusTimeoutMs;
  req.maxBodyBytes = limits_.smallAnswerBytes;
  return sendAndRead<Json>(
      *http_, req, context,
      [](const HttpResponse& response) {
        if (response.status != 200)
          throw ApiException(refusedStatusText(QStringLiteral("Status failed"), response.status));
        return answerObject(response, "status", "Status failed");
      },
      done);
}

// Works in two halves: the exchange fills `stream` while a background task parses from it. Each
// half stores its outcome in the shared Join and calls settle(), which works out from what has
// arrived so far what can be reported.
QPointer<QNetworkReply> ApiClient::result(const QString& taskId, QObject* context, Done<ResultPtr> done,
                                          RunInputPtr solvedWith) const {
  if (refuseTaskId(taskId, context, [done](std::exception_ptr e) { done(Outcome<ResultPtr>::failure(e)); })) {
    return nullptr;
  }
  HttpRequest req;
  req.url = baseUrl_ + simulationTaskPath(taskId, "result");
  req.what = QStringLiteral("the result request");
  req.timeoutMs = limits_.resultTimeoutMs;
  // The time allowed grows with the answer: 200 MiB received adds 200 s to the base time-out.
  req.extraMsPerMiB = 1000;
  req.maxBodyBytes = limits_.resultAnswerBytes;
  // The result is read as it arrives, straight into its record, on a pool
  // thread: a large answer never lies in memory whole, nor as a JSON tree.
  auto stream = BodyStream::create();
  req.bodyStream = stream;

  // The exchange and the reader each end on their own; the caller hears
  // once, from whichever outcome decides.
  struct Join {
    std::optional<Outcome<HttpResponse>> http;
    std::optional<Outcome<ResultPtr>> read;
    QPointer<QNetworkReply> reply;
    bool told = false;
  };
  // Shared because both callbacks run after result() has returned; the record lives until the last
  // of them is gone.
  auto join = std::make_shared<Join>();
  auto settle = [join, done] {
    if (join->told) return;
    auto tell = [&](Outcome<ResultPtr> o) {
      join->told = true;
      done(std::move(o));
    };
    // A text that is not JSON needs no more of it: end the exchange at once.
    auto malformed = [](const Outcome<ResultPtr>& read) -> std::optional<Outcome<ResultPtr>> {
      // Picks out only a JsonParseError, to give it the "Result failed" wording. Other reader
      // errors, such as a value of the wrong type, yield nothing here and are passed on unchanged.
      if (read.ok()) return std::nullopt;
      try {
        // An exception_ptr does not show its type, so the error is thrown again to be sorted by
        // the catch clauses.
        std::rethrow_exception(read.error());
      } catch (const JsonParseError& e) {
        return Outcome<ResultPtr>::failure(ApiException(malformedAnswerText(QStringLiteral("Result failed"), 200, e)));
      } catch (...) {
      }
      return std::nullopt;
    };
    if (!join->http) {
      if (!join->read) return;
      if (auto m = malformed(*join->read)) {
        if (join->reply) join->reply->abort();
        tell(std::move(*m));
      }
      // A read that succeeded, or failed for another reason, waits here for the exchange, whose
      // own failure or status comes first below.
      return;
    }
    // The exchange's error goes before the reader's: the stream is aborted when the exchange
    // fails, so a reader error may be a mere consequence and would hide the cause.
    if (!join->http->ok()) return tell(Outcome<ResultPtr>::failure(join->http->error()));
    const HttpResponse& response = join->http->value();
    if (response.status != 200) {
      return tell(Outcome<ResultPtr>::failure(ApiException(withDetail(QStringLiteral("Result failed"), response))));
    }
    // The whole answer is in but still being parsed; the reader's callback calls settle() again.
    if (!join->read) return;
    if (auto m = malformed(*join->read)) return tell(std::move(*m));
    tell(std::move(*join->read));
  };
  runInBackground<ResultPtr>(
      context,
      [stream, solvedWith]() -> ResultPtr {
        auto r = std::make_shared<SimulationResult>(readResultAnswer(stream->in(), kMaxAnswerDepth));
        // Filled in on the background thread, before the record is handed over as a ResultPtr.
        r->runInput = solvedWith;
        return r;
      },
      [join, settle](Outcome<ResultPtr> o) {
        join->read = std::move(o);
        settle();
      });
  join->reply = http_->send(req, context, [join, settle, stream](Outcome<HttpResponse> r) {
    // No usable result will come from this exchange, so the reader must not go on waiting for one.
    if (!r.ok() || r.value().status != 200) stream->abort();
    join->http = std::move(r);
    settle();
  });
  // An address the client refused never gets an exchange: nothing will fill
  // the reader.
  if (!join->reply) stream->abort();
  return join->reply;
}

std::unique_ptr<RunStream> ApiClient::runWithProgress(RunInputPtr input, std::function<void(ResultPtr)> onResult,
                                                      std::function<bool()> isCancelled) {
  // The run gets its own copy of the client, which shares the HttpClient, so it does not depend on
  // this object staying alive.
  return std::make_unique<RemoteRun>(*this, std::move(input), std::move(onResult), std::move(isCancelled));
}

// --- RemoteRun -------------------------------------------------------------------------

RemoteRun::RemoteRun(ApiClient client, RunInputPtr input, std::function<void(ResultPtr)> onResult,
                     std::function<bool()> isCancelled)
    : client_(std::move(client)),
      input_(std::move(input)),
      payload_(input_ ? requestPayloadOf(*input_) : Json::object()),
      onResult_(std::move(onResult)),
      isCancelled_(std::move(isCancelled)) {
  // Single-shot, because onStatus() starts the pause anew after handling an answer; a repeating
  // timer could send a status request while another is still out.
  pause_.setSingleShot(true);
  pause_.setInterval(kStatusPollIntervalMs);
  // Qt's default coarse timer may be off by about 5 %, some 17 ms of the 350.
  pause_.setTimerType(Qt::PreciseTimer);
  connect(&pause_, &QTimer::timeout, this, &RemoteRun::poll);
}

// Stops the pause and aborts the request without emitting a signal from an object that is being
// destroyed.
RemoteRun::~RemoteRun() { end(std::nullopt, false); }

void RemoteRun::start() {
  // A second start(), or one after unsubscribe(), does nothing.
  if (started_ || ended_) return;
  started_ = true;
  // The cancellation query is not asked before the task is submitted.
  inFlight_ = client_.submit(payload_, this, [this](Outcome<QString> id) {
    // Cleared first, since this request is complete and poll() below stores the handle of the next
    // one in the same member.
    inFlight_ = nullptr;
    if (ended_) return;
    if (!id.ok()) return fail(id.error());
    taskId_ = id.value();
    poll();
  });
}

// Entered from the submit handler and then from each timeout of the pause.
void RemoteRun::poll() {
  if (ended_) return;
  if (isCancelled_ && isCancelled_()) return end(RunFailure::cancelled());
  inFlight_ = client_.status(taskId_, this, [this](Outcome<Json> st) {
    inFlight_ = nullptr;
    if (ended_) return;
    if (!st.ok()) return fail(st.error());
    // onStatus() reports bad answers and a failed task by throwing; caught here, they end the run
    // through fail() and do not escape into Qt's event loop.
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
  // A fraction from the server is shown as it is only when it is one: clamped
  // into [0, 1], and a value that is no number at all is not shown.
  const double fraction = progressValue.get<double>();
  if (std::isfinite(fraction)) Q_EMIT progress(std::clamp(fraction, 0.0, 1.0));
  // The listener may have left while it handled the progress.
  if (ended_) return;

  const std::string& s = state.get_ref<const std::string&>();
  if (s == "done") {
    inFlight_ = client_.result(
        taskId_, this,
        [this](Outcome<ResultPtr> r) {
          inFlight_ = nullptr;
          if (ended_) return;
          if (!r.ok()) return fail(r.error());
          // The result is delivered before finished() is emitted. If the callback unsubscribes,
          // the end() after it finds the run already ended and emits nothing.
          if (onResult_) onResult_(r.value());
          end(std::nullopt);
        },
        input_);
    return;
  }
  if (s == "error") {
    // A null message counts as none. One that is not a string is shown as JSON text, for example
    // {"code":7}.
    const bool hasMessage = status.contains("message") && !status.at("message").is_null();
    throw ApiException(hasMessage ? clipServerText(jsonValueText(status.at("message")))
                                  : QStringLiteral("Simulation failed"));
  }
  // Any state other than "done" and "error", even an unknown one, counts as still running and
  // leads to another poll.
  pause_.start();
}

// Lets a cancel take effect during the pause or a transfer, without waiting for the next poll().
void RemoteRun::checkCancelled() {
  if (!started_ || ended_) return;
  if (isCancelled_ && isCancelled_()) end(RunFailure::cancelled());
}

// Ends the run silently: neither signal is emitted, and a result still on its way is dropped.
void RemoteRun::unsubscribe() { end(std::nullopt, false); }

void RemoteRun::fail(const std::exception_ptr& error) { end(RunFailure::error(errorText(error))); }

// The first call decides how the run ends and later ones return at once, so at most one of
// failed() and finished() is emitted.
void RemoteRun::end(std::optional<RunFailure> failure, bool notify) {
  if (ended_) return;
  // Must be set before the abort below, which can re-enter a request handler; that handler would
  // otherwise report the abort as a failure.
  ended_ = true;
  pause_.stop();
  // Aborting completes the request at once; its handler sees ended_ and returns.
  if (inFlight_) inFlight_->abort();
  inFlight_ = nullptr;
  // Signals go out last, when the pause and the request are already stopped, so a listener that
  // calls back into the run finds it at rest.
  if (!notify) return;
  if (failure) {
    Q_EMIT failed(*failure);
  } else {
    Q_EMIT finished();
  }
}

}  // namespace corvane
