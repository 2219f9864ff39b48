#pragma once
// What the application and the solver worker process say to each other.
//
// Application -> worker (standard input, then closed):
//   "CVIN1\0\0\0", the FeaInputData bytes, the request payload as compact JSON.
// Worker -> application (standard output), a sequence of frames:
//   tag (1 byte), body length (uint64, little-endian), body.
//   'P' progress: one double, the fraction solved (0..1);
//   'M' the result's counts (ResultCounts, five uint64), just before 'R';
//   'R' result: the encoded SimulationResult (result_wire.h), final, never
//       longer than its counts allow;
//   'E' error: the UTF-8 error text, final.
// Exactly one final frame ends a worker's output; a worker that exits without
// one has failed.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <type_traits>

#include "services/fea_input_data.h"
#include "services/result_wire.h"

namespace corvane::worker_protocol {

inline constexpr char kInputMagic[8] = {'C', 'V', 'I', 'N', '1', 0, 0, 0};
inline constexpr char kProgress = 'P';
inline constexpr char kResult = 'R';
inline constexpr char kError = 'E';
inline constexpr char kCounts = 'M';
inline constexpr std::size_t kHeaderBytes = 1 + sizeof(std::uint64_t);
inline constexpr std::size_t kCountsBytes = 5 * sizeof(std::uint64_t);
// An error text or a message this side does not know: a few lines at most.
inline constexpr std::uint64_t kMaxTextFrameBytes = 64 * 1024;

static_assert(std::is_trivially_copyable_v<ResultCounts> && sizeof(ResultCounts) == kCountsBytes);

inline std::string encodeCounts(const ResultCounts& c) {
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}
inline ResultCounts decodeCounts(std::string_view body) {
  ResultCounts c;
  std::memcpy(&c, body.data(), sizeof c);
  return c;
}

// The tag and length of the frame at the front of `buffer`, once its header
// has arrived, so that a length can be refused before its body is waited for.
inline std::optional<std::pair<char, std::uint64_t>> peekHeader(const std::string& buffer) {
  if (buffer.size() < kHeaderBytes) return std::nullopt;
  std::uint64_t n = 0;
  std::memcpy(&n, buffer.data() + 1, sizeof n);
  return std::pair{buffer[0], n};
}

static_assert(std::is_trivially_copyable_v<FeaInputData>);

inline std::string encodeStart(const FeaInputData& input, const std::string& payloadJson) {
  std::string out(kInputMagic, sizeof kInputMagic);
  out.append(reinterpret_cast<const char*>(&input), sizeof input);
  out += payloadJson;
  return out;
}

inline std::string frame(char tag, std::string_view body) {
  std::string out(1, tag);
  const std::uint64_t n = body.size();
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
  out.append(body);
  return out;
}

struct Frame {
  char tag = 0;
  std::string body;
};

// Takes one complete frame off the front of `buffer`, or nothing when the
// buffer does not yet hold a whole frame.
inline std::optional<Frame> takeFrame(std::string& buffer) {
  if (buffer.size() < kHeaderBytes) return std::nullopt;
  std::uint64_t n = 0;
  std::memcpy(&n, buffer.data() + 1, sizeof n);
  if (n > buffer.size() - kHeaderBytes) return std::nullopt;
  Frame f{buffer[0], buffer.substr(kHeaderBytes, static_cast<std::size_t>(n))};
  buffer.erase(0, kHeaderBytes + static_cast<std::size_t>(n));
  return f;
}

}  // namespace corvane::worker_protocol
