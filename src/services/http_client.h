#pragma once
// The one place that talks HTTP for the REST client, the sign-in service and
// the project service, with the rules every call shares:
//  - only http and https addresses are sent to (QNetworkAccessManager would
//    otherwise also read file: and qrc: addresses);
//  - a redirect is followed only to the same scheme, host and port, so a
//    bearer token never reaches another host;
//  - the answer is read as it arrives, through a bounded read buffer, and the
//    exchange is ended the moment the body passes the request's cap (Qt's own
//    size signals come too late to stop it from buffering an endless body);
//  - the UI thread takes at most kSliceBytes of an answer per turn of its
//    event loop, straight into a body reserved up to the cap, so that no turn
//    copies a large body to grow it;
//  - an exchange that fails (cap, time-out, a reader's error) stops taking
//    bytes and drops what it kept at once, before Qt has wound it up;
//  - every exchange has a time-out for the whole of it, answer included;
//  - the body text is decoded by the charset its Content-Type names;
//  - the answer is asked for uncompressed (Accept-Encoding: identity), so
//    the caps count the bytes that are kept; a Content-Length that is no
//    byte count is refused at once, and a redirect loop is named as one;
//  - an answer that brought fewer bytes than its Content-Length, or whose
//    connection broke under it, fails as cut, never as a whole answer;
//  - no request goes out with a line break or a NUL in a header.
// Every completion arrives from the event loop, never inside send().
#include <atomic>
#include <condition_variable>
#include <deque>
#include <istream>
#include <memory>
#include <mutex>
#include <streambuf>

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QThread>

#include "models/json.h"
#include "services/background.h"
#include "services/outcome.h"

class QNetworkReply;

namespace corvane {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The body of an answer handed on as it arrives to a reader on another
// thread, which reads it as a std::istream that waits for more bytes. The
// client stops taking bytes from the connection while kQueuedBytes are
// unread, so a reader slower than the network holds the answer back instead
// of letting it pile up.
//
//   auto stream = BodyStream::create();
//   request.bodyStream = stream;                        // the client fills it
//   runInBackground(ctx, [stream] { return read(stream->in()); }, done);
class BodyStream : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kQueuedBytes = 4 * 1024 * 1024;

  // Owned by shared pointers, released on the thread that made it.
  static std::shared_ptr<BodyStream> create();

  // The client's side.
  void push(QByteArray bytes);
  // The body ended: the reader gets what is queued, then the end.
  void close();
  // The exchange failed: the reader gets the end at once. Nothing once closed.
  void abort();
  bool full() const;
  // Bytes pushed that the reader has not taken yet.
  qint64 queued() const;

  // The reader's side: blocks until bytes arrive or the body ends.
  std::istream& in() { return stream_; }

 Q_SIGNALS:
  // The reader took bytes and the queue has room again (from its thread).
  void drained();

 private:
  BodyStream();
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(BodyStream& owner) : owner_(owner) {}

   protected:
    int_type underflow() override;

   private:
    BodyStream& owner_;
    QByteArray current_;
  };

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<QByteArray> chunks_;
  qint64 queued_ = 0;
  bool closed_ = false;
  bool aborted_ = false;
  Buffer buffer_;
  std::istream stream_;
};

// Limits of one exchange with the API server.
inline constexpr int kDefaultTimeoutMs = 30000;
// Answers that are only a few fields (a status, a task id, a user, a token).
inline constexpr qint64 kSmallAnswerBytes = 64 * 1024;
// The body of an answer with another status than the one the call waits
// for: only the start of it is kept, enough for a "detail" text.
inline constexpr qint64 kErrorBodyBytes = 64 * 1024;

struct HttpRequest {
  QByteArray method = "GET";
  QString url;
  HttpHeaders headers;
  QByteArray body;
  // Names the request in error texts ("the sign-in", "the status request").
  QString what = QStringLiteral("the request");
  int timeoutMs = kDefaultTimeoutMs;  // the whole exchange, answer included
  // A large answer: the time-out grows by this much for every whole MiB of
  // the body received, so a slow but steady download of a legitimate large
  // answer ends, while one byte a second never earns more time.
  int extraMsPerMiB = 0;
  qint64 maxBodyBytes = kSmallAnswerBytes;  // the answer with successStatus
  int successStatus = 200;
  // When set, the body of the answer with successStatus goes here as it
  // arrives (closed at its end, aborted when the exchange fails) and the
  // response's body stays empty; any other answer's body is kept as always.
  std::shared_ptr<BodyStream> bodyStream;
};

struct HttpResponse {
  int status = 0;
  QByteArray body;
  QByteArray contentType;  // the Content-Type header as sent, empty when absent
  // The answer had another status than the one waited for and its body was
  // longer than kErrorBodyBytes: `body` holds its start only.
  bool truncated = false;

  // The body decoded by the charset rule (decodeBody).
  QString text() const;
  // The same text as UTF-8 bytes, without a copy through UTF-16 when the
  // body already is UTF-8.
  std::string utf8() const;
};

// The charset that `contentType` names when it is a known encoding; UTF-8 for
// "application/json" without a charset; Latin-1 in every other case.
QString decodeBody(const QByteArray& body, const QByteArray& contentType);

// JSON text of a server answer. Answers nested deeper than kMaxAnswerDepth are
// refused before parsing (JsonDepthError), so that no later copy or text form
// of a hostile answer recurses without bound; text that is not JSON fails with
// JsonParseError, whose message never quotes the answer.
inline constexpr int kMaxAnswerDepth = kMaxJsonDepth;
Json parseAnswer(const QString& text);
Json parseAnswer(const HttpResponse& response);

// What a refused answer may add to an error text: its "detail" string when it
// is a JSON object with one, else its plain text; at most the first
// kMaxDetailChars characters, line breaks and other control characters as
// spaces. Nothing for an HTML page or an empty body.
inline constexpr int kMaxDetailChars = 200;
QString answerDetail(const HttpResponse& response);
// A text from the server as an error text may hold it: trimmed, at most the
// first kMaxDetailChars characters, control characters as spaces.
QString clipServerText(const QString& text);
// The error text of a success answer that is not JSON: `failed` (the
// call's failure text, "Submit failed"), the status code, and what is wrong
// ("the answer is not valid JSON", "the answer is nested too deeply").
QString malformedAnswerText(const QString& failed, int status, const JsonParseError& error);
// "<failed> (<status>)" followed by what that status asks of the user, for
// a refused answer without a text of its own: "Request failed (307): the
// server sent the request on with a redirect that the client does not
// follow; check the Backend URL".
QString refusedStatusText(const QString& failed, int status);
// "<failed> (<status>)" followed by ": " and answerDetail when there is one,
// else refusedStatusText.
QString withDetail(const QString& failed, const HttpResponse& response);

// True for an address the client sends to: a valid http or https URL with a host.
bool isHttpAddress(const QString& url);

class HttpClient;

// Sends the request and, for an HTTP answer, runs `read` on it off the UI
// thread (parsing a large answer there would freeze the window); `done`
// gets read's value or what it threw, or the transport failure.
template <typename T>
QPointer<QNetworkReply> sendAndRead(HttpClient& http, const HttpRequest& request, QObject* context,
                                    std::function<T(const HttpResponse&)> read, Done<T> done);

class HttpClient : public QObject {
  Q_OBJECT
 public:
  // Bytes Qt may hold for a reply before this client has read them.
  static constexpr qint64 kReadBufferBytes = 256 * 1024;
  // The most of an answer the UI thread takes in one turn of its event loop;
  // the rest waits for the next turn, so the window keeps answering.
  static constexpr qint64 kSliceBytes = kReadBufferBytes;
  // A body is reserved up to its cap (virtual memory until it is written)
  // when the cap is at most this; larger caps grow as the body does.
  static constexpr qint64 kReserveBytes = 64 * 1024 * 1024;
  // Redirects followed (same origin only) before the request fails as a loop.
  static constexpr int kMaxRedirects = 5;
  // An answer's headers, by count and by size (names and values): a few
  // dozen is what servers send; beyond these the answer is refused.
  static constexpr int kMaxHeaderFields = 200;
  static constexpr qint64 kMaxHeaderBytes = 64 * 1024;

  explicit HttpClient(QObject* parent = nullptr);

  // Sends the request; `done` runs once, on the event loop, unless `context`
  // is destroyed first. A transport failure (no HTTP answer) is an
  // HttpClientException, a time-out an HttpTimeoutError, an answer over the
  // cap an HttpAnswerTooLargeError, an answer cut short an
  // HttpCutAnswerError, a header with a line break an
  // HttpRefusedRequestError; every other HTTP answer, whatever its
  // status, is a response. The returned reply may be aborted (it then completes with a
  // failure); it is null when the address was refused.
  QPointer<QNetworkReply> send(const HttpRequest& request, QObject* context, Done<HttpResponse> done);

  // What this client's answers cost, apart from the rest of the program: the
  // bytes its exchanges held at one time (bodies kept, bytes queued for a
  // streamed reader, and what Qt had received for them and not yet handed
  // over), now and at most since the client was made. Sampled each time an
  // answer is read; an exchange that ends holds nothing.
  qint64 heldBytes() const { return held_->now; }
  qint64 peakHeldBytes() const { return held_->peak; }
  // The same without what Qt holds unread: the bodies kept and the bytes
  // queued for readers, which the caps and the queue's size bound. (Qt may
  // receive well past its read buffer before the first readyRead, when its
  // data signals are merged.)
  qint64 peakKeptBytes() const { return held_->keptPeak; }
  // The work the UI thread did for this client's answers, as counts rather
  // than times, so that a test can show the window never waits on an
  // answer whatever the machine's load: the most bytes of an answer taken in
  // one turn of the event loop, and how many answers were read (parsed) on
  // the UI thread instead of the pool.
  qint64 largestTurnBytes() const { return held_->largestTurn; }
  int readsOnUiThread() const { return uiReads_->load(); }

 private:
  class InFlight;
  struct Held {
    qint64 now = 0;
    qint64 peak = 0;
    qint64 kept = 0;
    qint64 keptPeak = 0;
    qint64 largestTurn = 0;
  };
  QNetworkAccessManager manager_;
  // Shared with the exchanges, which may end after the client.
  std::shared_ptr<Held> held_ = std::make_shared<Held>();
  std::shared_ptr<std::atomic<int>> uiReads_ = std::make_shared<std::atomic<int>>(0);

  template <typename T>
  friend QPointer<QNetworkReply> sendAndRead(HttpClient&, const HttpRequest&, QObject*,
                                             std::function<T(const HttpResponse&)>, Done<T>);
};

template <typename T>
QPointer<QNetworkReply> sendAndRead(HttpClient& http, const HttpRequest& request, QObject* context,
                                    std::function<T(const HttpResponse&)> read, Done<T> done) {
  QPointer<QObject> ctx(context);
  return http.send(request, context,
                   [ctx, read = std::move(read), done, uiReads = http.uiReads_](Outcome<HttpResponse> r) {
                     if (!r.ok()) return done(Outcome<T>::failure(r.error()));
                     if (!ctx) return;
                     auto response = std::make_shared<const HttpResponse>(std::move(r.value()));
                     QThread* const ui = ctx->thread();
                     runInBackground<T>(
                         ctx,
                         [read, response, uiReads, ui] {
                           if (QThread::currentThread() == ui) ++*uiReads;
                           return read(*response);
                         },
                         done);
                   });
}

}  // namespace corvane
