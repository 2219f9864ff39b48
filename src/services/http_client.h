#pragma once
// The one place that talks HTTP for the REST client, the sign-in service and
// the project service, with the rules every call shares:
//  - only http and https addresses are sent to (QNetworkAccessManager would
//    otherwise also read file: and qrc: addresses);
//  - a redirect is followed only to the same scheme, host and port, so a
//    bearer token never reaches another host;
//  - an answer larger than kMaxBodyBytes is refused rather than buffered;
//  - the body text is decoded by the charset its Content-Type names.
// Every completion arrives from the event loop, never inside send().
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include "models/json.h"
#include "services/outcome.h"

class QNetworkReply;

namespace corvane {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
  QByteArray method = "GET";
  QString url;
  HttpHeaders headers;
  QByteArray body;
  int timeoutMs = 0;  // the whole exchange, answer included; 0: no limit
};

struct HttpResponse {
  int status = 0;
  QByteArray body;
  QByteArray contentType;  // the Content-Type header as sent, empty when absent

  // The body decoded by the charset rule (decodeBody).
  QString text() const;
};

// The charset that `contentType` names when it is a known encoding; UTF-8 for
// "application/json" without a charset; Latin-1 in every other case.
QString decodeBody(const QByteArray& body, const QByteArray& contentType);

// JSON text of a server answer. Answers nested deeper than kMaxAnswerDepth are
// refused before parsing (AnswerTooDeepError), so that no later copy or
// text form of a hostile answer recurses without bound; text that is not JSON
// fails with nlohmann's parse error.
inline constexpr int kMaxAnswerDepth = 64;
Json parseAnswer(const QString& text);

// True for an address the client sends to: a valid http or https URL with a host.
bool isHttpAddress(const QString& url);

class HttpClient : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kMaxBodyBytes = 256LL * 1024 * 1024;

  explicit HttpClient(QObject* parent = nullptr);

  // Sends the request; `done` runs once, on the event loop, unless `context`
  // is destroyed first. A transport failure (no HTTP answer) is an
  // HttpClientException; every HTTP answer, whatever its status, is a
  // response. The returned reply may be aborted (it then completes with a
  // failure); it is null when the address was refused.
  QPointer<QNetworkReply> send(const HttpRequest& request, QObject* context, Done<HttpResponse> done);

 private:
  QNetworkAccessManager manager_;
};

}  // namespace corvane
