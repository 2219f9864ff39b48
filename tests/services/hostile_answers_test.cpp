// Hostile answers against every REST call that reads a body: an endless
// chunked body, a slow-loris answer, a silent server, huge valid JSON (over
// and under the call's cap), deep nesting, a body cut short (under its
// Content-Length, or half a chunked one, then closed or reset) and an
// HTML error page. Each row
// checks the error text, that the bytes the HTTP client held for the answer
// stayed within the call's cap and a bounded read-ahead, and that the UI
// thread took at most one slice of the answer per turn of its event loop and
// never parsed it: work counted, so that no load of the machine can fail it.
// Only the slow-loris and silent rows must end by a time-out, and nothing
// else can end them; the GET rows have time-outs no loaded machine reaches,
// so that only the cap, the parser or the cut can end them, and the POST rows one
// that only a stall of Qt's own can reach (kPostStallTimeoutMs). No check
// reads the clock.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "support/test_class.h"
#include "support/watchdogs.h"
#include "api_test_server.h"
#include "memory_credential_store.h"
#include "service_test_support.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/project_service.h"
#include "services/session_credential_store.h"

namespace hostile_answers_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

constexpr qint64 kMiB = 1024 * 1024;
// The time-out of the rows that exercise one, and of the rows that do not.
// The first must fire: those answers never end, so a loaded machine can only
// make it fire later, never make a row fail; the second is never reached.
constexpr int kTimeoutMs = 1000;
constexpr int kNoTimeoutMs = 10 * 60 * 1000;
// Qt's HTTP/1 channel now and then stops reading the answer to a POST that
// arrives before its own thread has seen the request's upload finish (as a
// test server on this thread can answer at once on a loaded machine): it
// parses the headers, then reads nothing more, and only the exchange's
// time-out ends it. GET answers never stop so. The POST rows therefore have
// this time-out, which a loaded machine reaches only in that case, and may
// end by it; every other check of theirs holds either way, and the GET rows
// show the cap on the same answers.
constexpr int kPostStallTimeoutMs = 20000;
// How long a row may take before the test gives up on it: a hang guard.
constexpr int kHangGuardMs = 120000;
// A smaller result cap than the application's, so that each row is quick.
constexpr qint64 kLargeCap = 32 * kMiB;
// A valid answer that the large caps take, and that would keep the UI thread
// busy for a good part of a second if it were parsed there.
constexpr qint64 kUnderCapBytes = 24 * kMiB;
// What the client may keep beyond a body at its cap: the queue of a streamed
// reader and the slice in hand.
constexpr qint64 kKeptBeyondCap = BodyStream::kQueuedBytes + HttpClient::kSliceBytes;
// What Qt may hold unread on top: about one of its deliveries, since the
// client takes what arrived before each; generous, against an answer that
// piles up in the reply unseen (300 MiB for a 64 KiB cap under a loaded
// machine, before the client took bytes ahead of each delivery).
constexpr qint64 kUnreadBound = 96 * kMiB;

struct Services {
  explicit Services(int timeout = kNoTimeoutMs) : timeoutMs(timeout) {}
  int timeoutMs;
  ApiTestServer server;
  QTemporaryDir dir;
  Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
  MemoryCredentialStore store;
  NoFileDialogs dialogs;
  std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
  ApiClient api{server.base(), std::nullopt, http,
                ApiLimits{timeoutMs, timeoutMs, timeoutMs, timeoutMs, kSmallAnswerBytes, kLargeCap}};
  AuthService auth{[this] { return server.base(); },        http, store, prefs, nullptr,
                   AuthLimits{timeoutMs, kSmallAnswerBytes}};
  ProjectService projects{auth, http, dialogs, nullptr,
                          ProjectLimits{timeoutMs, kLargeCap, kLargeCap, kSmallAnswerBytes}};
  QObject context;
};

// One call of the table: how to make it, and the words of its texts.
struct Endpoint {
  const char* name;
  QByteArray method, path;
  int successStatus;
  qint64 cap;
  QString what;    // as named in time-out and size texts
  QString failed;  // the call's failure text before " (<status>)"
  std::function<void(Services&, Awaited<bool>&)> call;
  // An answer the call takes when it comes whole (the sign-in's token then
  // meets the stand-in server's user query, which refuses it).
  QByteArray whole = "{}";
};

template <typename T>
Done<T> forward(Awaited<bool>& sink) {
  Done<bool> d = sink.done();
  return [d](Outcome<T> o) { d(o.ok() ? Outcome<bool>::success(true) : Outcome<bool>::failure(o.error())); };
}

std::vector<Endpoint> endpoints() {
  return {
      {.name = "submit",
       .method = "POST",
       .path = "/simulation/run",
       .successStatus = 202,
       .cap = kSmallAnswerBytes,
       .what = "the submit request",
       .failed = "Submit failed",
       .call = [](Services& s, Awaited<bool>& a) { s.api.submit(Json::object(), &s.context, forward<QString>(a)); },
       .whole = R"({"task_id":"t"})"},
      {.name = "status",
       .method = "GET",
       .path = "/simulation/t/status",
       .successStatus = 200,
       .cap = kSmallAnswerBytes,
       .what = "the status request",
       .failed = "Status failed",
       .call = [](Services& s, Awaited<bool>& a) { s.api.status("t", &s.context, forward<Json>(a)); },
       .whole = R"({"state":"running","progress":0.5})"},
      {.name = "result",
       .method = "GET",
       .path = "/simulation/t/result",
       .successStatus = 200,
       .cap = kLargeCap,
       .what = "the result request",
       .failed = "Result failed",
       .call = [](Services& s, Awaited<bool>& a) { s.api.result("t", &s.context, forward<ResultPtr>(a)); }},
      {.name = "login",
       .method = "POST",
       .path = "/auth/login",
       .successStatus = 200,
       .cap = kSmallAnswerBytes,
       .what = "the sign-in",
       .failed = "Request failed",
       .call = [](Services& s, Awaited<bool>& a) { s.auth.login("a@b.org", "pw", forward<AuthUser>(a)); },
       .whole = R"({"access_token":"x"})"},
      {.name = "me",
       .method = "GET",
       .path = "/auth/me",
       .successStatus = 200,
       .cap = kSmallAnswerBytes,
       .what = "the user request",
       .failed = "Request failed",
       .call = [](Services& s, Awaited<bool>& a) { s.auth.me(forward<AuthUser>(a)); },
       .whole = R"({"id":1,"email":"a@b.org"})"},
      {.name = "list",
       .method = "GET",
       .path = "/projects",
       .successStatus = 200,
       .cap = kLargeCap,
       .what = "the cloud request",
       .failed = "Request failed",
       .call = [](Services& s,
                  Awaited<bool>& a) { s.projects.listCloud(forward<std::vector<CloudProjectSummary>>(a)); },
       .whole = R"([{"id":1,"name":"a","updated_at":"2026-12-15T10:00:00Z"}])"},
      {.name = "load",
       .method = "GET",
       .path = "/projects/3",
       .successStatus = 200,
       .cap = kLargeCap,
       .what = "the cloud request",
       .failed = "Request failed",
       .call = [](Services& s, Awaited<bool>& a) { s.projects.loadCloud(3, forward<ProjectFile>(a)); }},
      {.name = "create",
       .method = "POST",
       .path = "/projects",
       .successStatus = 201,
       .cap = kSmallAnswerBytes,
       .what = "the cloud request",
       .failed = "Request failed",
       .call = [](Services& s, Awaited<bool>& a) { s.projects.syncCloud(ProjectFile{}, forward<int>(a)); },
       .whole = R"({"id":5})"},
  };
}

// Where the redirect loop row sends each call: a path that redirects to itself.
const QByteArray kLoopPath = "/loop";

enum class Expect {
  tooLarge,
  timedOut,
  tooDeep,
  refused,
  typeError,
  compressed,
  badLength,
  tooManyHeaders,
  redirectLoop,
  cut,
  cutOrNotJson  // either text
};

// A body that inflates to 256 MiB of zeros, sent as "deflate" whatever the
// client asked for; made once, it is about 256 KiB.
const QByteArray& deflateBomb() {
  static const QByteArray bomb = qCompress(QByteArray(256 * kMiB, '\0'), 9).mid(4);  // zlib stream, no Qt prefix
  return bomb;
}

struct Hostile {
  const char* name;
  std::function<ScriptedReply(const Endpoint&)> reply;
  Expect expect;
  bool largeCapsOnly = false;  // a valid answer under the cap only fits the large ones
};

std::vector<Hostile> hostileAnswers() {
  return {
      {.name = "endless chunked body",
       .reply =
           [](const Endpoint& e) {
             return ScriptedReply{e.successStatus, {}, "application/json", 0, false, {}, Flow::endlessChunked};
           },
       .expect = Expect::tooLarge},
      {.name = "endless result that declares no length",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, {}, "application/json", 0, false, {}, Flow::endlessChunked};
             r.endlessPrefix = R"({"result": {"summary": {}, "mesh": {"nodes_xy_mm": )";
             return r;
           },
       .expect = Expect::tooLarge,
       .largeCapsOnly = true},
      {.name = "huge valid JSON over the cap",
       .reply =
           [](const Endpoint& e) {
             return ScriptedReply{e.successStatus, {}, "application/json",  0,
                                  false,           {}, Flow::generatedList, e.cap + kMiB};
           },
       .expect = Expect::tooLarge},
      {.name = "huge valid JSON under the cap",
       .reply =
           [](const Endpoint& e) {
             return ScriptedReply{e.successStatus, {}, "application/json",  0,
                                  false,           {}, Flow::generatedList, kUnderCapBytes};
           },
       .expect = Expect::typeError,
       .largeCapsOnly = true},
      {.name = "slow loris",
       .reply =
           [](const Endpoint& e) {
             // A start of JSON, one byte a second without end.
             return ScriptedReply{e.successStatus, "{", "application/json", 0, false, {}, Flow::oneBytePerSecond};
           },
       .expect = Expect::timedOut},
      {.name = "silent server",
       .reply =
           [](const Endpoint& e) {
             return ScriptedReply{e.successStatus, {}, "application/json", 0, true};
           },
       .expect = Expect::timedOut},
      {.name = "deeply nested",
       .reply =
           [](const Endpoint& e) {
             const qint64 depth = std::min<qint64>(e.cap / 2 - 16, 4 * kMiB);
             return ScriptedReply{e.successStatus, QByteArray(depth, '[') + QByteArray(depth, ']')};
           },
       .expect = Expect::tooDeep},
      {.name = "deflate bomb",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, deflateBomb()};
             r.extraHeaders = "Content-Encoding: deflate\r\n";
             return r;
           },
       .expect = Expect::compressed},
      {.name = "Content-Length 1e23",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, "{}"};
             r.contentLength = "1e23";
             return r;
           },
       .expect = Expect::badLength},
      {.name = "Content-Length -5",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, "{}"};
             r.contentLength = "-5";
             return r;
           },
       .expect = Expect::badLength},
      {.name = "Content-Length not a number",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, "{}"};
             r.contentLength = "lots";
             return r;
           },
       .expect = Expect::badLength},
      {.name = "10000 headers",
       .reply =
           [](const Endpoint& e) {
             // A valid body after them, on a connection left open: a client
             // that lost the body's length would wait for ever.
             ScriptedReply r{e.successStatus, "{}"};
             for (int i = 0; i < 10000; ++i) r.extraHeaders += "X-Filler-" + QByteArray::number(i) + ": x\r\n";
             r.contentLength = "2";
             return r;
           },
       .expect = Expect::tooManyHeaders},
      {.name = "300 headers",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, "{}"};
             for (int i = 0; i < 300; ++i) r.extraHeaders += "X-Filler-" + QByteArray::number(i) + ": x\r\n";
             r.contentLength = "2";
             return r;
           },
       .expect = Expect::tooManyHeaders},
      {.name = "redirect loop",
       .reply =
           [](const Endpoint&) {
             // To a place that sends the request back to itself, for ever
             // (a 302 turns any method into GET).
             ScriptedReply r{302, {}};
             r.location = kLoopPath;
             return r;
           },
       .expect = Expect::redirectLoop},
      // The call's whole answer, but less of it than it declares or without
      // its last chunk, then the connection closed or reset: each fails at
      // once, naming the cut, never as the whole answer nor as a time-out.
      {.name = "short body, then closed",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, e.whole};
             r.contentLength = "30000";
             r.ending = Ending::close;
             return r;
           },
       .expect = Expect::cut},
      {.name = "short body, then reset",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, e.whole};
             r.contentLength = "30000";
             r.ending = Ending::reset;
             return r;
           },
       .expect = Expect::cut},
      // Qt ends a chunked body at a close or a reset either as cut or, when
      // it sees the close with the last bytes, as if its last chunk had come:
      // then the half of the answer that came is refused by its reader.
      {.name = "half a chunked body, then closed",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, e.whole.left(e.whole.size() / 2)};
             r.flow = Flow::chunked;
             r.ending = Ending::close;
             return r;
           },
       .expect = Expect::cutOrNotJson},
      {.name = "half a chunked body, then reset",
       .reply =
           [](const Endpoint& e) {
             ScriptedReply r{e.successStatus, e.whole.left(e.whole.size() / 2)};
             r.flow = Flow::chunked;
             r.ending = Ending::reset;
             return r;
           },
       .expect = Expect::cutOrNotJson},
      {.name = "HTML error page",
       .reply =
           [](const Endpoint&) {
             return ScriptedReply{502,
                                  "<!DOCTYPE html><html><head><title>502</title></head><body><h1>Bad Gateway</h1>" +
                                      QByteArray(200000, ' ') + "</body></html>",
                                  "text/html"};
           },
       .expect = Expect::refused},
  };
}

QString capText(qint64 cap) {
  return cap % kMiB == 0 ? QStringLiteral("%1 MiB").arg(cap / kMiB) : QStringLiteral("%1 KiB").arg(cap / 1024);
}

QString capitalised(QString s) {
  s[0] = s[0].toUpper();
  return s;
}

QString expectedText(const Endpoint& e, Expect expect) {
  switch (expect) {
    case Expect::tooLarge:
      return QStringLiteral("The server's answer to ") + e.what + QStringLiteral(" is larger than ") + capText(e.cap);
    case Expect::timedOut:
      return capitalised(e.what) + QStringLiteral(" timed out after %1 s").arg(kTimeoutMs / 1000);
    case Expect::tooDeep:
      return e.failed + QStringLiteral(" (%1): the answer is nested too deeply").arg(e.successStatus);
    case Expect::refused:
      return e.failed +
             QStringLiteral(" (502): the server failed; try again later, or tell the server's administrator");
    case Expect::typeError:
      return QStringLiteral("Type error");  // a prefix: the record that did not fit is named after it
    case Expect::compressed:
      // Taken as sent, never inflated: more than a small cap holds, or bytes
      // that are no JSON under a large one.
      return deflateBomb().size() > e.cap
                 ? expectedText(e, Expect::tooLarge)
                 : e.failed + QStringLiteral(" (%1): the answer is not valid JSON").arg(e.successStatus);
    case Expect::badLength:
      return QStringLiteral("The server's answer to ") + e.what + QStringLiteral(" declares an impossible length");
    case Expect::tooManyHeaders:
      return QStringLiteral("The server's answer to ") + e.what + QStringLiteral(" has more headers than ...");
    case Expect::cut:
      // A prefix: how much arrived follows.
      return QStringLiteral("The connection ended before the whole answer to ") + e.what +
             QStringLiteral(" arrived (...");
    case Expect::cutOrNotJson:
      return e.failed + QStringLiteral(" (%1): the answer is not valid JSON").arg(e.successStatus);
    case Expect::redirectLoop:
      return capitalised(e.what) +
             QStringLiteral(" was redirected more than %1 times: the server sends it round in a loop")
                 .arg(HttpClient::kMaxRedirects);
  }
  return {};
}

class HostileAnswersTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // One row per call, each run by the test runner as a test of its own
  // (named at its registration below), so that the calls run side by side.
  void everyCallSurvivesEveryHostileAnswer_data() {
    QTest::addColumn<int>("call");
    const std::vector<Endpoint> calls = endpoints();
    for (std::size_t i = 0; i < calls.size(); ++i) QTest::newRow(calls[i].name) << static_cast<int>(i);
  }

  void everyCallSurvivesEveryHostileAnswer() {
    QFETCH(int, call);
    // What the first request of a process costs (the network stack, the
    // HTTP thread, the thread pool) is not a row's.
    {
      Services s;
      Awaited<bool> warm;
      s.api.submit(Json::object(), &s.context, forward<QString>(warm));
      QVERIFY(warm.waitLive(kHangGuardMs));
    }
    {
      const Endpoint e = endpoints()[static_cast<std::size_t>(call)];
      for (const Hostile& h : hostileAnswers()) {
        if (h.largeCapsOnly && e.cap < kLargeCap) continue;
        const QString row = QString::fromLatin1(e.name) + " / " + QString::fromLatin1(h.name);
        // What the rows before left behind is done with before this one starts.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const bool post = e.method == "POST";
        const int timeout = h.expect == Expect::timedOut ? kTimeoutMs : post ? kPostStallTimeoutMs : kNoTimeoutMs;
        Services s(timeout);
        s.server.script(e.method, e.path, h.reply(e));
        ScriptedReply loop{302, {}};
        loop.location = kLoopPath;
        s.server.script("GET", kLoopPath, loop);
        Awaited<bool> done;
        e.call(s, done);
        QVERIFY2(done.waitLive(kHangGuardMs), qPrintable(row));
        QVERIFY2(!done.ok(), qPrintable(row));
        const QString text = done.errorText();
        const QString expected = expectedText(e, h.expect);
        const bool prefix = h.expect == Expect::typeError || expected.endsWith(QLatin1String("..."));
        const bool matches =
            (prefix ? text.startsWith(expected.endsWith(QLatin1String("...")) ? expected.chopped(3) : expected)
                    : text == expected) ||
            (h.expect == Expect::cutOrNotJson && text.startsWith(expectedText(e, Expect::cut).chopped(3)));
        const bool stalled = post && h.expect != Expect::timedOut &&
                             text == capitalised(e.what) + QStringLiteral(" timed out after %1 s").arg(timeout / 1000);
        if (stalled) qInfo("%s: Qt stopped reading the answer; the time-out ended it", qPrintable(row));
        QVERIFY2(matches || stalled, qPrintable(row + ": " + text + " (expected " + expected + ")"));
        QVERIFY2(!text.contains(QLatin1String("html"), Qt::CaseInsensitive), qPrintable(row + ": " + text));
        // The body kept never passes the cap by more than the byte that shows
        // it was passed; an answer that failed is dropped, not kept.
        const qint64 kept = s.http->peakKeptBytes();
        const qint64 peak = s.http->peakHeldBytes();
        QVERIFY2(kept <= e.cap + 1 + kKeptBeyondCap,
                 qPrintable(row + QStringLiteral(": the client kept %1 KiB").arg(kept / 1024)));
        QVERIFY2(peak <= e.cap + 1 + kKeptBeyondCap + kUnreadBound,
                 qPrintable(row + QStringLiteral(": the client held %1 KiB").arg(peak / 1024)));
        QVERIFY2(s.http->heldBytes() == 0,
                 qPrintable(row + QStringLiteral(": %1 bytes still held after the end").arg(s.http->heldBytes())));
        qInfo("%s: kept at most %lld KiB, held %lld KiB", qPrintable(row), kept / 1024, peak / 1024);
        // The window kept answering, shown by the work the UI thread did, not
        // by a clock: it never took more than one slice of the answer in a
        // turn of its event loop, and never parsed it.
        QVERIFY2(s.http->largestTurnBytes() <= HttpClient::kSliceBytes,
                 qPrintable(row + QStringLiteral(": %1 KiB in one turn").arg(s.http->largestTurnBytes() / 1024)));
        QVERIFY2(s.http->readsOnUiThread() == 0, qPrintable(row + QStringLiteral(": read on the UI thread")));
      }
    }
  }

  // The application's own limits, per call.
  void defaultLimits() {
    const ApiLimits api;
    QCOMPARE(api.healthTimeoutMs, 4000);
    QCOMPARE(api.statusTimeoutMs, 10000);
    QCOMPARE(api.submitTimeoutMs, 30000);
    QCOMPARE(api.resultTimeoutMs, 30000);
    QCOMPARE(api.smallAnswerBytes, 64 * 1024);
    QCOMPARE(api.resultAnswerBytes, kMaxResultAnswerBytes);
    const AuthLimits auth;
    QCOMPARE(auth.timeoutMs, 10000);
    QCOMPARE(auth.answerBytes, 64 * 1024);
    const ProjectLimits projects;
    QCOMPARE(projects.timeoutMs, 30000);
    QCOMPARE(projects.listBytes, kMaxProjectListBytes);
    QCOMPARE(projects.projectBytes, kMaxProjectFileBytes + 64 * 1024);
  }
};

CORVANE_GUILESS_TEST_CLASS(HostileAnswersTest, "everyCallSurvivesEveryHostileAnswer")

}  // namespace
}  // namespace hostile_answers_test
#include "hostile_answers_test.moc"
