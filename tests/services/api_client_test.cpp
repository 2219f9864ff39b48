// The remote runner's REST client against the loopback test server:
// reachability, the three simulation endpoints with their exact success
// codes, what is sent (headers, body, encoded task ids), redirects, and a
// whole remote run with its 350 ms polling, cancellation and refused answers.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "api_test_server.h"
#include "logic/request_payload.h"
#include "providers/simulation_providers.h"
#include "service_test_support.h"
#include "services/api_client.h"
#include "services/api_errors.h"
#include "support/test_class.h"

namespace api_client_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

// The events of one run.
struct RunWatch {
  // Each value in the order it was emitted, so a test can compare the whole sequence.
  std::vector<double> progress;
  bool finished = false;
  // Holds a cancelled run too: cancellation arrives as a failure of kind cancelled, not as a
  // separate event.
  std::optional<RunFailure> failure;
  std::vector<ResultPtr> results;
  // The stream reads this through the callback given in start(), so a test cancels a run by
  // setting it while the run is under way.
  bool cancelled = false;
  // Declared last and so destroyed first: the stream's callbacks write to the members above. The
  // tests also declare the watch after its client, so the stream goes before the client does.
  std::unique_ptr<RunStream> stream;

  // Starts a run and records its events. The callbacks capture this, so the watch must stay where
  // it is once started. Without an argument the run takes the input of a default design.
  void start(ApiClient& client, RunInputPtr payload = std::make_shared<const RunInput>(RunInput::of({}))) {
    stream = client.runWithProgress(
        payload, [this](ResultPtr r) { results.push_back(std::move(r)); }, [this] { return cancelled; });
    // These connections have no receiver object; they end with the stream that sends the signals.
    QObject::connect(stream.get(), &RunStream::progress, [this](double p) { progress.push_back(p); });
    QObject::connect(stream.get(), &RunStream::finished, [this] { finished = true; });
    QObject::connect(stream.get(), &RunStream::failed, [this](const RunFailure& f) { failure = f; });
    // Started only after all signals are connected, so no early event is missed.
    stream->start();
  }
  bool ended() const { return finished || failure.has_value(); }
  bool waitEnd(int ms = 60000) {
    // qWaitFor keeps the event loop turning, which the replies and the polling need, and returns
    // as soon as the run ends. The time is only a guard against a hang.
    return QTest::qWaitFor([this] { return ended(); }, ms);
  }
};

// One answer of the status endpoint; a list of these in taskStatuses scripts the course of a run.
Json statusOf(const char* state, double progress) { return Json{{"state", state}, {"progress", progress}}; }

class ApiClientTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void headersRule() {
    QCOMPARE(apiHeaders(std::nullopt), (HttpHeaders{{"Content-Type", "application/json"}}));
    // An empty token is not the same as no token: the header is still sent, with nothing after
    // "Bearer ". Only nullopt leaves it out.
    QCOMPARE(apiHeaders(QString()), (HttpHeaders{{"Content-Type", "application/json"}, {"Authorization", "Bearer "}}));
    QCOMPARE(ApiClient("http://x", QStringLiteral("abc")).headers(),
             (HttpHeaders{{"Content-Type", "application/json"}, {"Authorization", "Bearer abc"}}));
  }

  void health() {
    ApiTestServer server;
    QVERIFY(server.listening());
    struct Case {
      const char* name;
      ScriptedReply reply;
      bool healthy;
    };
    // Only a plain 200 means healthy. A 204 is a success in HTTP and still counts as unhealthy
    // here.
    const Case cases[] = {
        {"200", {200, "{}"}, true},
        {"204", {204, {}}, false},
        {"500", {500, "{}"}, false},
        {"redirect elsewhere", {302, {}, {}, 0, false, "http://127.0.0.1:1/health"}, false},
    };
    ApiClient client(server.base(), QStringLiteral("secret"));
    for (const Case& c : cases) {
      server.script("GET", "/health", c.reply, 1);
      // Empty until the callback comes, which keeps "no answer yet" apart from the answer false.
      std::optional<bool> healthy;
      QObject ctx;
      client.health(&ctx, [&](bool h) { healthy = h; });
      QVERIFY2(QTest::qWaitFor([&] { return healthy.has_value(); }, 60000), c.name);
      QVERIFY2(*healthy == c.healthy, c.name);
    }
    // Health sends no headers of ours, not even with a token at hand.
    for (const auto& r : server.requestsTo("/health")) {
      QVERIFY(!r.has("authorization"));
      QVERIFY(!r.has("content-type"));
    }
  }

  // A silent server: the health check gives up after its own time-out, not
  // after the longer one of the other calls (which this wait would not see).
  // The server never answers, so the time-out must fire: a loaded machine
  // can only delay it, and the wait below is the hang guard.
  void healthGivesUpAfterItsOwnTimeOut() {
    ApiTestServer server;
    server.script("GET", "/health", {200, "{}", "application/json", 0, true});
    // Ten minutes, ten times the 60 s wait below. If health used one of the other limits in place
    // of its own 5 s, the wait would run out and the test fail.
    const int never = 10 * 60 * 1000;
    ApiClient client(
        server.base(), std::nullopt, nullptr,
        ApiLimits{
            .healthTimeoutMs = 5000, .submitTimeoutMs = never, .statusTimeoutMs = never, .resultTimeoutMs = never});
    std::optional<bool> healthy;
    QObject ctx;
    client.health(&ctx, [&](bool h) { healthy = h; });
    QVERIFY(QTest::qWaitFor([&] { return healthy.has_value(); }, 60000));
    QCOMPARE(*healthy, false);
    // One request only: the check is not repeated after its time-out.
    QCOMPARE(server.requestsTo("/health").size(), std::size_t(1));

    // Nothing listening at all.
    std::optional<bool> unreachable;
    // A refused connection has to come back as false through the same callback, not as an error or
    // as silence.
    ApiClient nowhere(QStringLiteral("http://127.0.0.1:1"));
    nowhere.health(&ctx, [&](bool h) { unreachable = h; });
    QVERIFY(QTest::qWaitFor([&] { return unreachable.has_value(); }, 60000));
    QCOMPARE(*unreachable, false);
  }

  void submitSendsThePayloadWithTheToken() {
    ApiTestServer server;
    ApiClient client(server.base(), QStringLiteral("abc"));
    // "slots" stands before "bore", against the alphabet, and 55.0 has a decimal that could be
    // dropped. A client that sorts keys or shortens numbers would therefore change the body
    // compared below.
    const Json payload = {{"geometry", {{"slots", 24}, {"bore", 55.0}}}, {"name", "x"}};
    Awaited<QString> id;
    QObject ctx;
    client.submit(payload, &ctx, id.done());
    QVERIFY(id.wait());
    QVERIFY2(id.ok(), qPrintable(id.errorText()));
    // The id the test server hands out when no other answer is scripted; the paths with task-1 in
    // the other tests rely on it.
    QCOMPARE(id.outcome->value(), QStringLiteral("task-1"));
    const auto sent = server.requestsTo("/simulation/run");
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0].method, QByteArray("POST"));
    QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer abc"));
    QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
    // Compact, key order and number text kept.
    QCOMPARE(sent[0].body, QByteArray(R"({"geometry":{"slots":24,"bore":55.0},"name":"x"})"));
  }

  void aRemoteRunSendsTheRequestOfItsInput() {
    ApiTestServer server;
    ApiClient client(server.base(), QStringLiteral("abc"));
    RunDesign d;
    // The one difference from a default design. The body expected below is built from the default
    // input, so the test fails if this grade reaches the server.
    d.materials = MachineMaterials{}.copyWith({.rotorSteelKey = "Hiperco50"});
    const auto input = std::make_shared<const RunInput>(RunInput::of(d));
    RunWatch w;
    w.start(client, input);
    // Waits for the submit alone. The run is still going when the test returns, and the watch,
    // declared last, ends it before the client and the server go.
    QVERIFY(QTest::qWaitFor([&] { return !server.requestsTo("/simulation/run").empty(); }, 60000));
    // The server's request alone: the rotor grade is not part of it.
    QCOMPARE(server.requestsTo("/simulation/run")[0].body,
             QByteArray::fromStdString(writeJson(requestPayloadOf(RunInput::of({})), JsonLayout::compact)));
  }

  void refusedAndMalformedAnswers() {
    struct Case {
      const char* name;
      QByteArray method, path;
      ScriptedReply reply;
      QString error;  // exact ApiException text, or empty for a type error
    };
    // Expected texts come from the status and the body. A plain body is trimmed and cut: a line
    // break, 300 letters and a line break leave 200 letters. Each control character becomes one
    // space, so "\r\n" gives two. An HTML page is replaced by a general sentence, whether its type
    // or its first characters give it away. A submit has to answer 202, so a 200 is refused even
    // with a good id.
    const Case cases[] = {
        {.name = "submit 200",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {200, R"({"task_id":"t"})"},
         .error = R"(Submit failed (200): {"task_id":"t"})"},
        {.name = "submit 500",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {500, "boom", "text/plain"},
         .error = "Submit failed (500): boom"},
        {.name = "submit long text",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {500, "\n" + QByteArray(300, 'y') + "\n", "text/plain"},
         .error = "Submit failed (500): " + QString(200, QLatin1Char('y'))},
        {.name = "submit text in lines",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {500, "no\r\nworker", "text/plain"},
         .error = "Submit failed (500): no  worker"},
        {.name = "submit HTML page",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {500, "<html><body>Internal error</body></html>", "text/html"},
         .error = "Submit failed (500): the server failed; try again later, or tell the server's administrator"},
        {.name = "submit HTML without its type",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {500, "  <!DOCTYPE html><p>x</p>", ""},
         .error = "Submit failed (500): the server failed; try again later, or tell the server's administrator"},
        {.name = "submit not JSON",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {202, "task-1", "text/plain"},
         .error = "Submit failed (202): the answer is not valid JSON"},
        {.name = "result HTML page",
         .method = "GET",
         .path = "/simulation/task-1/result",
         .reply = {502, "<html>Bad gateway</html>", "text/html"},
         .error = "Result failed (502): the server failed; try again later, or tell the server's administrator"},
        {.name = "submit without id",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {202, R"({"id":"t"})"},
         .error = {}},
        {.name = "submit numeric id",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {202, R"({"task_id":7})"},
         .error = {}},
        {.name = "submit dot id",
         .method = "POST",
         .path = "/simulation/run",
         .reply = {202, R"({"task_id":".."})"},
         .error = {}},
        {.name = "submit list", .method = "POST", .path = "/simulation/run", .reply = {202, R"([1])"}, .error = {}},
        {.name = "status 404",
         .method = "GET",
         .path = "/simulation/task-1/status",
         .reply = {404, R"({"detail":"gone"})"},
         .error = "Status failed (404): the server offers no such service at this address; check the Backend URL"},
        {.name = "status list",
         .method = "GET",
         .path = "/simulation/task-1/status",
         .reply = {200, "[]"},
         .error = {}},
        {.name = "result 500",
         .method = "GET",
         .path = "/simulation/task-1/result",
         .reply = {500, "oops", "text/plain"},
         .error = "Result failed (500): oops"},
        {.name = "result missing",
         .method = "GET",
         .path = "/simulation/task-1/result",
         .reply = {200, R"({"data":{}})"},
         .error = {}},
        {.name = "result not object",
         .method = "GET",
         .path = "/simulation/task-1/result",
         .reply = {200, R"({"result":[1]})"},
         .error = {}},
    };
    for (const Case& c : cases) {
      // A new server for each case, so a scripted answer cannot be served to the next one.
      ApiTestServer server;
      server.script(c.method, c.path, c.reply);
      ApiClient client(server.base());
      QObject ctx;
      QString error;
      bool typeError = false;
      // Keeps the error's text and finds out its type, which takes a rethrow because an
      // exception_ptr cannot be inspected directly. Other types are swallowed here, as their text
      // is compared below.
      auto record = [&](const std::exception_ptr& e) {
        error = errorText(e);
        try {
          std::rethrow_exception(e);
        } catch (const JsonTypeError&) {
          typeError = true;
        } catch (...) {
        }
      };
      bool done = false;
      // The method and the end of the path choose the client call. Anything that is neither a POST
      // nor a status path goes to result(), so a case for a further endpoint needs its own branch.
      if (c.method == "POST") {
        client.submit(Json::object(), &ctx, [&](Outcome<QString> o) {
          done = true;
          // If the call succeeds by mistake, the text stays empty and typeError false, and both
          // checks below fail.
          if (!o.ok()) record(o.error());
        });
      } else if (c.path.endsWith("/status")) {
        client.status("task-1", &ctx, [&](Outcome<Json> o) {
          done = true;
          if (!o.ok()) record(o.error());
        });
      } else {
        client.result("task-1", &ctx, [&](Outcome<ResultPtr> o) {
          done = true;
          if (!o.ok()) record(o.error());
        });
      }
      QVERIFY2(QTest::qWaitFor([&] { return done; }, 60000), c.name);
      if (c.error.isEmpty()) {
        // For an answer of the wrong shape only the error's type is fixed, not its wording.
        QVERIFY2(typeError, qPrintable(QString::fromLatin1(c.name) + ": " + error));
      } else {
        QVERIFY2(error == c.error, qPrintable(QString::fromLatin1(c.name) + ": " + error));
      }
    }
  }

  void statusAndResultCarryNoToken() {
    ApiTestServer server;
    server.taskResult = validResultJson();
    ApiClient client(server.base(), QStringLiteral("abc"));
    QObject ctx;
    Awaited<Json> st;
    Awaited<ResultPtr> res;
    // Both requests are started before either is waited for, so they may be under way together.
    client.status("task-1", &ctx, st.done());
    client.result("task-1", &ctx, res.done());
    QVERIFY(st.wait() && res.wait());
    QVERIFY2(res.ok(), qPrintable(res.errorText()));
    QCOMPARE(res.outcome->value()->mesh.nNodes, 4);
    // Proves that the loop below looks at both requests and that no other was sent.
    QCOMPARE(server.requests.size(), size_t(2));
    for (const auto& r : server.requests) QVERIFY2(!r.has("authorization"), r.path.constData());
  }

  void taskIdsAreEncoded() {
    // An id has to stay one path segment, so its slashes, "?" and "#" are encoded. A "%" becomes
    // "%25": the id "%2E%2E" reaches the server as that text and is not decoded to "..". Letters
    // beyond ASCII go as UTF-8, so "ü" becomes "%C3%BC".
    const QPair<QString, QByteArray> cases[] = {
        {"abc", "/simulation/abc/status"},
        {"../../auth/me", "/simulation/..%2F..%2Fauth%2Fme/status"},
        {"a b?c#d", "/simulation/a%20b%3Fc%23d/status"},
        {"%2E%2E", "/simulation/%252E%252E/status"},
        {QStringLiteral("t\u00fc"), "/simulation/t%C3%BC/status"},
    };
    ApiTestServer server;
    ApiClient client(server.base());
    QObject ctx;
    for (const auto& [id, path] : cases) {
      Awaited<Json> st;
      client.status(id, &ctx, st.done());
      QVERIFY(st.wait());
      // Each call is waited for before the next, so the last request is the one for this id.
      QCOMPARE(server.requests.back().path, path);
    }
  }

  void dotSegmentTaskIdsAreNeverSent() {
    ApiTestServer server;
    ApiClient client(server.base());
    QObject ctx;
    // Encoding cannot help with these: dots need no escape in a URL, and "." and ".." are resolved
    // away as path steps. An empty id would leave a gap between two slashes.
    for (const char* id : {"", ".", ".."}) {
      Awaited<Json> st;
      Awaited<ResultPtr> res;
      client.status(QString::fromLatin1(id), &ctx, st.done());
      client.result(QString::fromLatin1(id), &ctx, res.done());
      QVERIFY(st.wait() && res.wait());
      QVERIFY2(st.failedWith<JsonTypeError>(), id);
      QVERIFY2(res.failedWith<JsonTypeError>(), id);
    }
    // The refusals came from the client itself, before anything went out.
    QVERIFY(server.requests.empty());
  }

  void remoteProgressIsAFraction() {
    ApiTestServer server;
    // Each value is limited to the range 0 to 1: 1e308 gives 1, -5 gives 0, 0.25 stays and the 42
    // of the last answer gives 1.
    server.taskStatuses = {statusOf("running", 1e308), statusOf("running", -5), statusOf("running", 0.25),
                           statusOf("done", 42)};
    server.taskResult = validResultJson();
    ApiClient client(server.base());
    RunWatch run;
    run.start(client);
    QVERIFY(run.waitEnd());
    QVERIFY2(run.finished, run.failure ? qPrintable(run.failure->message) : "");
    QCOMPARE(run.progress, (std::vector<double>{1.0, 0.0, 0.25, 1.0}));

    // A number beyond any double is no answer at all, in plain words.
    server.script("GET", "/simulation/task-1/status", {200, R"({"state":"running","progress":1e400})"});
    Awaited<Json> st;
    QObject ctx;
    client.status("task-1", &ctx, st.done());
    QVERIFY(st.wait());
    QCOMPARE(st.errorText(), QStringLiteral("Status failed (200): the answer is not valid JSON"));
  }

  void addressesOtherThanHttpAreNeverUsed() {
    QTemporaryDir dir;
    // Named after the endpoint, so the folder's file address with "/health" added leads to a file
    // that exists. A client that opened file addresses would find something to read.
    QFile secret(dir.filePath(QStringLiteral("health")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("{}");
    // Closed before the client starts, so the content is on disk.
    secret.close();
    ApiClient client(QUrl::fromLocalFile(dir.path()).toString());
    QObject ctx;
    std::optional<bool> healthy;
    client.health(&ctx, [&](bool h) { healthy = h; });
    Awaited<QString> id;
    client.submit(Json::object(), &ctx, id.done());
    QVERIFY(id.wait());
    QVERIFY(QTest::qWaitFor([&] { return healthy.has_value(); }, 60000));
    QCOMPARE(*healthy, false);
    // The two calls report the refusal differently: submit gives an exception, health just false.
    QVERIFY(id.failedWith<HttpClientException>());
  }

  void redirectsStayOnTheirServer() {
    ApiTestServer server;
    ApiTestServer other;
    struct Case {
      const char* name;
      QByteArray location;
      bool follows;
    };
    // The first two lead to the second test server, once by its port alone and once under another
    // host name as well. The third changes only the path.
    const Case cases[] = {
        {"another port", other.base().toUtf8() + "/simulation/run", false},
        {"another host name", "http://localhost:" + QByteArray::number(other.port()) + "/simulation/run", false},
        {"same server", server.base().toUtf8() + "/simulation/run-here", true},
    };
    server.script("POST", "/simulation/run-here", {202, R"({"task_id":"moved"})"});
    ApiClient client(server.base(), QStringLiteral("secret"));
    for (const Case& c : cases) {
      // A 307 keeps the method and the body, so a followed redirect arrives as a POST again and
      // meets the answer scripted for run-here.
      server.script("POST", "/simulation/run", {307, {}, {}, 0, false, c.location}, 1);
      Awaited<QString> id;
      QObject ctx;
      client.submit(Json::object(), &ctx, id.done());
      QVERIFY2(id.wait(), c.name);
      QVERIFY2(id.ok() == c.follows, qPrintable(QString::fromLatin1(c.name) + ": " + id.errorText()));
      if (!c.follows) QVERIFY2(id.failedWith<HttpClientException>(), c.name);
    }
    // Nothing arrived there at all, so neither the token nor the payload left the first server.
    QVERIFY(other.requests.empty());
    const auto moved = server.requestsTo("/simulation/run-here");
    QCOMPARE(moved.size(), size_t(1));
    // On the same server the token goes along with the redirected request.
    QCOMPARE(moved[0].header("authorization"), QByteArray("Bearer secret"));
  }

  void remoteRunPollsAndDelivers() {
    ApiTestServer server;
    // One entry for each poll, in order; the run goes on polling until it reads "done".
    server.taskStatuses = {statusOf("queued", 0.0), statusOf("running", 0.5), statusOf("done", 1.0)};
    server.taskResult = validResultJson();
    ApiClient client(server.base(), QStringLiteral("abc"));
    RunWatch run;
    run.start(client);
    QVERIFY(run.waitEnd());
    QVERIFY2(run.finished, run.failure ? qPrintable(run.failure->message) : "");
    QCOMPARE(run.progress, (std::vector<double>{0.0, 0.5, 1.0}));
    QCOMPARE(run.results.size(), size_t(1));
    // Compares the content: the delivered result equals the same JSON parsed directly.
    QCOMPARE(*run.results[0], SimulationResult::fromJson(validResultJson()));

    const auto statuses = server.requestsTo("/simulation/task-1/status");
    QCOMPARE(statuses.size(), size_t(3));
    for (size_t i = 1; i < statuses.size(); ++i) {
      const qint64 gap = statuses[i].atMs - statuses[i - 1].atMs;
      // Measured by arrival at the server. The lower limit leaves 10 ms under the 350 ms interval
      // for timer and clock rounding; the upper one leaves room for a slow machine.
      QVERIFY2(gap >= 340 && gap < 1500, qPrintable(QString::number(gap)));
    }
    // The result is fetched once, after "done", and not with each poll.
    QCOMPARE(server.requestsTo("/simulation/task-1/result").size(), size_t(1));
    // Only the submit carries the token.
    for (const auto& r : server.requests) QCOMPARE(r.has("authorization"), r.path == "/simulation/run");
  }

  void remoteRunFailures() {
    struct Case {
      const char* name;
      std::vector<Json> statuses;
      QString error;  // exact text, or empty for "a type error's text"
    };
    // A missing or null message gives the general text, and a number is turned into text, so 42
    // reads "42". A state that is not text, or a progress that is missing or not a number, is a
    // type error, even when the state says "done".
    const Case cases[] = {
        {"error without message", {statusOf("error", 0.3)}, "Simulation failed"},
        {"error with null message",
         {Json{{"state", "error"}, {"progress", 0.3}, {"message", nullptr}}},
         "Simulation failed"},
        {"error with number", {Json{{"state", "error"}, {"progress", 0.3}, {"message", 42}}}, "42"},
        {"error with text", {Json{{"state", "error"}, {"progress", 0}, {"message", "Mesh failed"}}}, "Mesh failed"},
        {"state not text", {Json{{"state", 1}, {"progress", 0.3}}}, {}},
        {"progress missing", {Json{{"state", "running"}}}, {}},
        {"progress text", {Json{{"state", "done"}, {"progress", "1"}}}, {}},
    };
    for (const Case& c : cases) {
      ApiTestServer server;
      server.taskStatuses = c.statuses;
      ApiClient client(server.base());
      RunWatch run;
      run.start(client);
      QVERIFY2(run.waitEnd(), c.name);
      QVERIFY2(run.failure && run.failure->kind == RunFailure::Kind::error, c.name);
      if (c.error.isEmpty()) {
        QVERIFY2(run.failure->message.startsWith(QStringLiteral("Type error")), qPrintable(run.failure->message));
      } else {
        QVERIFY2(run.failure->message == c.error, qPrintable(run.failure->message));
      }
      // The final error answer's progress is emitted too.
      const bool errorState = c.statuses[0].value("state", Json()) == "error";
      QCOMPARE(run.progress.size(), size_t(errorState ? 1 : 0));
      QVERIFY(run.results.empty());
    }
  }

  void malformedResultIsRefused() {
    ApiTestServer server;
    server.taskStatuses = {statusOf("done", 1.0)};
    Json bad = validResultJson();
    bad["mesh"]["n_elems"] = 3;  // more elements than the triangle list holds
    server.taskResult = bad;
    ApiClient client(server.base());
    RunWatch run;
    run.start(client);
    QVERIFY(run.waitEnd());
    QVERIFY(run.failure.has_value());
    QVERIFY2(run.failure->message.contains(QStringLiteral("mesh")), qPrintable(run.failure->message));
    QVERIFY(run.results.empty());
    // The progress of the "done" answer is emitted before the result is fetched, so a run may
    // reach 1.0 and still fail.
    QCOMPARE(run.progress, (std::vector<double>{1.0}));
  }

  void cancellation() {
    // Noticed before the next status request: nothing more is sent.
    {
      ApiTestServer server;
      server.taskStatuses = {statusOf("running", 0.25)};
      ApiClient client(server.base());
      RunWatch run;
      run.start(client);
      // The first status answer is in and the next request is not due for 350 ms. The flag is set
      // in this gap.
      QVERIFY(QTest::qWaitFor([&] { return !run.progress.empty(); }, 60000));
      run.cancelled = true;
      QVERIFY(run.waitEnd(60000));
      QVERIFY(run.failure && run.failure->kind == RunFailure::Kind::cancelled);
      QCOMPARE(run.failure->message, QStringLiteral("Simulation cancelled"));
      // Longer than the polling interval, so a further request would have shown up by now.
      QTest::qWait(500);
      QCOMPARE(server.requestsTo("/simulation/task-1/status").size(), size_t(1));
    }
    // Asked for while a status request hangs: ends at once.
    {
      ApiTestServer server;
      // The last value makes the server keep the request open without an answer.
      server.script("GET", "/simulation/task-1/status", {200, {}, {}, 0, true});
      ApiClient client(server.base());
      RunWatch run;
      run.start(client);
      QVERIFY(QTest::qWaitFor([&] { return !server.requestsTo("/simulation/task-1/status").empty(); }, 60000));
      run.cancelled = true;
      // The flag alone is only seen when the stream next asks for it. This call makes it ask now,
      // and the failure has to be there on return, without another turn of the event loop.
      run.stream->checkCancelled();
      QVERIFY(run.failure && run.failure->kind == RunFailure::Kind::cancelled);
    }
    // The listener leaves: no further request, no end reported.
    {
      ApiTestServer server;
      server.taskStatuses = {statusOf("running", 0.25)};
      ApiClient client(server.base());
      RunWatch run;
      run.start(client);
      QVERIFY(QTest::qWaitFor([&] { return !run.progress.empty(); }, 60000));
      run.stream->unsubscribe();
      // Again longer than one interval, so a poll that was still planned would be counted below.
      QTest::qWait(600);
      QVERIFY(!run.ended());
      QCOMPARE(server.requestsTo("/simulation/task-1/status").size(), size_t(1));
    }
  }

  void unreachableServerBecomesTheConnectionMessage() {
    ApiClient client(QStringLiteral("http://127.0.0.1:1"));
    RunWatch run;
    run.start(client);
    QVERIFY(run.waitEnd());
    QVERIFY(run.failure && run.failure->kind == RunFailure::Kind::error);
    // The text names the host and port that refused, so the user can compare them with the
    // setting.
    QCOMPARE(run.failure->message, QStringLiteral("Connection refused by 127.0.0.1:1: no server answers there. "
                                                  "Check the Backend URL and that the server is running."));
    // The message shown to the user is made from the failure's text and the base address; only its
    // opening words are checked here.
    QVERIFY(runErrorMessage(run.failure->message, client.baseUrl()).startsWith(QStringLiteral("No se pudo conectar")));
  }

  void runsUnderTheSingleRunController() {
    ApiTestServer server;
    server.taskResult = validResultJson();
    auto client = std::make_shared<ApiClient>(server.base());
    // The controller is given a pointer to this, so it has to be declared first and outlive the
    // controller.
    SimulationCancelNotifier cancel;
    const auto input = std::make_shared<const RunInput>(RunInput::of({}));
    // Client, input and address are passed as functions, which the controller calls when it needs
    // them.
    SimulationController controller(
        {&cancel, [client] { return client; }, [input] { return input; }, [&] { return server.base(); }});
    controller.run();
    // Relies on run() setting the running phase before it returns. Otherwise the wait would end at
    // once and the check for done would fail.
    QVERIFY(QTest::qWaitFor([&] { return controller.value().phase != RunPhase::running; }, 60000));
    QCOMPARE(controller.value().phase, RunPhase::done);
    QVERIFY(controller.value().result != nullptr);
    // Compares pointers: the result has to hold the very input object the run was started with,
    // not an equal copy.
    QCOMPARE(controller.value().result->runInput, input);  // kept with the server's result
  }
};

CORVANE_GUILESS_TEST_CLASS(ApiClientTest)

}  // namespace
}  // namespace api_client_test
#include "api_client_test.moc"
