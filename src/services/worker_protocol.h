#pragma once
// What the application and the solver worker process say to each other. Both
// directions are a sequence of frames: tag (1 byte), body length (uint64,
// little-endian), body.
//
// Application -> worker (standard input, open for as long as the worker is
// wanted: the worker ends itself as soon as it reads the end of its input, so
// that it never outlives the application):
//   'J' job: the detail of the results (1 byte, ResultDetail), the number of
//       points (uint32), then for each point the length of its run input's
//       wire form (uint64) and that form as compact JSON, which the worker
//       reads once into the typed input (run_input.h). A job is sent only to
//       a worker that has finished the one before.
// Worker -> application (standard output), for each job:
//   'P' progress: one double, the fraction solved (0..1), for full results;
//   'F' a field solution was computed (empty body), once per distinct field;
//   'M' the result's counts (ResultCounts, five uint64), just before 'R';
//   'R' result: the encoded SimulationResult (result_wire.h), never longer
//       than its counts allow;
//   'E' error: the UTF-8 error text; a run the solver refused sends its
//       kept sentence with the solver's cause on a second line.
// Every point of a job ends with exactly one 'R' or 'E', in point order; a
// worker that exits before the last of them has failed.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "logic/run_input.h"
#include "models/json.h"
#include "services/result_wire.h"

namespace corvane::worker_protocol {

inline constexpr char kJob = 'J';
inline constexpr char kProgress = 'P';
inline constexpr char kFieldSolved = 'F';
inline constexpr char kResult = 'R';
inline constexpr char kError = 'E';
inline constexpr char kCounts = 'M';
inline constexpr std::size_t kHeaderBytes = 1 + sizeof(std::uint64_t);
inline constexpr std::size_t kCountsBytes = 5 * sizeof(std::uint64_t);
// An error text or a message this side does not know: a few lines at most.
inline constexpr std::uint64_t kMaxTextFrameBytes = 64 * 1024;
// The longest job a worker takes: far beyond the inputs of any sweep of one
// current point.
inline constexpr std::uint64_t kMaxJobBytes = 256ULL * 1024 * 1024;

// What a job's results hold.
enum class ResultDetail : std::uint8_t {
  full = 0,                 // everything, field frames included (a single run)
  summaryAndWaveforms = 1,  // no mesh, no field frames, no airgap samples (a sweep point)
};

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

inline std::string frame(char tag, std::string_view body) {
  std::string out(1, tag);
  const std::uint64_t n = body.size();
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
  out.append(body);
  return out;
}

struct Job {
  ResultDetail detail = ResultDetail::full;
  std::vector<Json> inputs;  // one run input's wire form per point
};

// The whole 'J' frame of a job.
inline std::string encodeJob(ResultDetail detail, const std::vector<Json>& inputs) {
  std::string body(1, static_cast<char>(detail));
  const auto n = static_cast<std::uint32_t>(inputs.size());
  body.append(reinterpret_cast<const char*>(&n), sizeof n);
  for (const Json& input : inputs) {
    const std::string json = writeJson(input, JsonLayout::compact);
    const std::uint64_t length = json.size();
    body.append(reinterpret_cast<const char*>(&length), sizeof length);
    body += json;
  }
  return frame(kJob, body);
}

// The same, of the points' inputs (none null), each in its wire form.
inline std::string encodeJob(ResultDetail detail, const std::vector<RunInputPtr>& inputs) {
  std::vector<Json> forms;
  forms.reserve(inputs.size());
  for (const RunInputPtr& input : inputs) forms.push_back(input->toJson());
  return encodeJob(detail, forms);
}

// The job in a 'J' body; nothing when the body is not a complete job.
inline std::optional<Job> decodeJob(std::string_view body) {
  std::size_t at = 0;
  auto take = [&](void* out, std::size_t n) {
    if (n > body.size() - at) return false;
    std::memcpy(out, body.data() + at, n);
    at += n;
    return true;
  };
  Job job;
  std::uint8_t detail = 0;
  std::uint32_t n = 0;
  if (!take(&detail, 1) || !take(&n, sizeof n) || detail > 1) return std::nullopt;
  job.detail = static_cast<ResultDetail>(detail);
  // Each point takes at least its length.
  if (n > (body.size() - at) / sizeof(std::uint64_t)) return std::nullopt;
  job.inputs.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint64_t length = 0;
    if (!take(&length, sizeof length) || length > body.size() - at) return std::nullopt;
    try {
      job.inputs.push_back(parseJson(body.substr(at, static_cast<std::size_t>(length))));
    } catch (const std::exception&) {
      return std::nullopt;
    }
    at += static_cast<std::size_t>(length);
  }
  if (at != body.size()) return std::nullopt;
  return job;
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
