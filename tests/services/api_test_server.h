#pragma once
// A small HTTP/1.1 server for the tests of the REST client: it listens on
// 127.0.0.1 only, on a port the system assigns, answers one request per
// connection and records every request (method, path as sent, headers, body,
// arrival time) so that a test can check what the client sent.
//
// By default it stands in for the API server: accounts with bearer tokens,
// per-user cloud projects and remote simulation tasks, with the answer shapes
// the client relies on. script() replaces the answer of one route (status,
// body, content type, delay, never answering, a redirect).
//
// It stops by itself: it closes every connection and stops listening after
// kLifetimeMs, and when it is destroyed.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include "models/json.h"

namespace corvane::testing {

struct RecordedRequest {
  QByteArray method;
  QByteArray path;                       // as sent, percent-encoding kept
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
  qint64 atMs = 0;  // since the server started

  bool has(const QByteArray& name) const { return headers.contains(name.toLower()); }
  QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
  Json json() const { return Json::parse(body.toStdString()); }
};

// How a scripted answer's body is sent.
enum class Flow {
  whole,             // `body` with its Content-Length, at once
  endlessChunked,    // chunked transfer of a JSON list that never ends
  oneBytePerSecond,  // chunked, one byte a second: `body`, then spaces without end (slow
                     // loris); only a time-out ends it
  generatedList,     // a valid JSON list of `generatedBytes` bytes with its Content-Length,
                     // produced as the client reads it; with `stallAfterBytes`, only that
                     // much of it, and then the connection stays open and silent
  chunked,           // `body` in chunks of 16 bytes, then the last chunk (unless `ending` cuts it)
  untilClose,        // `body` without a Content-Length: the close delimits it
};

// How the connection ends once a whole, chunked or until-close answer is
// sent, or a generated list has stalled.
enum class Ending {
  asFlowSays,  // whole: closed, or left open when `contentLength` is set; chunked and stalled: left open
  close,       // an orderly close right after the bytes sent (a chunked body loses its last chunk)
  reset,       // a TCP reset (SO_LINGER 0) right after the bytes sent, likewise
};

struct ScriptedReply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json";
  int delayMs = 0;
  bool hang = false;    // never answer
  QByteArray location;  // sent as Location (a redirect when the status is 3xx)
  Flow flow = Flow::whole;
  qint64 generatedBytes = 0;
  // Sent before the endless list's opening bracket (a result that never ends).
  QByteArray endlessPrefix;
  qint64 stallAfterBytes = -1;  // generatedList: < 0, the whole list; see `ending` for what follows
  // Header lines sent before the body's own ("Name: value\r\n" each).
  QByteArray extraHeaders;
  // whole: sent as the Content-Length in place of the body's length, and the
  // connection then stays open (only the client can end the exchange).
  QByteArray contentLength;
  Ending ending = Ending::asFlowSays;
};

class ApiTestServer {
 public:
  static constexpr int kLifetimeMs = 10 * 60 * 1000;

  ApiTestServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, &guard_, [this] { accept(); });
    server_.listen(QHostAddress::LocalHost, 0);
    clock_.start();
    lifetime_.setSingleShot(true);
    QObject::connect(&lifetime_, &QTimer::timeout, &guard_, [this] { stop(); });
    lifetime_.start(kLifetimeMs);
  }
  ~ApiTestServer() { stop(); }
  ApiTestServer(const ApiTestServer&) = delete;
  ApiTestServer& operator=(const ApiTestServer&) = delete;

  bool listening() const { return server_.isListening(); }
  quint16 port() const { return port_ ? port_ : (port_ = server_.serverPort()); }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

  // The next `times` requests to method + path (path without the query)
  // get `reply`; times < 0: every one.
  void script(const QByteArray& method, const QByteArray& path, ScriptedReply reply, int times = -1) {
    scripts_.push_back({method, path, std::move(reply), times});
  }

  // --- The stand-in API --------------------------------------------------------
  void addUser(const std::string& email, const std::string& password) { users_[email] = {password, nextUserId_++}; }
  // The token a sign-in of `email` is given: a bearer token, the address's
  // "@" written as "~".
  static QByteArray tokenFor(const std::string& email) {
    return "tok-" + QByteArray::fromStdString(email).replace('@', '~');
  }

  // What a simulation task reports on each status request, in turn; the last
  // one repeats.
  std::vector<Json> taskStatuses{Json{{"state", "running"}, {"progress", 0.5}},
                                 Json{{"state", "done"}, {"progress", 1.0}}};
  Json taskResult = Json::object();  // the "result" of a finished task
  QByteArray taskId = "task-1";

  struct StoredProject {
    int owner = 0;
    std::string name;
    Json data;
    std::string updatedAt;
  };
  std::map<int, StoredProject> projects;
  // The next this many POSTs to /projects create their project (or find
  // it by its key) and then lose the answer: it is cut by a reset before
  // its last byte, which the client sees at once (a reset before the first
  // byte would not do: the client sends such a request again by itself).
  int loseCreateAnswers = 0;
  // Whether a POST to /projects honours its Idempotency-Key: a key this
  // account sent before gets the project it created then (201 and the same
  // "id") while that project exists, and nothing is created.
  bool honourIdempotencyKeys = true;

  std::vector<RecordedRequest> requests;
  std::vector<RecordedRequest> requestsTo(const QByteArray& path) const {
    std::vector<RecordedRequest> out;
    for (const auto& r : requests) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }

 private:
  struct Script {
    QByteArray method, path;
    ScriptedReply reply;
    int times;
  };
  struct User {
    std::string password;
    int id;
  };

  void stop() {
    lifetime_.stop();
    for (const QPointer<QTcpSocket>& s : sockets_) {
      if (s) s->abort();
    }
    sockets_.clear();
    server_.close();
  }

  void accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      sockets_.push_back(socket);
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, &guard_, [this, socket, buffer] { read(socket, *buffer); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  void read(QTcpSocket* socket, QByteArray& buffer) {
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    RecordedRequest r;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) r.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = r.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < end + 4 + length) return;
    r.body = buffer.mid(end + 4, length);
    r.atMs = clock_.elapsed();
    buffer.clear();
    requests.push_back(r);
    const ScriptedReply reply = answer(r);
    if (reply.hang) return;
    QPointer<QTcpSocket> target(socket);
    auto send = [target, reply] {
      if (!target) return;
      QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
      if (!reply.contentType.isEmpty()) out += "Content-Type: " + reply.contentType + "\r\n";
      if (!reply.location.isEmpty()) out += "Location: " + reply.location + "\r\n";
      out += reply.extraHeaders;
      switch (reply.flow) {
        case Flow::whole:
          if (!reply.contentLength.isEmpty()) {
            out += "Content-Length: " + reply.contentLength + "\r\n\r\n" + reply.body;
            target->write(out);
            finish(target, reply.ending);
            return;
          }
          if (reply.ending != Ending::asFlowSays) {
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
            target->write(out);
            finish(target, reply.ending);
            return;
          }
          out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
          out += reply.body;
          target->write(out);
          target->disconnectFromHost();
          return;
        case Flow::oneBytePerSecond: {
          out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
          target->write(out);
          auto* drip = new QTimer(target);
          auto sent = std::make_shared<qsizetype>(0);
          QObject::connect(drip, &QTimer::timeout, target, [target, sent, body = reply.body] {
            const char c = *sent < body.size() ? body[*sent] : ' ';
            ++*sent;
            target->write(QByteArray("1\r\n") + c + "\r\n");
          });
          drip->start(1000);
          return;
        }
        case Flow::chunked: {
          out += "Transfer-Encoding: chunked\r\n\r\n";
          for (qsizetype at = 0; at < reply.body.size(); at += 16) {
            const QByteArray piece = reply.body.mid(at, 16);
            out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
          }
          if (reply.ending == Ending::asFlowSays) out += "0\r\n\r\n";
          target->write(out);
          finish(target, reply.ending);
          return;
        }
        case Flow::untilClose:
          out += "Connection: close\r\n\r\n" + reply.body;
          target->write(out);
          finish(target, reply.ending == Ending::asFlowSays ? Ending::close : reply.ending);
          return;
        case Flow::endlessChunked:
        case Flow::generatedList:
          break;
      }
      // Produced only as fast as the client takes it, so the server itself
      // holds no more than a few chunks.
      const bool endless = reply.flow == Flow::endlessChunked;
      const qint64 count = std::max<qint64>(0, (reply.generatedBytes - 3) / 11);  // "123456.789," each
      // Elements after which a stalling answer goes silent.
      const qint64 stallAt = reply.stallAfterBytes < 0 ? count : std::min(count, reply.stallAfterBytes / 11);
      if (endless) {
        out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
      } else {
        out += "Content-Length: " + QByteArray::number(3 + 11 * count) + "\r\nConnection: close\r\n\r\n";
      }
      target->write(out);
      auto produced = std::make_shared<qint64>(-1);  // elements written; -1: the opening bracket is next
      // One block of elements, made once: the server spends next to nothing
      // of the test's thread on producing the answer.
      static const QByteArray block = QByteArray("123456.789,").repeated(6000);
      static const QByteArray chunk = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
      const QByteArray opening = reply.endlessPrefix + "[";
      auto pump = [target, endless, count, stallAt, produced, opening, ending = reply.ending] {
        while (target && target->state() == QAbstractSocket::ConnectedState && target->bytesToWrite() < 256 * 1024) {
          if (*produced < 0) {
            target->write(endless ? QByteArray::number(opening.size(), 16) + "\r\n" + opening + "\r\n" : "[");
            *produced = 0;
          }
          if (endless) {
            target->write(chunk);
            continue;
          }
          if (*produced >= stallAt && stallAt < count) {
            finish(target, ending);
            return;
          }
          const qint64 n = std::min<qint64>(6000, stallAt - *produced);
          *produced += n;
          target->write(n == 6000 ? block : block.left(11 * n));
          if (*produced >= count) {
            target->write("0]");
            target->disconnectFromHost();
            return;
          }
        }
      };
      QObject::connect(target, &QTcpSocket::bytesWritten, target, pump);
      pump();
    };
    if (reply.delayMs > 0) {
      QTimer::singleShot(reply.delayMs, socket, send);
    } else {
      send();
    }
  }

  // Ends the connection after what was written: an orderly close once the
  // bytes are out, or a reset that follows them (the bytes are handed to the
  // system first, so on the loopback they reach the client before the reset).
  static void finish(QTcpSocket* socket, Ending ending) {
    if (ending == Ending::close) {
      socket->disconnectFromHost();
      return;
    }
    if (ending != Ending::reset) return;
    while (socket->bytesToWrite() > 0 && socket->flush()) {
    }
    const linger abrupt{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    socket->abort();
  }

  static ScriptedReply json(int status, const Json& body) {
    return {status, QByteArray::fromStdString(writeJson(body, JsonLayout::compact))};
  }
  static ScriptedReply detail(int status, const char* text) { return json(status, Json{{"detail", text}}); }

  ScriptedReply answer(const RecordedRequest& r) {
    const QByteArray path = r.path.split('?').value(0);
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
      if (it->method != r.method || it->path != path) continue;
      ScriptedReply reply = it->reply;
      if (it->times > 0 && --it->times == 0) scripts_.erase(it);
      return reply;
    }
    try {
      return api(r, path);
    } catch (const std::exception&) {
      return json(422, Json{{"detail", Json::array({Json{{"loc", Json::array({"body"})}, {"msg", "invalid body"}}})}});
    }
  }

  std::optional<int> caller(const RecordedRequest& r) const {
    for (const auto& [email, user] : users_) {
      if (r.header("authorization") == "Bearer " + tokenFor(email)) return user.id;
    }
    return std::nullopt;
  }

  ScriptedReply api(const RecordedRequest& r, const QByteArray& path) {
    if (r.method == "GET" && path == "/health") return json(200, Json{{"status", "ok"}});
    if (r.method == "POST" && (path == "/auth/login" || path == "/auth/register")) {
      const Json body = r.json();
      const std::string email = body.at("email").get<std::string>();
      const std::string password = body.at("password").get<std::string>();
      if (path == "/auth/register") {
        if (users_.count(email)) return detail(400, "Email already registered");
        addUser(email, password);
      } else if (!users_.count(email) || users_[email].password != password) {
        return detail(401, "Incorrect email or password");
      }
      return json(200, Json{{"access_token", tokenFor(email).toStdString()}, {"token_type", "bearer"}});
    }
    if (r.method == "GET" && path == "/auth/me") {
      for (const auto& [email, user] : users_) {
        if (r.header("authorization") == "Bearer " + tokenFor(email))
          return json(200, Json{{"id", user.id}, {"email", email}});
      }
      return detail(401, "Not authenticated");
    }
    if (r.method == "POST" && path == "/simulation/run") return json(202, Json{{"task_id", taskId.toStdString()}});
    if (r.method == "GET" && path == "/simulation/" + taskId + "/status") {
      const Json st = taskStatuses.at(std::min(statusIndex_, taskStatuses.size() - 1));
      ++statusIndex_;
      return json(200, st);
    }
    if (r.method == "GET" && path == "/simulation/" + taskId + "/result")
      return json(200, Json{{"result", taskResult}});
    if (path == "/projects" || path.startsWith("/projects/")) return projectsApi(r, path);
    return detail(404, "Not Found");
  }

  ScriptedReply projectsApi(const RecordedRequest& r, const QByteArray& path) {
    const std::optional<int> user = caller(r);
    if (!user) return detail(401, "Not authenticated");
    const std::string stamp = "2026-12-15T10:00:" + std::to_string(10 + (++clockTick_ % 50)) + "Z";
    if (path == "/projects") {
      if (r.method == "GET") {
        Json list = Json::array();
        for (const auto& [id, p] : projects) {
          if (p.owner == *user) list.push_back(Json{{"id", id}, {"name", p.name}, {"updated_at", p.updatedAt}});
        }
        return json(200, list);
      }
      if (r.method == "POST") {
        const Json body = r.json();
        const QByteArray key = r.header("idempotency-key");
        std::optional<int> id;
        if (honourIdempotencyKeys && !key.isEmpty()) {
          const auto seen = createdByKey_.find({*user, key});
          if (seen != createdByKey_.end() && projects.count(seen->second)) id = seen->second;
        }
        if (!id) {
          id = nextProjectId_++;
          projects[*id] = {*user, body.at("name").get<std::string>(), body.at("data"), stamp};
          if (!key.isEmpty()) createdByKey_[{*user, key}] = *id;
        }
        if (loseCreateAnswers > 0) {
          --loseCreateAnswers;
          ScriptedReply lost = json(201, Json{{"id", *id}});
          lost.contentLength = QByteArray::number(lost.body.size() + 1);
          lost.ending = Ending::reset;
          return lost;
        }
        return json(201, Json{{"id", *id}});
      }
    }
    bool numeric = false;
    const int id = path.mid(int(sizeof("/projects/")) - 1).toInt(&numeric);
    auto it = projects.find(id);
    if (!numeric || it == projects.end() || it->second.owner != *user) return detail(404, "Project not found");
    if (r.method == "GET") return json(200, Json{{"id", id}, {"name", it->second.name}, {"data", it->second.data}});
    if (r.method == "PUT") {
      const Json body = r.json();
      it->second.name = body.at("name").get<std::string>();
      it->second.data = body.at("data");
      it->second.updatedAt = stamp;
      return json(200, Json{{"id", id}});
    }
    if (r.method == "DELETE") {
      projects.erase(it);
      return {204, {}, {}};
    }
    return detail(405, "Method Not Allowed");
  }

  QTcpServer server_;
  QObject guard_;  // context of the connections; goes before the server
  QTimer lifetime_;
  QElapsedTimer clock_;
  mutable quint16 port_ = 0;
  std::vector<QPointer<QTcpSocket>> sockets_;
  std::vector<Script> scripts_;
  std::map<std::string, User> users_;
  int nextUserId_ = 1;
  int nextProjectId_ = 1;
  std::map<std::pair<int, QByteArray>, int> createdByKey_;  // (account, Idempotency-Key) -> project
  std::size_t statusIndex_ = 0;
  int clockTick_ = 0;
};

}  // namespace corvane::testing
