#include "services/worker_channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <QIODevice>

#include "services/worker_protocol.h"

namespace corvane {

namespace wp = worker_protocol;

namespace {

// At most kMaxShownErrorBytes of UTF-8 of `text`, cut before a character
// (never inside a surrogate pair), saying how much more the log holds.
QString shownErrorText(const QString& text) {
  if (static_cast<std::size_t>(text.toUtf8().size()) <= wp::kMaxShownErrorBytes) return text;
  qsizetype chars = 0;
  std::size_t bytes = 0;
  while (chars < text.size()) {
    const bool pair = text[chars].isHighSurrogate() && chars + 1 < text.size() && text[chars + 1].isLowSurrogate();
    const char32_t c = pair ? QChar::surrogateToUcs4(text[chars], text[chars + 1]) : text[chars].unicode();
    const std::size_t width = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (bytes + width > wp::kMaxShownErrorBytes) break;
    bytes += width;
    chars += pair ? 2 : 1;
  }
  return text.left(chars) +
         QStringLiteral("\n[... %1 more characters of this message are in the log]").arg(text.size() - chars);
}

}  // namespace

QString worker_events::Fault::message() const {
  return QStringLiteral("The solver worker sent a malformed message (") + why + QLatin1Char(')');
}

WorkerChannel::WorkerChannel(ResultRoom room) : room_(std::move(room)) {}

void WorkerChannel::expect(std::size_t points, std::optional<ResultCounts> limit) {
  awaited_ += points;
  limit_ = limit;
}

char* WorkerChannel::resultRoom(std::size_t bytes) {
  // Grown as the bytes arrive: a header that announces far more than ever
  // comes costs only what does.
  const std::size_t n = std::min(bytes, declared_ - filled_);
  result_->resize(filled_ + n);
  return result_->data() + filled_;
}

void WorkerChannel::append(std::string_view bytes) {
  if (broken_ || closed_) return;
  if (result_ && filled_ < declared_) {
    const std::size_t n = std::min(bytes.size(), declared_ - filled_);
    std::memcpy(resultRoom(n), bytes.data(), n);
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
  while (result_ && filled_ < declared_) {
    const qint64 available = device.bytesAvailable();
    if (available <= 0) break;
    const std::size_t want = std::min(static_cast<std::size_t>(available), declared_ - filled_);
    const qint64 got = device.read(resultRoom(want), static_cast<qint64>(want));
    if (got <= 0) {
      result_->resize(filled_);
      break;
    }
    filled_ += static_cast<std::size_t>(got);
    result_->resize(filled_);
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
  declared_ = 0;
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
      if (limit_) {
        const ResultCounts& c = *counts_;
        const ResultCounts& l = *limit_;
        if (c.nodes > l.nodes || c.elems > l.elems || c.steps > l.steps || c.sectors > l.sectors ||
            c.airgapSamples > l.airgapSamples) {
          return QStringLiteral(
                     "result counts beyond its job: %1 nodes, %2 elements, %3 steps, %4 sectors, %5 "
                     "airgap samples where the job allows %6, %7, %8, %9, %10")
              .arg(c.nodes)
              .arg(c.elems)
              .arg(c.steps)
              .arg(c.sectors)
              .arg(c.airgapSamples)
              .arg(l.nodes)
              .arg(l.elems)
              .arg(l.steps)
              .arg(l.sectors)
              .arg(l.airgapSamples);
        }
      }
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
  result_->clear();
  // Address space for the length the counts allow, none of it touched: the
  // buffer's pages come as the body's bytes do.
  result_->reserve(bytes);
  declared_ = bytes;
  filled_ = 0;
  // What arrived with the header is moved into the buffer; the rest is
  // appended to it directly.
  const std::size_t arrived = std::min(bytes, unread().size() - wp::kHeaderBytes);
  std::memcpy(resultRoom(arrived), unread().data() + wp::kHeaderBytes, arrived);
  filled_ = arrived;
  taken_ += wp::kHeaderBytes + filled_;
  if (taken_ == pending_.size()) {
    pending_.clear();
    taken_ = 0;
  }
}

std::optional<WorkerEvent> WorkerChannel::takeResult() {
  worker_events::Result r{std::exchange(result_, nullptr), *std::exchange(counts_, std::nullopt)};
  filled_ = 0;
  declared_ = 0;
  --awaited_;
  return r;
}

void WorkerChannel::skipToLastProgress(std::string& body) {
  // A flood of progress costs the reader one event per arrival, not one per
  // message: only the last fraction means anything.
  ++progressMessages_;
  for (;;) {
    const std::string_view rest = unread();
    if (rest.size() < wp::kHeaderBytes + sizeof(double)) return;
    const wp::Header next = wp::decodeHeader(rest.data());
    if (next.tag != wp::kProgress || next.length != sizeof(double)) return;
    if (!std::isfinite(wp::decodeProgress(body))) return;  // the fault is told first
    body.assign(rest.substr(wp::kHeaderBytes, sizeof(double)));
    taken_ += wp::kHeaderBytes + sizeof(double);
    ++progressMessages_;
  }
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
    case wp::kError: {
      --awaited_;
      worker_events::Error error;
      error.whole = QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
      error.text = shownErrorText(error.whole);
      return error;
    }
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
      if (filled_ == declared_) return takeResult();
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
    std::string body(bytes.substr(wp::kHeaderBytes, length));
    taken_ += wp::kHeaderBytes + length;
    if (header.tag == wp::kProgress) skipToLastProgress(body);
    if (auto event = smallFrame(header.tag, body)) return event;
  }
  return std::nullopt;
}

}  // namespace corvane
