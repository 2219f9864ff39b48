#pragma once
// What the application and the solver worker process say to each other.
//
// Application -> worker (standard input, then closed):
//   "CVIN1\0\0\0", the FeaInputData bytes, the request payload as compact JSON.
// Worker -> application (standard output), a sequence of frames:
//   tag (1 byte), body length (uint64, little-endian), body.
//   'P' progress: one double, the fraction solved (0..1);
//   'R' result: the encoded SimulationResult (result_wire.h), final;
//   'E' error: the UTF-8 error text, final.
// Exactly one final frame ends a worker's output; a worker that exits without
// one has failed.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "services/local_engine_io.h"

namespace corvane::worker_protocol {

inline constexpr char kInputMagic[8] = {'C', 'V', 'I', 'N', '1', 0, 0, 0};
inline constexpr char kProgress = 'P';
inline constexpr char kResult = 'R';
inline constexpr char kError = 'E';
inline constexpr std::size_t kHeaderBytes = 1 + sizeof(std::uint64_t);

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
