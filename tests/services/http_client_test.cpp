// The HTTP client's own rules: which addresses it sends to, how an answer's
// body is decoded and parsed, what of a server's text an error may show, and
// the time a steady large answer earns.
#include <QNetworkReply>
#include <QTest>

#include "api_test_server.h"
#include "service_test_support.h"
#include "services/api_errors.h"
#include "services/http_client.h"
#include "support/test_class.h"

namespace http_client_test {
namespace {

using namespace corvane;
using namespace corvane::testing;

constexpr qint64 kMiB = 1024 * 1024;
// How long an exchange may take before the test gives up on it: a hang guard.
constexpr int kHangGuardMs = 120000;
constexpr qint64 kLargeCap = 32 * kMiB;

// A client and the loopback server it talks to.
struct Exchange {
  ApiTestServer server;
  std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
  QObject context;
};

class HttpClientTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void bodyCharsets() {
    const QByteArray utf8 = "caf\xc3\xa9";
    QCOMPARE(decodeBody(utf8, "application/json"), QString::fromUtf8(utf8));
    QCOMPARE(decodeBody(utf8, "application/json; charset=utf-8"), QString::fromUtf8(utf8));
    QCOMPARE(decodeBody(utf8, "text/html; charset=\"UTF-8\""), QString::fromUtf8(utf8));
    QCOMPARE(decodeBody(utf8, ""), QString::fromLatin1(utf8));
    QCOMPARE(decodeBody(utf8, "text/plain"), QString::fromLatin1(utf8));
    QCOMPARE(decodeBody(utf8, "application/json; charset=no-such-set"), QString::fromLatin1(utf8));
    QCOMPARE(decodeBody("\xe9", "text/plain; charset=ISO-8859-1"), QStringLiteral("\u00e9"));
  }

  void deeplyNestedAnswerIsRefused() {
    QVERIFY_THROWS_EXCEPTION(AnswerTooDeepError, parseAnswer(QString(100000, QLatin1Char('['))));
    // Brackets inside texts do not count.
    const QString text = QStringLiteral("{\"a\": \"") + QString(1000, QLatin1Char('[')) + QStringLiteral("\"}");
    QCOMPARE(parseAnswer(text)["a"].get<std::string>().size(), 1000u);
  }

  // Only http and https addresses with a host are sent to; any other is
  // refused from the event loop, never inside send(), and no reply is made.
  void refusedAddresses() {
    struct Case {
      const char* url;
      bool sent;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8000/health", true},
        {"HTTPS://api.example.org/x", true},
        {"file:///etc/passwd", false},
        {"qrc:///index.json", false},
        {"ftp://files.example.org/x", false},
        {"javascript://x", false},
        {"http://", false},
        {"127.0.0.1:8000/health", false},
        {"", false},
    };
    for (const Case& c : cases) QVERIFY2(isHttpAddress(QString::fromLatin1(c.url)) == c.sent, c.url);
    HttpClient http;
    QObject ctx;
    for (const Case& c : cases) {
      if (c.sent) continue;
      HttpRequest request;
      request.url = QString::fromLatin1(c.url);
      Awaited<HttpResponse> done;
      QVERIFY2(http.send(request, &ctx, done.done()).isNull(), c.url);
      QVERIFY2(done.calls == 0, c.url);
      QVERIFY2(done.wait(), c.url);
      QVERIFY2(done.failedWith<HttpClientException>(), c.url);
      QCOMPARE(done.calls, 1);
    }
  }

  // The UTF-8 text of a body and its parse follow the same charset rule as
  // text(), whether or not the bytes can be taken as they are.
  void utf8AndParseFollowTheCharset() {
    struct Case {
      QByteArray body;
      QByteArray contentType;
      std::string text;
    };
    const Case cases[] = {
        {"\"caf\xc3\xa9\"", "application/json", "caf\xc3\xa9"},
        {"\"caf\xc3\xa9\"", "text/plain; charset=\"utf8\"", "caf\xc3\xa9"},
        {"\"caf\xe9\"", "application/json; charset=ISO-8859-1", "caf\xc3\xa9"},
        {"\"caf\xe9\"", "text/plain", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
      const HttpResponse response{200, c.body, c.contentType};
      QCOMPARE(response.utf8(), "\"" + c.text + "\"");
      QCOMPARE(parseAnswer(response).get<std::string>(), c.text);
    }
  }

  // What a server's text may add to an error: trimmed, control characters
  // as spaces, at most kMaxDetailChars characters and never half a character.
  void serverTextIsClipped() {
    const QString emoji = QStringLiteral("\U0001F600");
    const QPair<QString, QString> cases[] = {
        {QStringLiteral("  plain  "), QStringLiteral("plain")},
        {QStringLiteral("a\nb\tc\x1b[31m"), QStringLiteral("a b c [31m")},
        {QString(kMaxDetailChars + 50, QLatin1Char('x')), QString(kMaxDetailChars, QLatin1Char('x'))},
        // The 200th character would be the first half of the emoji.
        {QString(kMaxDetailChars - 1, QLatin1Char('x')) + emoji, QString(kMaxDetailChars - 1, QLatin1Char('x'))},
        {QString(kMaxDetailChars - 2, QLatin1Char('x')) + emoji,
         QString(kMaxDetailChars - 2, QLatin1Char('x')) + emoji},
        {QString(), QString()},
    };
    for (const auto& [in, out] : cases) QCOMPARE(clipServerText(in), out);
  }

  // A success answer that is not JSON names its status and what is wrong,
  // never the answer itself.
  void malformedAnswerTexts() {
    const QString tooDeep = QString(100, QLatin1Char('['));
    try {
      parseAnswer(tooDeep);
      QFAIL("a too deep answer parsed");
    } catch (const JsonParseError& e) {
      QCOMPARE(malformedAnswerText(QStringLiteral("Submit failed"), 202, e),
               QStringLiteral("Submit failed (202): the answer is nested too deeply"));
    }
    try {
      parseAnswer(QStringLiteral("<html>secret</html>"));
      QFAIL("an HTML page parsed");
    } catch (const JsonParseError& e) {
      QCOMPARE(malformedAnswerText(QStringLiteral("Status failed"), 200, e),
               QStringLiteral("Status failed (200): the answer is not valid JSON"));
      QVERIFY(!QString::fromUtf8(e.what()).contains(QLatin1String("secret")));
    }
  }

  // An answer is whole when it brought what it declared, when its chunks
  // ended, or when nothing declared its end but the close. One shorter than
  // its Content-Length fails with how much came, whatever the connection did
  // after (closed or reset); the time-out is far off, so only the cut can end
  // these exchanges. (Qt ends a chunked body at a close as if its last chunk
  // had come, so a chunked answer cut short is left to its reader, whose
  // JSON then ends too early: the hostile-answer rows.)
  void cutAnswersFailNamingTheCut() {
    struct Case {
      const char* name;
      ScriptedReply reply;
      QString error;  // empty: the whole answer, `body` as sent
    };
    const QByteArray body = R"([{"id":1,"name":"a","updated_at":"2026-12-15T10:00:00Z"}])";
    const QString cut = QStringLiteral(
        "The connection ended before the whole answer to the list arrived (%1). Try "
        "again; if it keeps happening, the server or the network between breaks off "
        "its answers.");
    auto reply = [&](Flow flow, QByteArray length, Ending ending) {
      ScriptedReply r{200, body};
      r.flow = flow;
      r.contentLength = std::move(length);
      r.ending = ending;
      return r;
    };
    const QString of30000 = QStringLiteral("%1 of 30000 bytes").arg(body.size());
    const Case cases[] = {
        {"whole, with its length", reply(Flow::whole, {}, Ending::asFlowSays), {}},
        {"whole, chunked", reply(Flow::chunked, {}, Ending::asFlowSays), {}},
        {"whole, ended by the close", reply(Flow::untilClose, {}, Ending::close), {}},
        {"short, then closed", reply(Flow::whole, "30000", Ending::close), cut.arg(of30000)},
        {"short, then reset", reply(Flow::whole, "30000", Ending::reset), cut.arg(of30000)},
    };
    for (const Case& c : cases) {
      Exchange s;
      s.server.script("GET", "/list", c.reply);
      HttpRequest request;
      request.url = s.server.base() + QStringLiteral("/list");
      request.what = QStringLiteral("the list");
      request.timeoutMs = 60000;
      Awaited<HttpResponse> done;
      s.http->send(request, &s.context, done.done());
      QVERIFY2(done.waitLive(kHangGuardMs), c.name);
      if (c.error.isEmpty()) {
        QVERIFY2(done.ok(), qPrintable(QString::fromLatin1(c.name) + ": " + done.errorText()));
        QCOMPARE(done.outcome->value().body, body);
      } else {
        QVERIFY2(done.failedWith<HttpCutAnswerError>(),
                 qPrintable(QString::fromLatin1(c.name) + ": " + done.errorText()));
        QCOMPARE(done.errorText(), c.error);
      }
      QCOMPARE(s.http->heldBytes(), qint64(0));
    }
  }

  // Qt sends header values as they are given: one with a line break would
  // end there and start a header of the sender's choosing. Such a request is
  // refused before anything is sent.
  void headerWithALineBreakIsNotSent() {
    Exchange s;
    const QByteArray values[] = {"Bearer a\r\nX-Injected: 1", "Bearer a\nX-Injected: 1", QByteArray("a\0b", 3)};
    for (const QByteArray& value : values) {
      HttpRequest request;
      request.url = s.server.base() + QStringLiteral("/health");
      request.what = QStringLiteral("the check");
      request.headers = {{"Authorization", value}};
      Awaited<HttpResponse> done;
      QVERIFY(s.http->send(request, &s.context, done.done()).isNull());
      QVERIFY(done.wait());
      QVERIFY(done.failedWith<HttpRefusedRequestError>());
      QCOMPARE(
          done.errorText(),
          QStringLiteral("The check was not sent: its Authorization header holds a line break or a NUL character."));
    }
    QVERIFY(s.server.requests.empty());
  }

  // A failure without an answer reads as what happened and what to check,
  // never as a class name or Qt's bare words.
  void transportFailureTexts() {
    HttpClient http;
    QObject ctx;
    HttpRequest refused;
    refused.url = QStringLiteral("http://127.0.0.1:1/health");
    Awaited<HttpResponse> a;
    http.send(refused, &ctx, a.done());
    QVERIFY(a.wait());
    QVERIFY(a.failedWith<HttpClientException>());
    QCOMPARE(a.errorText(), QStringLiteral("Connection refused by 127.0.0.1:1: no server answers there. Check the "
                                           "Backend URL and that the server is running."));

    Exchange s;
    s.server.script("GET", "/slow", {200, "{}", "application/json", 0, true});
    HttpRequest stopped;
    stopped.url = s.server.base() + QStringLiteral("/slow");
    stopped.what = QStringLiteral("the cloud request");
    Awaited<HttpResponse> b;
    QPointer<QNetworkReply> reply = s.http->send(stopped, &s.context, b.done());
    QVERIFY(QTest::qWaitFor([&] { return !s.server.requests.empty(); }, 60000));
    reply->abort();
    QVERIFY(b.wait());
    QCOMPARE(b.errorText(), QStringLiteral("The cloud request was stopped before its answer arrived."));

    HttpRequest ftp;
    ftp.url = QStringLiteral("ftp://files.example.org/x");
    Awaited<HttpResponse> c;
    http.send(ftp, &ctx, c.done());
    QVERIFY(c.wait());
    QCOMPARE(c.errorText(), QStringLiteral("The Backend URL must be an http:// or https:// address with a server "
                                           "name; this one is not: ftp://files.example.org/x"));
  }

  // A large answer that keeps coming gets more time: here a second per MiB
  // received, on top of the exchange's own time-out. The server sends a
  // whole number of MiB and then goes silent, so that only the time-out ends
  // the exchange, and its text names what the bytes earned. The base
  // time-out leaves the local server many times what it needs for those
  // bytes on any machine; one that trickles earns nothing (the slow-loris
  // rows of the hostile-answer tests).
  void steadyLargeAnswerEarnsTime() {
    constexpr int kBaseMs = 5000;
    constexpr qint64 kSentMiB = 4;
    Exchange s;
    ScriptedReply stalled{200, {}, "application/json", 0, false, {}, Flow::generatedList, 24 * kMiB};
    // The opening bracket and whole elements, past kSentMiB MiB by a few bytes.
    stalled.stallAfterBytes = kSentMiB * kMiB + 22;
    s.server.script("GET", "/big", stalled);
    HttpRequest request;
    request.url = s.server.base() + QStringLiteral("/big");
    request.what = QStringLiteral("the large request");
    request.timeoutMs = kBaseMs;
    request.extraMsPerMiB = 1000;
    request.maxBodyBytes = kLargeCap;
    Awaited<HttpResponse> done;
    s.http->send(request, &s.context, done.done());
    QVERIFY(done.waitLive(kHangGuardMs));
    QCOMPARE(done.errorText(), QStringLiteral("The large request timed out after %1 s").arg(kBaseMs / 1000 + kSentMiB));
    QCOMPARE(s.http->heldBytes(), qint64(0));
  }
};

CORVANE_GUILESS_TEST_CLASS(HttpClientTest)

}  // namespace
}  // namespace http_client_test
#include "http_client_test.moc"
