#pragma once
// The application's one reader of a solver worker's output (the frames of
// worker_protocol.h). It owns the bytes not yet taken, the counts announced
// for the next result and the buffer that result arrives in, checks every
// frame's length from its header before its body is waited for (the worker
// is outside input: a length it sends never sizes an allocation beyond what
// the job's own inputs allow, and a result's buffer grows as its body
// arrives),
// and hands what the worker said to its reader as typed events, one at a
// time, so that the reader may stop between any two of them.
//
//   WorkerChannel channel;
//   channel.expect(points, limit);            // a job of `points` was sent
//   channel.readFrom(process);                // on readyRead
//   while (auto event = channel.next()) ...   // react; stop at will
//
// A fault is the last event: after it the channel takes nothing more.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <QString>

#include "services/result_wire.h"

class QIODevice;

namespace corvane {

namespace worker_events {

// The fraction of the run solved, finite and within 0..1.
struct Progress {
  double fraction = 0;
};
// A field solution was computed.
struct FieldSolved {};
// The next point's encoded result, not yet decoded, and the counts the
// worker announced for it (which its decoded form must match).
struct Result {
  std::shared_ptr<std::string> body;
  ResultCounts counts;
};
// The next point failed with this text: `text` for the user, at most a few
// KiB (cut at a character, saying so), `whole` as the worker sent it.
struct Error {
  QString text;
  QString whole;
  bool cut() const { return text.size() != whole.size(); }
};
// The worker broke the protocol; `why` names the offending message.
struct Fault {
  QString why;
  // The sentence for the user.
  QString message() const;
};

}  // namespace worker_events

using WorkerEvent = std::variant<worker_events::Progress, worker_events::FieldSolved, worker_events::Result,
                                 worker_events::Error, worker_events::Fault>;

class WorkerChannel {
 public:
  // A buffer for a result body of the given size, to be emptied and filled
  // as the body arrives (its capacity is kept); a fresh string when none is
  // given.
  using ResultRoom = std::function<std::shared_ptr<std::string>(std::size_t)>;

  explicit WorkerChannel(ResultRoom room = {});

  // A job of `points` points was sent: each ends with one result or error,
  // a result of at most `limit`'s counts (worker_protocol::resultLimitOf;
  // without it, any the solver can give). Any message while no point is
  // awaited is a fault.
  void expect(std::size_t points, std::optional<ResultCounts> limit = std::nullopt);
  // Points of the jobs sent whose result or error has not been taken.
  std::size_t awaited() const { return awaited_; }

  // Takes bytes the worker sent; a result's body goes straight into its
  // buffer.
  void append(std::string_view bytes);
  // The same, of what `device` holds now: a result's body is read from the
  // device directly into its buffer.
  void readFrom(QIODevice& device);
  // The output ended: once the complete frames are taken, a frame cut short
  // is a fault.
  void close();
  // Frees every buffer and takes nothing more (the reader gave up on the
  // worker).
  void abandon();

  // The next event, or nothing until more bytes arrive. Progress messages
  // that follow each other in what has arrived are one event, the last.
  std::optional<WorkerEvent> next();
  // Bytes have arrived that no event has taken yet.
  bool hasUnread() const { return !unread().empty() || (result_ && filled_ == declared_); }

  // Progress messages taken so far, each of a run of them included.
  std::uint64_t progressMessages() const { return progressMessages_; }

 private:
  std::string_view unread() const { return std::string_view(pending_).substr(taken_); }
  std::optional<WorkerEvent> fault(QString why);
  // Why a frame of this header is refused before its body is read; empty
  // when it is taken.
  QString refusal(char tag, std::uint64_t length) const;
  // Starts the result whose header is at the front of the pending bytes.
  void startResult(std::size_t bytes);
  std::optional<WorkerEvent> takeResult();
  std::optional<WorkerEvent> smallFrame(char tag, std::string_view body);
  // Room in the result's buffer for `bytes` more, never past its length.
  char* resultRoom(std::size_t bytes);
  // The progress of the last of the complete progress messages at the front
  // of the unread bytes, which are taken.
  void skipToLastProgress(std::string& body);

  ResultRoom room_;
  // Bytes arrived, of which the first taken_ are taken; none are unread
  // while a result's body is awaited.
  std::string pending_;
  std::size_t taken_ = 0;
  std::optional<ResultCounts> counts_;
  std::optional<ResultCounts> limit_;    // of the job under way
  std::shared_ptr<std::string> result_;  // the result's body, once its header is in: as long as what arrived
  std::size_t declared_ = 0;             // its length as the header says
  std::size_t filled_ = 0;               // bytes of it arrived
  std::uint64_t progressMessages_ = 0;
  std::size_t awaited_ = 0;
  bool closed_ = false;
  bool broken_ = false;
};

}  // namespace corvane
