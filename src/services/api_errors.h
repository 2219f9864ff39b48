#pragma once
// The failures of the REST client, the sign-in service and the project
// service. Each carries one user-facing message, which is its text form.
#include <stdexcept>

#include <QString>

#include "models/json.h"

namespace corvane {

class MessageException : public std::runtime_error {
 public:
  explicit MessageException(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromUtf8(what()); }
};

// A refused or failed call of the REST client or the remote runner.
class ApiException : public MessageException {
 public:
  using MessageException::MessageException;
};

// A failed sign-in, registration or user query.
class AuthException : public MessageException {
 public:
  using MessageException::MessageException;
};

// A failed project operation (no file chosen, a refused cloud request, a file
// that could not be read or written).
class ProjectException : public MessageException {
 public:
  using MessageException::MessageException;
};

// The HTTP client could not get an answer at all: no connection, a refused
// redirect, a request stopped by its caller, an address it does not send to.
// Its text is a sentence that says what happened and what to check; a
// server out of reach is `unreachable`, which the sign-in shows as "cannot
// reach the server", and whose text starts "Connection refused", "Failed
// host lookup" or "Cannot reach", which the run shows as its message for a
// server out of reach.
class HttpClientException : public MessageException {
 public:
  explicit HttpClientException(const QString& text, bool unreachable = true)
      : MessageException(text), unreachable_(unreachable) {}
  bool unreachable() const { return unreachable_; }

 private:
  bool unreachable_;
};

// The connection ended (closed or reset) before the whole answer arrived:
// fewer bytes than its Content-Length, a chunked body without its last
// chunk. The text names the request and how much of the answer came.
class HttpCutAnswerError : public MessageException {
 public:
  using MessageException::MessageException;
};

// A request the client would not send as it was asked: a header value with
// a line break or a NUL, which would end the header there.
class HttpRefusedRequestError : public MessageException {
 public:
  using MessageException::MessageException;
};

// An exchange that took longer than its time-out; the text names the request
// ("The status request timed out after 10 s").
class HttpTimeoutError : public MessageException {
 public:
  using MessageException::MessageException;
};

// An answer larger than the request takes; the text names the request.
class HttpAnswerTooLargeError : public MessageException {
 public:
  using MessageException::MessageException;
};

// An answer no server that means well sends: a length it cannot have, a
// redirect that leads back round; the text names the request and the fault.
class HttpBadAnswerError : public MessageException {
 public:
  using MessageException::MessageException;
};

// A server answer nested deeper than any answer the client reads.
using AnswerTooDeepError = JsonDepthError;

}  // namespace corvane

namespace corvane {

// The preference store could not be written.
class PreferenceError : public MessageException {
 public:
  using MessageException::MessageException;
};

}  // namespace corvane
