#include "services/worker_channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <QIODevice>

#include "services/worker_protocol.h"

namespace corvane {

namespace wp = worker_protocol;

QString worker_events::Fault::message() const {
  return QStringLiteral("The solver worker sent a malformed message (") + why + QLatin1Char(')');
}

WorkerChannel::WorkerChannel(ResultRoom room) : room_(std::move(room)) {}

void WorkerChannel::expect(std::size_t points) { awaited_ += points; }

void WorkerChannel::append(std::string_view bytes) {
  if (broken_ || closed_) return;
  if (result_ && filled_ < result_->size()) {
    const std::size_t n = std::min(bytes.size(), result_->size() - filled_);
    std::memcpy(result_->data() + filled_, bytes.data(), n);
    filled_ += n;
    bytes.remove_prefix(n);
  }
  if (bytes.empty()) return;
  pending_.erase(0, taken_);
  taken_ = 0;
  pending_.append(bytes);
}

void WorkerChannel::readFrom(QIODevice& device) {
  if (broken_ || closed_) return;
  // A result of a fine mesh is hundreds of megabytes: it goes from the
  // device into its buffer without a copy on the way.
  while (result_ && filled_ < result_->size()) {
    const qint64 got = device.read(result_->data() + filled_, static_cast<qint64>(result_->size() - filled_));
    if (got <= 0) break;
    filled_ += static_cast<std::size_t>(got);
  }
  const QByteArray rest = device.readAll();
  append(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size())));
}

void WorkerChannel::close() { closed_ = true; }

void WorkerChannel::abandon() {
  broken_ = true;
  pending_ = std::string();
  taken_ = 0;
  result_.reset();
  filled_ = 0;
  counts_.reset();
}

std::optional<WorkerEvent> WorkerChannel::fault(QString why) {
  abandon();
  return worker_events::Fault{std::move(why)};
}

QString WorkerChannel::refusal(char tag, std::uint64_t length) const {
  // The worker sends the counts just before their result, and only then.
  if (counts_ && tag != wp::kResult) return QStringLiteral("result counts not followed by their result");
  switch (tag) {
    case wp::kProgress:
      return length == sizeof(double) ? QString() : QStringLiteral("a progress message of %1 bytes").arg(length);
    case wp::kFieldSolved:
      return length == 0 ? QString() : QStringLiteral("a field message of %1 bytes").arg(length);
    case wp::kCounts:
      return length == wp::kCountsBytes ? QString() : QStringLiteral("result counts of %1 bytes").arg(length);
    case wp::kResult: {
      if (!counts_) return QStringLiteral("a result without its counts");
      const double allowed = maxEncodedResultBytes(*counts_);
      if (allowed > kMaxWorkerResultBytes) return QStringLiteral("result counts beyond any mesh");
      return static_cast<double>(length) <= allowed
                 ? QString()
                 : QStringLiteral("a result of %1 bytes where its mesh allows %2").arg(length).arg(allowed, 0, 'f', 0);
    }
    case wp::kError:
      // An error text is a few lines.
      return length <= wp::kMaxTextFrameBytes ? QString() : QStringLiteral("a message of %1 bytes").arg(length);
    default:
      return QStringLiteral("a message of %1 bytes of an unknown kind (0x%2)")
          .arg(length)
          .arg(static_cast<unsigned char>(tag), 2, 16, QLatin1Char('0'));
  }
}

void WorkerChannel::startResult(std::size_t bytes) {
  result_ = room_ ? room_(bytes) : std::make_shared<std::string>();
  result_->resize(bytes);
  // What arrived with the header is moved into the buffer; the rest is
  // appended to it directly.
  filled_ = std::min(bytes, unread().size() - wp::kHeaderBytes);
  std::memcpy(result_->data(), unread().data() + wp::kHeaderBytes, filled_);
  taken_ += wp::kHeaderBytes + filled_;
  if (taken_ == pending_.size()) {
    pending_.clear();
    taken_ = 0;
  }
}

std::optional<WorkerEvent> WorkerChannel::takeResult() {
  worker_events::Result r{std::exchange(result_, nullptr), *std::exchange(counts_, std::nullopt)};
  filled_ = 0;
  --awaited_;
  return r;
}

std::optional<WorkerEvent> WorkerChannel::smallFrame(char tag, std::string_view body) {
  switch (tag) {
    case wp::kProgress: {
      const double fraction = wp::decodeProgress(body);
      if (!std::isfinite(fraction)) return fault(QStringLiteral("a progress that is not a number"));
      return worker_events::Progress{std::clamp(fraction, 0.0, 1.0)};
    }
    case wp::kFieldSolved:
      return worker_events::FieldSolved{};
    case wp::kError:
      --awaited_;
      return worker_events::Error{QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()))};
    default:
      // Counts are not an event of their own: they come with their result.
      counts_ = wp::decodeCounts(body);
      return std::nullopt;
  }
}

std::optional<WorkerEvent> WorkerChannel::next() {
  const QString cut = QStringLiteral("a message cut short");
  while (!broken_) {
    if (result_) {
      if (filled_ == result_->size()) return takeResult();
      return closed_ ? fault(cut) : std::nullopt;
    }
    const std::string_view bytes = unread();
    // Counts promise their result.
    if (bytes.empty()) return closed_ && counts_ ? fault(cut) : std::nullopt;
    if (awaited_ == 0) return fault(QStringLiteral("a message while no job is under way"));
    if (bytes.size() < wp::kHeaderBytes) return closed_ ? fault(cut) : std::nullopt;
    // Each length is checked as soon as its header is in, so that no more
    // than one frame the reader can legitimately get is ever held.
    const wp::Header header = wp::decodeHeader(bytes.data());
    if (QString why = refusal(header.tag, header.length); !why.isEmpty()) return fault(std::move(why));
    const auto length = static_cast<std::size_t>(header.length);
    if (header.tag == wp::kResult) {
      startResult(length);
      continue;
    }
    if (bytes.size() - wp::kHeaderBytes < length) return closed_ ? fault(cut) : std::nullopt;
    // Small by the checks above: copied, so that the pending bytes may move.
    const std::string body(bytes.substr(wp::kHeaderBytes, length));
    taken_ += wp::kHeaderBytes + length;
    if (auto event = smallFrame(header.tag, body)) return event;
  }
  return std::nullopt;
}

}  // namespace corvane
