#pragma once
// The REST client of the API server's simulation endpoints, which is also a
// remote implementation of the runner interface: it submits the request
// payload, polls the task every 350 ms after each answer and fetches the
// solution result. It keeps the base address (and the token, if any) it was
// created with.
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QTimer>

#include "models/json.h"
#include "services/http_client.h"
#include "services/outcome.h"
#include "services/simulation_runner.h"

class QNetworkReply;

namespace corvane {

// Pause between the handling of one status answer and the next status request.
inline constexpr int kStatusPollIntervalMs = 350;
// The reachability check gives up after this long.
inline constexpr int kHealthTimeoutMs = 4000;
// A status answer is small and comes at once from a live server.
inline constexpr int kStatusTimeoutMs = 10000;
// The largest solution result a server legitimately sends: the default design
// at the finest mesh the mesh settings allow (136 thousand nodes, 271
// thousand elements) with a field frame for each of the most rotor steps they
// allow (120) is 577 MiB of JSON with 32-bit float text and 924 MiB with the
// values widened to doubles (result_size_bench); a tenth more for margin.
inline constexpr qint64 kMaxResultAnswerBytes = 1024LL * 1024 * 1024;

// Time-outs and answer caps of the simulation endpoints. The defaults are the
// application's; tests pass smaller ones.
struct ApiLimits {
  int healthTimeoutMs = kHealthTimeoutMs;
  int submitTimeoutMs = kDefaultTimeoutMs;
  int statusTimeoutMs = kStatusTimeoutMs;
  // The result answer: this long, plus one second per MiB received.
  int resultTimeoutMs = kDefaultTimeoutMs;
  qint64 smallAnswerBytes = kSmallAnswerBytes;  // health, submit, status
  qint64 resultAnswerBytes = kMaxResultAnswerBytes;
};

// True for a task id that names a task: not empty and not a dot segment
// ("." or ".."), which would name another path even when percent-encoded.
bool isTaskId(const QString& taskId);

// "Content-Type: application/json", plus "Authorization: Bearer <token>"
// whenever a token is given (an empty one included).
HttpHeaders apiHeaders(const std::optional<QString>& token);

// Why `token` is no bearer token, or nothing when it is one: one or more of
// the letters A-Z and a-z, the digits and "-" "." "_" "~" "+" "/", then any
// number of "=". Only such a token goes into the Authorization header, so
// that no text from a server can end the header and start another.
// The reason names the first character that does not belong ("a line
// break", "a space", "the character U+00E9"), never the token itself.
std::optional<QString> bearerTokenFault(const QString& token);
inline bool isBearerToken(const QString& token) { return !bearerTokenFault(token); }

// The path of a task's status or result ("/simulation/<id>/<what>"), the id
// percent-encoded so that no text from the server can reach another path.
QString simulationTaskPath(const QString& taskId, const char* what);

// The text of a JSON value in an error message: a string as it is, anything
// else as its compact JSON text.
QString jsonValueText(const Json& value);

class ApiClient : public SimulationRunner {
 public:
  // `http` shared with other clients, or a client of its own when null.
  explicit ApiClient(QString baseUrl, std::optional<QString> token = std::nullopt,
                     std::shared_ptr<HttpClient> http = nullptr, ApiLimits limits = {});

  const QString& baseUrl() const { return baseUrl_; }
  const std::optional<QString>& token() const { return token_; }
  const ApiLimits& limits() const { return limits_; }
  HttpHeaders headers() const { return apiHeaders(token_); }

  // Completion functions run on the event loop unless `context` is destroyed first.

  // True when GET /health answers 200 within 4 s; anything else is false,
  // never a failure. Sends no headers of its own.
  void health(QObject* context, std::function<void(bool)> done) const;
  // POST /simulation/run; 202 with "task_id" a string gives the task id.
  QPointer<QNetworkReply> submit(const Json& payload, QObject* context, Done<QString> done) const;
  // GET /simulation/<id>/status; 200 gives the status object. A task id that
  // is empty or a dot segment fails at once (type error), as in result().
  QPointer<QNetworkReply> status(const QString& taskId, QObject* context, Done<Json> done) const;
  // GET /simulation/<id>/result; 200 gives the checked SimulationResult under
  // "result", keeping `solvedWith` as its run input.
  QPointer<QNetworkReply> result(const QString& taskId, QObject* context, Done<ResultPtr> done,
                                 RunInputPtr solvedWith = nullptr) const;

  // Submits the request of `input` (requestPayloadOf, request_payload.h).
  std::unique_ptr<RunStream> runWithProgress(RunInputPtr input, std::function<void(ResultPtr)> onResult,
                                             std::function<bool()> isCancelled) override;

 private:
  QString baseUrl_;
  std::optional<QString> token_;
  std::shared_ptr<HttpClient> http_;
  ApiLimits limits_;
};

// One remote run: submitting, then polling (status, progress, pause, again)
// until the task is done, fails or the run is cancelled. One request at a
// time. A cancel noticed before a status request, or asked for through
// checkCancelled(), ends the run at once; the remote task is left running.
class RemoteRun : public RunStream {
  Q_OBJECT
 public:
  RemoteRun(ApiClient client, RunInputPtr input, std::function<void(ResultPtr)> onResult,
            std::function<bool()> isCancelled);
  ~RemoteRun() override;

  void start() override;
  void checkCancelled() override;
  void unsubscribe() override;

 private:
  void poll();
  void onStatus(const Json& status);
  void fail(const std::exception_ptr& error);
  // Stops the request in flight and the pause; emits the single end (none
  // when `notify` is false).
  void end(std::optional<RunFailure> failure, bool notify = true);

  ApiClient client_;
  RunInputPtr input_;
  Json payload_;  // the request of input_
  std::function<void(ResultPtr)> onResult_;
  std::function<bool()> isCancelled_;
  QString taskId_;
  QPointer<QNetworkReply> inFlight_;
  QTimer pause_;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace corvane
