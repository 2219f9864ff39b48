#include "services/http_client.h"

#include <memory>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include "services/api_errors.h"

namespace corvane {

QString errorText(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Unknown error");
}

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
    if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) charset = charset.mid(1, charset.size() - 2);
  }
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) return decoder.decode(body);
  } else if (mediaType == "application/json") {
    return QString::fromUtf8(body);
  }
  return QString::fromLatin1(body);
}

Json parseAnswer(const QString& text) {
  const std::string utf8 = text.toStdString();
  // Bracket depth outside strings: one pass, no recursion.
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxAnswerDepth) throw AnswerTooDeepError();
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return Json::parse(utf8);
}

bool isHttpAddress(const QString& url) {
  const QUrl u(url);
  if (!u.isValid() || u.host().isEmpty()) return false;
  const QString scheme = u.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

HttpClient::HttpClient(QObject* parent) : QObject(parent) {
  manager_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QPointer<QNetworkReply> HttpClient::send(const HttpRequest& request, QObject* context, Done<HttpResponse> done) {
  if (!isHttpAddress(request.url)) {
    const QString reason = QStringLiteral("Only http and https addresses are supported: ") + request.url;
    QTimer::singleShot(0, context, [done, reason] {
      done(Outcome<HttpResponse>::failure(HttpClientException(reason)));
    });
    return nullptr;
  }

  QNetworkRequest req{QUrl(request.url)};
  // Same scheme, host and port only: a redirect elsewhere fails the request
  // instead of carrying its headers (the bearer token) along.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  req.setMaximumRedirectsAllowed(5);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);

  QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
                             ? manager_.get(req)
                             : manager_.sendCustomRequest(req, request.method, request.body);

  // Why the client ended the exchange itself, if it did.
  auto abortReason = std::make_shared<QString>();
  if (request.timeoutMs > 0) {
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, reply, [reply, abortReason] {
      *abortReason = QStringLiteral("Request timed out");
      reply->abort();
    });
    timer->start(request.timeoutMs);
  }
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply, abortReason](qint64 received, qint64 total) {
    if (received > kMaxBodyBytes || total > kMaxBodyBytes) {
      *abortReason = QStringLiteral("Response too large");
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, context, [reply, abortReason, done] {
    if (!abortReason->isEmpty()) {
      done(Outcome<HttpResponse>::failure(HttpClientException(*abortReason)));
      return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A refused redirect leaves the 3xx status on the reply: it is a transport
    // failure all the same, since the answer we asked for never came.
    if (!status.isValid() || reply->error() == QNetworkReply::InsecureRedirectError ||
        reply->error() == QNetworkReply::TooManyRedirectsError || reply->error() == QNetworkReply::OperationCanceledError) {
      done(Outcome<HttpResponse>::failure(HttpClientException(reply->errorString())));
      return;
    }
    HttpResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    response.contentType = reply->rawHeader("Content-Type");
    done(Outcome<HttpResponse>::success(std::move(response)));
  });
  connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  return reply;
}

}  // namespace corvane
