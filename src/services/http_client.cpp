#include "services/http_client.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include "services/api_errors.h"

namespace corvane {

QString HttpResponse::text() const { return decodeBody(body, contentType); }

QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
  const QList<QByteArray> parts = contentType.split(';');
  const QByteArray mediaType = parts.value(0).trimmed().toLower();
  QByteArray charset;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray param = parts[i].trimmed();
    const qsizetype eq = param.indexOf('=');
    if (eq < 0 || param.left(eq).trimmed().toLower() != "charset") continue;
    charset = param.mid(eq + 1).trimmed();
    if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
      charset = charset.mid(1, charset.size() - 2);
  }
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) return decoder.decode(body);
  } else if (mediaType == "application/json") {
    return QString::fromUtf8(body);
  }
  return QString::fromLatin1(body);
}

Json parseAnswer(const QString& text) { return parseJson(text.toStdString(), kMaxAnswerDepth); }

namespace {

// True when the body's bytes already are its UTF-8 text: a UTF-8 charset, or
// JSON without a charset.
bool bodyIsUtf8(const QByteArray& contentType) {
  const QList<QByteArray> parts = contentType.split(';');
  const QByteArray mediaType = parts.value(0).trimmed().toLower();
  QByteArray charset;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray param = parts[i].trimmed();
    const qsizetype eq = param.indexOf('=');
    if (eq >= 0 && param.left(eq).trimmed().toLower() == "charset") charset = param.mid(eq + 1).trimmed().toLower();
  }
  if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
    charset = charset.mid(1, charset.size() - 2);
  return charset == "utf-8" || charset == "utf8" || (charset.isEmpty() && mediaType == "application/json");
}

}  // namespace

Json parseAnswer(const HttpResponse& response) {
  // A large answer is parsed where it lies, without a copy.
  if (bodyIsUtf8(response.contentType)) {
    return parseJson(std::string_view(response.body.constData(), static_cast<std::size_t>(response.body.size())),
                     kMaxAnswerDepth);
  }
  return parseJson(response.utf8(), kMaxAnswerDepth);
}

std::string HttpResponse::utf8() const {
  if (bodyIsUtf8(contentType)) return body.toStdString();
  return text().toStdString();
}

QString clipServerText(const QString& text) {
  QString out = text.trimmed();
  if (out.size() > kMaxDetailChars) {
    out.truncate(kMaxDetailChars);
    if (out.back().isHighSurrogate()) out.chop(1);
  }
  for (QChar& c : out) {
    if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  }
  return out;
}

QString answerDetail(const HttpResponse& response) {
  const QByteArray mediaType = response.contentType.split(';').value(0).trimmed().toLower();
  if (mediaType == "text/html" || mediaType == "application/xhtml+xml") return {};
  // Only the start is needed: never decode a whole large body for it.
  HttpResponse head = response;
  if (head.body.size() > 4 * kMaxDetailChars) head.body.truncate(4 * kMaxDetailChars);
  const QString text = head.text().trimmed();
  // Markup of any kind is not shown: a page is no message.
  if (text.startsWith(QLatin1Char('<'))) return {};
  return clipServerText(text);
}

QString malformedAnswerText(const QString& failed, int status, const JsonParseError& error) {
  const bool deep = dynamic_cast<const JsonDepthError*>(&error) != nullptr;
  return failed + QStringLiteral(" (%1): ").arg(status) +
         (deep ? QStringLiteral("the answer is nested too deeply") : QStringLiteral("the answer is not valid JSON"));
}

QString refusedStatusText(const QString& failed, int status) {
  QString advice;
  if (status >= 300 && status < 400) {
    advice = QStringLiteral(
        "the server sent the request on with a redirect that the client does not follow; check "
        "the Backend URL");
  } else if (status == 401 || status == 403) {
    advice = QStringLiteral("the server did not accept the sign-in; sign in again");
  } else if (status == 404 || status == 405) {
    advice = QStringLiteral("the server offers no such service at this address; check the Backend URL");
  } else if (status == 408 || status == 429) {
    advice = QStringLiteral("the server is busy; try again in a moment");
  } else if (status >= 400 && status < 500) {
    advice = QStringLiteral(
        "the server refused the request; the server may be of another version than this "
        "program");
  } else if (status >= 500 && status < 600) {
    advice = QStringLiteral("the server failed; try again later, or tell the server's administrator");
  } else {
    advice = QStringLiteral("the server answered with a status this request does not expect; check the Backend URL");
  }
  return failed + QStringLiteral(" (%1): ").arg(status) + advice;
}

QString withDetail(const QString& failed, const HttpResponse& response) {
  const QString detail = answerDetail(response);
  return detail.isEmpty() ? refusedStatusText(failed, response.status)
                          : failed + QStringLiteral(" (%1): ").arg(response.status) + detail;
}

bool isHttpAddress(const QString& url) {
  const QUrl u(url);
  if (!u.isValid() || u.host().isEmpty()) return false;
  const QString scheme = u.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::shared_ptr<BodyStream> BodyStream::create() {
  return std::shared_ptr<BodyStream>(new BodyStream, [](BodyStream* s) {
    // A QObject ends on its own thread; the reader may drop it last.
    if (QThread::currentThread() == s->thread()) {
      delete s;
    } else {
      s->deleteLater();
    }
  });
}

BodyStream::BodyStream() : buffer_(*this), stream_(&buffer_) {}

void BodyStream::push(QByteArray bytes) {
  if (bytes.isEmpty()) return;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || aborted_) return;
    queued_ += bytes.size();
    chunks_.push_back(std::move(bytes));
  }
  arrived_.notify_one();
}

void BodyStream::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  arrived_.notify_one();
}

void BodyStream::abort() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    aborted_ = true;
    chunks_.clear();
    queued_ = 0;
  }
  arrived_.notify_one();
}

bool BodyStream::full() const {
  std::lock_guard lock(mutex_);
  return queued_ >= kQueuedBytes;
}

qint64 BodyStream::queued() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

BodyStream::Buffer::int_type BodyStream::Buffer::underflow() {
  std::unique_lock lock(owner_.mutex_);
  current_.clear();  // the reader is done with the last chunk
  owner_.arrived_.wait(lock, [this] { return owner_.aborted_ || owner_.closed_ || !owner_.chunks_.empty(); });
  if (owner_.aborted_ || owner_.chunks_.empty()) {
    setg(nullptr, nullptr, nullptr);
    return traits_type::eof();
  }
  current_ = std::move(owner_.chunks_.front());
  owner_.chunks_.pop_front();
  const bool wasFull = owner_.queued_ >= kQueuedBytes;
  owner_.queued_ -= current_.size();
  const bool room = wasFull && owner_.queued_ < kQueuedBytes;
  lock.unlock();
  if (room) Q_EMIT owner_.drained();
  char* begin = current_.data();
  setg(begin, begin, begin + current_.size());
  return traits_type::to_int_type(*begin);
}

HttpClient::HttpClient(QObject* parent) : QObject(parent) {
  manager_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

namespace {

QString capitalised(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

QString sizeText(qint64 bytes) {
  if (bytes % (1024 * 1024) == 0) return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
  if (bytes % 1024 == 0) return QStringLiteral("%1 KiB").arg(bytes / 1024);
  return QStringLiteral("%1 bytes").arg(bytes);
}

// Calls `before` ahead of every queued call to the reply it watches. Qt
// delivers an answer's data to the reply by queued calls and emits readyRead
// only for the last of those that are queued at once, so on a busy UI thread
// an endless answer would pile up in the reply unseen; taking what arrived
// before each delivery keeps the unread bytes to about one delivery.
class DeliveryWatch : public QObject {
 public:
  DeliveryWatch(QObject* watched, std::function<void()> before) : QObject(watched), before_(std::move(before)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) before_();
    return false;
  }

 private:
  std::function<void()> before_;
};

// The byte count of a Content-Length value: decimal digits only (with the
// blanks around them), at most 18 of them so that it fits; nothing otherwise.
std::optional<qint64> declaredLength(const QByteArray& value) {
  const QByteArray digits = value.trimmed();
  if (digits.isEmpty() || digits.size() > 18) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return digits.toLongLong();
}

// Room for the whole body at once: the answer's declared length when the cap
// allows it, else the cap itself (plus the byte that shows it was passed).
qint64 reservation(const QNetworkReply* reply, qint64 cap) {
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() >= 0 && length.toLongLong() <= cap) return length.toLongLong();
  return cap < HttpClient::kReserveBytes ? cap + 1 : 0;
}

// The scheme, host and port of `location` (resolved against `from`), for a
// text about a redirect; empty when it names none.
QString originOf(const QByteArray& location, const QUrl& from) {
  const QUrl target = from.resolved(QUrl::fromEncoded(location));
  if (!target.isValid() || target.host().isEmpty()) return {};
  QString origin = target.scheme() + QStringLiteral("://") + target.host();
  if (target.port() >= 0) origin += QLatin1Char(':') + QString::number(target.port());
  return clipServerText(origin);
}

// The sentence of a failure without an answer: what happened to `what` and
// what the user can check.
HttpClientException transportFailure(const QNetworkReply& reply, const QString& what, const QUrl& url) {
  const QString host = url.port() >= 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
  switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
      return HttpClientException(QStringLiteral("Connection refused by %1: no server answers there. Check the "
                                                "Backend URL and that the server is running.")
                                     .arg(host));
    case QNetworkReply::HostNotFoundError:
      return HttpClientException(
          QStringLiteral("Failed host lookup: the server name %1 is not known. Check the Backend URL and your "
                         "network connection.")
              .arg(url.host()));
    case QNetworkReply::RemoteHostClosedError:
      return HttpClientException(QStringLiteral("Cannot reach the server at %1: it closed the connection before it "
                                                "answered %2. Try again; if it keeps happening, check the Backend URL.")
                                     .arg(host, what));
    case QNetworkReply::TimeoutError:
      return HttpClientException(
          QStringLiteral("Cannot reach %1: the connection timed out. Check your network connection.").arg(host));
    case QNetworkReply::OperationCanceledError:
      return HttpClientException(capitalised(what) + QStringLiteral(" was stopped before its answer arrived."), false);
    case QNetworkReply::InsecureRedirectError: {
      const QString target = originOf(reply.rawHeader("Location"), url);
      return HttpClientException(
          QStringLiteral("The server sent %1 on to another address%2. Requests are only followed on the same "
                         "server, so that the sign-in never goes elsewhere: set the Backend URL to the address "
                         "the server names, if you trust it.")
              .arg(what, target.isEmpty() ? QString() : QStringLiteral(" (") + target + QLatin1Char(')')),
          false);
    }
    case QNetworkReply::SslHandshakeFailedError:
      return HttpClientException(QStringLiteral("The secure connection to %1 could not be set up (%2). Check the "
                                                "Backend URL and the server's certificate.")
                                     .arg(host, reply.errorString()),
                                 false);
    case QNetworkReply::ProtocolUnknownError:
      return HttpClientException(
          QStringLiteral("The server sent %1 on to an address that is not http or https. Check the Backend URL.")
              .arg(what),
          false);
    default:
      return HttpClientException(
          QStringLiteral("Cannot reach %1 (%2). Check the Backend URL and your network connection.")
              .arg(host, reply.errorString()));
  }
}

// True for a failure of the connection itself after the answer began: the
// bytes that came are not the whole answer.
bool connectionBroke(QNetworkReply::NetworkError error) {
  return error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError &&
         error != QNetworkReply::OperationCanceledError && error != QNetworkReply::TooManyRedirectsError &&
         error != QNetworkReply::InsecureRedirectError;
}

HttpCutAnswerError cutAnswer(const QString& what, qint64 received, std::optional<qint64> declared) {
  const QString amount = declared ? QStringLiteral("%1 of %2 bytes").arg(received).arg(*declared)
                                  : QStringLiteral("%1 bytes").arg(received);
  return HttpCutAnswerError(QStringLiteral("The connection ended before the whole answer to ") + what +
                            QStringLiteral(" arrived (") + amount +
                            QStringLiteral("). Try again; if it keeps happening, the server or the network "
                                           "between breaks off its answers."));
}

// Why the request is not sent at all; null when it goes.
std::exception_ptr refusedRequest(const HttpRequest& request) {
  if (!isHttpAddress(request.url)) {
    return std::make_exception_ptr(
        HttpClientException(QStringLiteral("The Backend URL must be an http:// or https:// address with a server "
                                           "name; this one is not: ") +
                            clipServerText(request.url)));
  }
  // Qt sends header values as they are: a line break would end the header
  // and start another of the sender's choosing.
  for (const auto& [name, value] : request.headers) {
    if (value.contains('\r') || value.contains('\n') || value.contains('\0') || name.contains('\r') ||
        name.contains('\n') || name.contains('\0') || name.contains(':')) {
      return std::make_exception_ptr(
          HttpRefusedRequestError(capitalised(request.what) + QStringLiteral(" was not sent: its ") +
                                  QString::fromLatin1(name.left(64)).simplified() +
                                  QStringLiteral(" header holds a line break or a NUL character.")));
    }
  }
  return nullptr;
}

QNetworkRequest networkRequest(const HttpRequest& request) {
  QNetworkRequest req{QUrl(request.url)};
  // Same scheme, host and port only: a redirect elsewhere fails the request
  // instead of carrying its headers (the bearer token) along.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  req.setMaximumRedirectsAllowed(HttpClient::kMaxRedirects);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
  // The body as sent is the body as counted: a compressed answer that Qt
  // inflated unseen would pass every cap by its compression ratio.
  req.setRawHeader("Accept-Encoding", "identity");
  return req;
}

}  // namespace

// One request in flight: what its answer has brought so far, why the client
// ended it, if it did, and the steps that take the answer as it arrives and
// end the exchange. Shared by the handlers of its reply, which go with it.
class HttpClient::InFlight : public std::enable_shared_from_this<InFlight> {
 public:
  InFlight(QNetworkReply* reply, const HttpRequest& request, std::shared_ptr<Held> held, QObject* context,
           Done<HttpResponse> done)
      : reply_(reply),
        what_(request.what),
        maxBody_(request.maxBodyBytes),
        successStatus_(request.successStatus),
        stream_(request.bodyStream),
        held_(std::move(held)),
        context_(context),
        done_(std::move(done)) {}

  // Connects the steps to the reply's signals.
  void listen();
  void armTimeout(int baseMs, int extraMsPerMiB);

 private:
  // Books what the exchange holds now: `ended`, nothing.
  void account(bool ended);
  // Ends the exchange with `failure`.
  void stop(std::exception_ptr failure);
  void timedOut(QTimer* timer, int baseMs, int extraMsPerMiB);
  // A declared length over the cap is refused before a byte of it is read.
  void checkHeaders();
  void drain(bool all);
  // The body passed `cap`: the exchange ends, or keeps the start of a text.
  void passedCap(bool waitedFor, qint64 cap);
  void complete();
  // The outcome of the finished reply.
  Outcome<HttpResponse> outcome();

  QNetworkReply* reply_;  // not owned
  const QString what_;
  const qint64 maxBody_;
  const int successStatus_;
  const std::shared_ptr<BodyStream> stream_;
  const std::shared_ptr<Held> held_;
  QObject* context_;  // not owned; the completion runs only while it lives
  Done<HttpResponse> done_;
  QElapsedTimer clock_;

  QByteArray body_;
  qint64 received_ = 0;  // bytes of the body taken, kept or streamed
  qint64 heldNow_ = 0;   // this exchange's part of the client's held bytes
  qint64 kept_ = 0;      // and of those, the part the client itself keeps
  bool ended_ = false;   // the reply finished: nothing more is read or held
  bool truncated_ = false;
  std::exception_ptr failure_;
};

QPointer<QNetworkReply> HttpClient::send(const HttpRequest& request, QObject* context, Done<HttpResponse> done) {
  if (std::exception_ptr failure = refusedRequest(request)) {
    QTimer::singleShot(0, context, [done, failure] { done(Outcome<HttpResponse>::failure(failure)); });
    return nullptr;
  }
  const QNetworkRequest req = networkRequest(request);
  QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
                             ? manager_.get(req)
                             : manager_.sendCustomRequest(req, request.method, request.body);
  // Qt stops reading from the connection while this much is unread, so the
  // body only ever sits in the exchange's body, where it is counted.
  reply->setReadBufferSize(kReadBufferBytes);
  const auto exchange = std::make_shared<InFlight>(reply, request, held_, context, std::move(done));
  if (request.timeoutMs > 0) exchange->armTimeout(request.timeoutMs, request.extraMsPerMiB);
  exchange->listen();
  return reply;
}

void HttpClient::InFlight::account(bool ended) {
  const qint64 kept = ended ? 0 : body_.size() + (stream_ ? stream_->queued() : 0);
  const qint64 now = ended ? 0 : kept + reply_->bytesAvailable();
  held_->now += now - heldNow_;
  held_->kept += kept - kept_;
  heldNow_ = now;
  kept_ = kept;
  held_->peak = std::max(held_->peak, held_->now);
  held_->keptPeak = std::max(held_->keptPeak, held_->kept);
}

// Nothing more is taken from the reply and what it kept goes at once; the
// reply itself is aborted from the event loop, since Qt does not expect it to
// be aborted from inside its own readyRead. The abort is queued before the
// reader is let go, so that the exchange's failure reaches the caller before
// whatever the reader makes of the cut.
void HttpClient::InFlight::stop(std::exception_ptr failure) {
  failure_ = std::move(failure);
  QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
  account(false);  // what it held at the end counts, too
  body_ = QByteArray();
  if (stream_) stream_->abort();
  account(true);
}

void HttpClient::InFlight::armTimeout(int baseMs, int extraMsPerMiB) {
  auto* timer = new QTimer(reply_);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  clock_.start();
  connect(timer, &QTimer::timeout, reply_,
          [self = shared_from_this(), timer, baseMs, extraMsPerMiB] { self->timedOut(timer, baseMs, extraMsPerMiB); });
  timer->start(baseMs);
}

void HttpClient::InFlight::timedOut(QTimer* timer, int baseMs, int extraMsPerMiB) {
  const qint64 allowed = baseMs + static_cast<qint64>(extraMsPerMiB) * (received_ / (1024 * 1024));
  if (clock_.elapsed() < allowed) {
    timer->start(static_cast<int>(std::min<qint64>(allowed - clock_.elapsed(), 1 << 30)));
    return;
  }
  const qint64 seconds = (allowed + 999) / 1000;
  stop(std::make_exception_ptr(
      HttpTimeoutError(capitalised(what_) + QStringLiteral(" timed out after %1 s").arg(seconds))));
}

void HttpClient::InFlight::listen() {
  const std::shared_ptr<InFlight> self = shared_from_this();
  connect(reply_, &QNetworkReply::metaDataChanged, reply_, [self] { self->checkHeaders(); });
  connect(reply_, &QNetworkReply::readyRead, reply_, [self] { self->drain(false); });
  new DeliveryWatch(reply_, [self] {
    if (self->reply_->bytesAvailable() > 0) self->drain(false);
  });
  if (stream_) {
    connect(stream_.get(), &BodyStream::drained, reply_, [self] { self->drain(false); });
    // However the exchange ends (the caller's context gone included), the
    // reader is never left waiting.
    connect(reply_, &QObject::destroyed, stream_.get(), [stream = stream_] { stream->abort(); });
  }
  // Whenever the reply goes, its exchange holds nothing more.
  connect(reply_, &QObject::destroyed, [self] {
    self->held_->now -= self->heldNow_;
    self->held_->kept -= self->kept_;
    self->heldNow_ = 0;
    self->kept_ = 0;
  });
  connect(reply_, &QNetworkReply::finished, context_, [self] { self->complete(); });
  // Without a caller left the reply only goes.
  connect(reply_, &QNetworkReply::finished, reply_, [reply = reply_, caller = QPointer<QObject>(context_)] {
    if (!caller) reply->deleteLater();
  });
}

void HttpClient::InFlight::checkHeaders() {
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (failure_ || !status.isValid()) return;
  // Qt drops the whole header block of an answer past its own limits (a
  // few hundred fields), Content-Length and Content-Type with it, and would
  // then wait for the connection to close; no answer of the API comes
  // without headers. Below Qt's limits, ours hold.
  qint64 headerBytes = 0;
  const QList<QByteArray> names = reply_->rawHeaderList();
  for (const QByteArray& name : names) headerBytes += name.size() + reply_->rawHeader(name).size() + 4;
  if (names.isEmpty() || names.size() > HttpClient::kMaxHeaderFields || headerBytes > HttpClient::kMaxHeaderBytes) {
    const QString detail =
        names.isEmpty()
            ? QStringLiteral("the client reads")
            : QStringLiteral("any server sends (%1 fields, %2)").arg(names.size()).arg(sizeText(headerBytes));
    stop(std::make_exception_ptr(HttpBadAnswerError(QStringLiteral("The server's answer to ") + what_ +
                                                    QStringLiteral(" has more headers than ") + detail)));
    return;
  }
  // A length that is no count of bytes ("1e23", "-5") would have the
  // exchange wait for bytes that never come; it is refused at once.
  // (A redirect that Qt follows is not the answer; its headers may add up
  // with the next one's.)
  const bool redirect = status.toInt() >= 300 && status.toInt() < 400;
  if (!redirect && reply_->hasRawHeader("Content-Length") && !declaredLength(reply_->rawHeader("Content-Length"))) {
    stop(std::make_exception_ptr(HttpBadAnswerError(QStringLiteral("The server's answer to ") + what_ +
                                                    QStringLiteral(" declares an impossible length"))));
    return;
  }
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  if (status.toInt() != successStatus_ || !length.isValid()) return;
  if (length.toLongLong() > maxBody_) {
    stop(std::make_exception_ptr(HttpAnswerTooLargeError(QStringLiteral("The server's answer to ") + what_ +
                                                         QStringLiteral(" is larger than ") + sizeText(maxBody_))));
  }
}

// Takes what has arrived; the cap depends on the status: the answer waited
// for may be as large as the request allows, any other only a detail text.
// A streamed body is handed on while its reader has room (`all`: whatever
// the reply still holds, at its end). Otherwise at most kSliceBytes are
// taken in one turn and the rest in the next ones. Nothing thrown here may
// leave Qt's event handler: a failure ends the exchange instead.
void HttpClient::InFlight::drain(bool all) {
  if (failure_ || truncated_ || ended_) return;
  try {
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool waitedFor = !status.isValid() || status.toInt() == successStatus_;
    const qint64 cap = waitedFor ? maxBody_ : kErrorBodyBytes;
    const bool streamed = stream_ && waitedFor;
    if (!streamed && received_ == 0 && body_.capacity() == 0) body_.reserve(reservation(reply_, cap));
    qint64 taken = 0;
    while (reply_->bytesAvailable() > 0) {
      if (streamed && !all && stream_->full()) break;
      if (taken >= kSliceBytes) {
        // At the end (`all`) the completion itself comes back for the rest.
        if (!all) {
          QMetaObject::invokeMethod(
              reply_,
              [next = weak_from_this()] {
                if (const auto again = next.lock()) again->drain(false);
              },
              Qt::QueuedConnection);
        }
        break;
      }
      const qint64 n = std::min({reply_->bytesAvailable(), cap + 1 - received_, kSliceBytes});
      qint64 got = 0;
      if (streamed) {
        QByteArray chunk = reply_->read(n);
        got = chunk.size();
        if (received_ + got <= cap) stream_->push(std::move(chunk));
      } else {
        // Into the reserved room: no chunk to copy again, no body to grow.
        const qsizetype kept = body_.size();
        body_.resize(kept + n);
        got = std::max<qint64>(reply_->read(body_.data() + kept, n), 0);
        body_.resize(kept + got);
      }
      if (got <= 0) break;
      received_ += got;
      taken += got;
      if (received_ <= cap) continue;
      passedCap(waitedFor, cap);
      held_->largestTurn = std::max(held_->largestTurn, taken);
      return;
    }
    account(false);
    held_->largestTurn = std::max(held_->largestTurn, taken);
  } catch (...) {
    stop(std::current_exception());
  }
}

void HttpClient::InFlight::passedCap(bool waitedFor, qint64 cap) {
  if (waitedFor) {
    stop(std::make_exception_ptr(HttpAnswerTooLargeError(QStringLiteral("The server's answer to ") + what_ +
                                                         QStringLiteral(" is larger than ") + sizeText(cap))));
    return;
  }
  body_.truncate(cap);
  truncated_ = true;
  account(false);
  QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
}

// The end of the exchange: what Qt still holds is taken a slice per turn of
// the event loop (it can be far more than its read buffer), then the
// outcome goes to the caller and the reply away.
void HttpClient::InFlight::complete() {
  drain(true);
  if (!failure_ && !truncated_ && reply_->bytesAvailable() > 0) {
    QMetaObject::invokeMethod(
        context_,
        [next = weak_from_this()] {
          if (const auto again = next.lock()) again->complete();
        },
        Qt::QueuedConnection);
    return;
  }
  reply_->deleteLater();
  ended_ = true;
  account(true);
  done_(outcome());
}

Outcome<HttpResponse> HttpClient::InFlight::outcome() {
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QNetworkReply::NetworkError error = reply_->error();
  // An answer is whole only when the connection did not break under it and
  // it brought every byte it declared: Qt often ends a body cut short by a
  // close or a reset like a whole one, so the count decides, too. (A body
  // we ended at its cap is no such case; a chunked body's own framing
  // overrides any Content-Length beside it.)
  std::optional<qint64> declared;
  const bool chunked = reply_->rawHeader("Transfer-Encoding").toLower().contains("chunked");
  if (!chunked && reply_->hasRawHeader("Content-Length"))
    declared = declaredLength(reply_->rawHeader("Content-Length"));
  const int code = status.isValid() ? status.toInt() : 0;
  const bool bodyExpected = code >= 200 && code != 204 && code != 304;
  const bool cut = !failure_ && !truncated_ && status.isValid() &&
                   (connectionBroke(error) || (error != QNetworkReply::OperationCanceledError && bodyExpected &&
                                               declared && received_ < *declared));
  if (cut) failure_ = std::make_exception_ptr(cutAnswer(what_, received_, declared));
  if (stream_) {
    // Only a whole body ends as one; anything else (another status, a
    // broken connection) is no body for the reader.
    if (!failure_ && error == QNetworkReply::NoError) {
      stream_->close();
    } else {
      stream_->abort();
    }
  }
  if (failure_) return Outcome<HttpResponse>::failure(failure_);
  if (error == QNetworkReply::TooManyRedirectsError) {
    return Outcome<HttpResponse>::failure(HttpBadAnswerError(
        capitalised(what_) +
        QStringLiteral(" was redirected more than %1 times: the server sends it round in a loop").arg(kMaxRedirects)));
  }
  // A refused redirect leaves the 3xx status on the reply: it is a transport
  // failure all the same, since the answer we asked for never came.
  if (!status.isValid() || error == QNetworkReply::InsecureRedirectError ||
      error == QNetworkReply::ProtocolUnknownError || (error == QNetworkReply::OperationCanceledError && !truncated_)) {
    return Outcome<HttpResponse>::failure(transportFailure(*reply_, what_, reply_->request().url()));
  }
  HttpResponse response;
  response.status = status.toInt();
  response.body = std::move(body_);
  response.truncated = truncated_;
  response.contentType = reply_->rawHeader("Content-Type");
  return Outcome<HttpResponse>::success(std::move(response));
}

}  // namespace corvane
