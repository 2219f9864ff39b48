#include "services/http_client.h"

#include <algorithm>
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

// What one exchange has read so far, and why the client ended it, if it did.
struct Exchange {
  QByteArray body;
  qint64 received = 0;  // bytes of the body taken, kept or streamed
  qint64 held = 0;      // this exchange's part of the client's held bytes
  qint64 kept = 0;      // and of those, the part the client itself keeps
  bool ended = false;   // the reply finished: nothing more is read or held
  bool truncated = false;
  std::exception_ptr failure;
};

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

}  // namespace

QPointer<QNetworkReply> HttpClient::send(const HttpRequest& request, QObject* context, Done<HttpResponse> done) {
  auto refuse = [&](std::exception_ptr failure) {
    QTimer::singleShot(0, context, [done, failure] { done(Outcome<HttpResponse>::failure(failure)); });
    return nullptr;
  };
  if (!isHttpAddress(request.url)) {
    return refuse(std::make_exception_ptr(
        HttpClientException(QStringLiteral("The Backend URL must be an http:// or https:// address with a server "
                                           "name; this one is not: ") +
                            clipServerText(request.url))));
  }
  // Qt sends header values as they are: a line break would end the header
  // and start another of the sender's choosing.
  for (const auto& [name, value] : request.headers) {
    if (value.contains('\r') || value.contains('\n') || value.contains('\0') || name.contains('\r') ||
        name.contains('\n') || name.contains('\0') || name.contains(':')) {
      return refuse(std::make_exception_ptr(
          HttpRefusedRequestError(capitalised(request.what) + QStringLiteral(" was not sent: its ") +
                                  QString::fromLatin1(name.left(64)).simplified() +
                                  QStringLiteral(" header holds a line break or a NUL character."))));
    }
  }

  QNetworkRequest req{QUrl(request.url)};
  // Same scheme, host and port only: a redirect elsewhere fails the request
  // instead of carrying its headers (the bearer token) along.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  req.setMaximumRedirectsAllowed(kMaxRedirects);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
  // The body as sent is the body as counted: a compressed answer that Qt
  // inflated unseen would pass every cap by its compression ratio.
  req.setRawHeader("Accept-Encoding", "identity");

  QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
                             ? manager_.get(req)
                             : manager_.sendCustomRequest(req, request.method, request.body);
  // Qt stops reading from the connection while this much is unread, so the
  // body only ever sits in `exchange->body`, where it is counted.
  reply->setReadBufferSize(kReadBufferBytes);

  auto exchange = std::make_shared<Exchange>();
  const QString what = request.what;
  const qint64 maxBody = request.maxBodyBytes;
  const int successStatus = request.successStatus;
  const std::shared_ptr<BodyStream> stream = request.bodyStream;
  const std::shared_ptr<Held> held = held_;
  // Books what the exchange holds now: `ended`, nothing.
  auto account = [reply, exchange, stream, held](bool ended) {
    const qint64 kept = ended ? 0 : exchange->body.size() + (stream ? stream->queued() : 0);
    const qint64 now = ended ? 0 : kept + reply->bytesAvailable();
    held->now += now - exchange->held;
    held->kept += kept - exchange->kept;
    exchange->held = now;
    exchange->kept = kept;
    held->peak = std::max(held->peak, held->now);
    held->keptPeak = std::max(held->keptPeak, held->kept);
  };
  // Ends the exchange: nothing more is taken from the reply and what it kept
  // goes at once; the reply itself is aborted from the event loop, since Qt
  // does not expect it to be aborted from inside its own readyRead.
  // The abort is queued before the reader is let go, so that the exchange's
  // failure reaches the caller before whatever the reader makes of the cut.
  auto stop = [reply, exchange, stream, account](std::exception_ptr failure) {
    exchange->failure = std::move(failure);
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    account(false);  // what it held at the end counts, too
    exchange->body = QByteArray();
    if (stream) stream->abort();
    account(true);
  };
  if (request.timeoutMs > 0) {
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const int base = request.timeoutMs;
    const int perMiB = request.extraMsPerMiB;
    connect(timer, &QTimer::timeout, reply, [timer, clock, exchange, stop, what, base, perMiB] {
      const qint64 allowed = base + static_cast<qint64>(perMiB) * (exchange->received / (1024 * 1024));
      if (clock->elapsed() < allowed) {
        timer->start(static_cast<int>(std::min<qint64>(allowed - clock->elapsed(), 1 << 30)));
        return;
      }
      const qint64 seconds = (allowed + 999) / 1000;
      stop(std::make_exception_ptr(
          HttpTimeoutError(capitalised(what) + QStringLiteral(" timed out after %1 s").arg(seconds))));
    });
    timer->start(base);
  }
  // Takes what has arrived; the cap depends on the status: the answer waited
  // for may be as large as the request allows, any other only a detail text.
  // A streamed body is handed on while its reader has room (`all`: whatever
  // the reply still holds, at its end). Otherwise at most kSliceBytes are
  // taken in one turn and the rest in the next ones. Nothing thrown here may
  // leave Qt's event handler: a failure ends the exchange instead.
  auto drain = std::make_shared<std::function<void(bool)>>();
  *drain = [reply, exchange, stop, account, what, maxBody, successStatus, stream, held,
            next = std::weak_ptr<std::function<void(bool)>>(drain)](bool all) {
    if (exchange->failure || exchange->truncated || exchange->ended) return;
    try {
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      const bool waitedFor = !status.isValid() || status.toInt() == successStatus;
      const qint64 cap = waitedFor ? maxBody : kErrorBodyBytes;
      const bool streamed = stream && waitedFor;
      if (!streamed && exchange->received == 0 && exchange->body.capacity() == 0)
        exchange->body.reserve(reservation(reply, cap));
      qint64 taken = 0;
      while (reply->bytesAvailable() > 0) {
        if (streamed && !all && stream->full()) break;
        if (taken >= kSliceBytes) {
          // At the end (`all`) the completion itself comes back for the rest.
          if (!all) {
            QMetaObject::invokeMethod(
                reply,
                [next] {
                  if (const auto again = next.lock()) (*again)(false);
                },
                Qt::QueuedConnection);
          }
          break;
        }
        const qint64 n = std::min({reply->bytesAvailable(), cap + 1 - exchange->received, kSliceBytes});
        qint64 got = 0;
        if (streamed) {
          QByteArray chunk = reply->read(n);
          got = chunk.size();
          if (exchange->received + got <= cap) stream->push(std::move(chunk));
        } else {
          // Into the reserved room: no chunk to copy again, no body to grow.
          const qsizetype kept = exchange->body.size();
          exchange->body.resize(kept + n);
          got = std::max<qint64>(reply->read(exchange->body.data() + kept, n), 0);
          exchange->body.resize(kept + got);
        }
        if (got <= 0) break;
        exchange->received += got;
        taken += got;
        if (exchange->received <= cap) continue;
        if (waitedFor) {
          stop(std::make_exception_ptr(HttpAnswerTooLargeError(QStringLiteral("The server's answer to ") + what +
                                                               QStringLiteral(" is larger than ") + sizeText(cap))));
        } else {
          exchange->body.truncate(cap);
          exchange->truncated = true;
          account(false);
          QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
        held->largestTurn = std::max(held->largestTurn, taken);
        return;
      }
      account(false);
      held->largestTurn = std::max(held->largestTurn, taken);
    } catch (...) {
      stop(std::current_exception());
    }
  };
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, exchange, stop, what, maxBody, successStatus] {
    // A declared length over the cap is refused before a byte of it is read.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (exchange->failure || !status.isValid()) return;
    // Qt drops the whole header block of an answer past its own limits (a
    // few hundred fields), Content-Length and Content-Type with it, and would
    // then wait for the connection to close; no answer of the API comes
    // without headers. Below Qt's limits, ours hold.
    qint64 headerBytes = 0;
    const QList<QByteArray> names = reply->rawHeaderList();
    for (const QByteArray& name : names) headerBytes += name.size() + reply->rawHeader(name).size() + 4;
    if (names.isEmpty() || names.size() > HttpClient::kMaxHeaderFields || headerBytes > HttpClient::kMaxHeaderBytes) {
      const QString detail =
          names.isEmpty()
              ? QStringLiteral("the client reads")
              : QStringLiteral("any server sends (%1 fields, %2)").arg(names.size()).arg(sizeText(headerBytes));
      stop(std::make_exception_ptr(HttpBadAnswerError(QStringLiteral("The server's answer to ") + what +
                                                      QStringLiteral(" has more headers than ") + detail)));
      return;
    }
    // A length that is no count of bytes ("1e23", "-5") would have the
    // exchange wait for bytes that never come; it is refused at once.
    // (A redirect that Qt follows is not the answer; its headers may add up
    // with the next one's.)
    const bool redirect = status.toInt() >= 300 && status.toInt() < 400;
    if (!redirect && reply->hasRawHeader("Content-Length") && !declaredLength(reply->rawHeader("Content-Length"))) {
      stop(std::make_exception_ptr(HttpBadAnswerError(QStringLiteral("The server's answer to ") + what +
                                                      QStringLiteral(" declares an impossible length"))));
      return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (status.toInt() != successStatus || !length.isValid()) return;
    if (length.toLongLong() > maxBody) {
      stop(std::make_exception_ptr(HttpAnswerTooLargeError(QStringLiteral("The server's answer to ") + what +
                                                           QStringLiteral(" is larger than ") + sizeText(maxBody))));
    }
  });
  connect(reply, &QNetworkReply::readyRead, reply, [drain] { (*drain)(false); });
  new DeliveryWatch(reply, [reply, drain] {
    if (reply->bytesAvailable() > 0) (*drain)(false);
  });
  if (stream) {
    connect(stream.get(), &BodyStream::drained, reply, [drain] { (*drain)(false); });
    // However the exchange ends (the caller's context gone included), the
    // reader is never left waiting.
    connect(reply, &QObject::destroyed, stream.get(), [stream] { stream->abort(); });
  }
  // Whenever the reply goes, its exchange holds nothing more.
  connect(reply, &QObject::destroyed, [exchange, held] {
    held->now -= exchange->held;
    held->kept -= exchange->kept;
    exchange->held = 0;
    exchange->kept = 0;
  });
  // The end of the exchange: what Qt still holds is taken a slice per turn of
  // the event loop (it can be far more than its read buffer), then the
  // outcome goes to `done` and the reply away.
  auto complete = std::make_shared<std::function<void()>>();
  *complete = [reply, exchange, drain, done, stream, account, what, context,
               next = std::weak_ptr<std::function<void()>>(complete)] {
    (*drain)(true);
    if (!exchange->failure && !exchange->truncated && reply->bytesAvailable() > 0) {
      QMetaObject::invokeMethod(
          context,
          [next] {
            if (const auto again = next.lock()) (*again)();
          },
          Qt::QueuedConnection);
      return;
    }
    reply->deleteLater();
    exchange->ended = true;
    account(true);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // An answer is whole only when the connection did not break under it and
    // it brought every byte it declared: Qt often ends a body cut short by a
    // close or a reset like a whole one, so the count decides, too. (A body
    // we ended at its cap is no such case; a chunked body's own framing
    // overrides any Content-Length beside it.)
    std::optional<qint64> declared;
    const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    if (!chunked && reply->hasRawHeader("Content-Length"))
      declared = declaredLength(reply->rawHeader("Content-Length"));
    const int code = status.isValid() ? status.toInt() : 0;
    const bool bodyExpected = code >= 200 && code != 204 && code != 304;
    const bool cut = !exchange->failure && !exchange->truncated && status.isValid() &&
                     (connectionBroke(error) || (error != QNetworkReply::OperationCanceledError && bodyExpected &&
                                                 declared && exchange->received < *declared));
    if (cut) exchange->failure = std::make_exception_ptr(cutAnswer(what, exchange->received, declared));
    if (stream) {
      // Only a whole body ends as one; anything else (another status, a
      // broken connection) is no body for the reader.
      if (!exchange->failure && error == QNetworkReply::NoError) {
        stream->close();
      } else {
        stream->abort();
      }
    }
    if (exchange->failure) {
      done(Outcome<HttpResponse>::failure(exchange->failure));
      return;
    }
    if (error == QNetworkReply::TooManyRedirectsError) {
      done(Outcome<HttpResponse>::failure(HttpBadAnswerError(
          capitalised(what) + QStringLiteral(" was redirected more than %1 times: the server sends it round in a loop")
                                  .arg(kMaxRedirects))));
      return;
    }
    // A refused redirect leaves the 3xx status on the reply: it is a transport
    // failure all the same, since the answer we asked for never came.
    if (!status.isValid() || error == QNetworkReply::InsecureRedirectError ||
        error == QNetworkReply::ProtocolUnknownError ||
        (error == QNetworkReply::OperationCanceledError && !exchange->truncated)) {
      done(Outcome<HttpResponse>::failure(transportFailure(*reply, what, reply->request().url())));
      return;
    }
    HttpResponse response;
    response.status = status.toInt();
    response.body = std::move(exchange->body);
    response.truncated = exchange->truncated;
    response.contentType = reply->rawHeader("Content-Type");
    done(Outcome<HttpResponse>::success(std::move(response)));
  };
  connect(reply, &QNetworkReply::finished, context, [complete] { (*complete)(); });
  // Without a caller left the reply only goes.
  connect(reply, &QNetworkReply::finished, reply, [reply, caller = QPointer<QObject>(context)] {
    if (!caller) reply->deleteLater();
  });
  return reply;
}

}  // namespace corvane
