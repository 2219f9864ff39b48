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
//   'P' progress: one double (its IEEE bits as a uint64), the fraction of
//       the job's fields solved (0..1);
//   'F' a field solution was computed (empty body), once per distinct field;
//   'M' the result's counts (ResultCounts, five uint64), just before 'R'
//       and only then;
//   'R' result: the encoded SimulationResult (result_wire.h), never longer
//       than its counts allow;
//   'E' error: the UTF-8 error text; a run the solver refused sends its
//       kept sentence with the solver's cause on a second line.
// Every point of a job ends with exactly one 'R' or 'E', in point order; a
// worker that exits before the last of them has failed.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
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
// The part of an error text shown to the user; the whole text goes to the
// log.
inline constexpr std::size_t kMaxShownErrorBytes = 4 * 1024;
// The longest job a worker takes: far beyond the inputs of any sweep of one
// current point.
inline constexpr std::uint64_t kMaxJobBytes = 256ULL * 1024 * 1024;

// What a job's results hold.
enum class ResultDetail : std::uint8_t {
  full = 0,                 // everything, field frames included (a single run)
  summaryAndWaveforms = 1,  // no mesh, no field frames, no airgap samples (a sweep point)
};

// The most a result of one point of a job can hold, from the job's own
// inputs (the largest of them), by the rules the solver itself refuses a run
// by: its rotor steps (30 when not set, one more for a closing sample), its
// skew sectors (1 to 16), the nodes its memory budget affords at that many
// steps and sectors (2 GiB at 1800 bytes a node besides 7 field values a
// node per solved step and sector: never above the solver's own share of
// 2000 bytes and those values, so that no result the solver builds is
// refused), at most two triangles a node, and the airgap
// samples of one period. A sweep point holds no mesh, fields or samples.
inline ResultCounts resultLimitOf(ResultDetail detail, const std::vector<RunInputPtr>& inputs) {
  ResultCounts limit;
  for (const RunInputPtr& input : inputs) {
    if (!input) continue;
    const FeaInputData& in = input->fea;
    const std::uint64_t solved = in.rotorSteps > 0 ? static_cast<std::uint64_t>(in.rotorSteps) : 30;
    const std::uint64_t steps = solved + 1;
    const std::uint64_t sectors = in.skewSectors < 2 ? 1 : std::min(in.skewSectors, 16);
    limit.steps = std::max(limit.steps, steps);
    if (detail != ResultDetail::full) continue;
    const double fieldLists = sectors > 1 ? 1.0 + static_cast<double>(sectors) : 1.0;
    const double perNode = 1800.0 + 8.0 * 7.0 * fieldLists * static_cast<double>(solved);
    const auto nodes = static_cast<std::uint64_t>(2.0 * 1024 * 1024 * 1024 / perNode);
    limit.nodes = std::max(limit.nodes, nodes);
    limit.elems = std::max(limit.elems, 2 * nodes);
    limit.sectors = std::max<std::uint64_t>(limit.sectors, sectors > 1 ? sectors : 0);
    limit.airgapSamples = std::max<std::uint64_t>(limit.airgapSamples, 1U << 16);
  }
  return limit;
}

// Every integer of a frame, its header's length included, is little-endian
// on any host: written and read a byte at a time, never as the host's own
// layout of the value.
inline void putLittleEndian(char* out, std::uint64_t value, std::size_t bytes = sizeof(std::uint64_t)) {
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xffU);
}
inline std::uint64_t getLittleEndian(const char* in, std::size_t bytes = sizeof(std::uint64_t)) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
  return value;
}
inline void appendLittleEndian(std::string& out, std::uint64_t value, std::size_t bytes = sizeof(std::uint64_t)) {
  char b[sizeof(std::uint64_t)];
  putLittleEndian(b, value, bytes);
  out.append(b, bytes);
}

using HeaderBytes = std::array<char, kHeaderBytes>;
struct Header {
  char tag = 0;
  std::uint64_t length = 0;
};
inline HeaderBytes encodeHeader(char tag, std::uint64_t length) {
  HeaderBytes h{};
  h[0] = tag;
  putLittleEndian(h.data() + 1, length);
  return h;
}
// `bytes` holds at least kHeaderBytes.
inline Header decodeHeader(const char* bytes) { return {bytes[0], getLittleEndian(bytes + 1)}; }

inline std::string frame(char tag, std::string_view body) {
  const HeaderBytes h = encodeHeader(tag, body.size());
  std::string out(h.data(), h.size());
  out.append(body);
  return out;
}

// 'M': the five counts in their declared order.
inline std::string encodeCounts(const ResultCounts& c) {
  std::string out;
  out.reserve(kCountsBytes);
  for (const std::uint64_t v : {c.nodes, c.elems, c.steps, c.sectors, c.airgapSamples}) appendLittleEndian(out, v);
  return out;
}
// `body` holds kCountsBytes.
inline ResultCounts decodeCounts(std::string_view body) {
  const char* b = body.data();
  return {getLittleEndian(b), getLittleEndian(b + 8), getLittleEndian(b + 16), getLittleEndian(b + 24),
          getLittleEndian(b + 32)};
}

// 'P': the double's bits as a little-endian integer.
inline std::string encodeProgress(double fraction) {
  std::string out;
  appendLittleEndian(out, std::bit_cast<std::uint64_t>(fraction));
  return out;
}
// `body` holds sizeof(double) bytes.
inline double decodeProgress(std::string_view body) { return std::bit_cast<double>(getLittleEndian(body.data())); }

struct Job {
  ResultDetail detail = ResultDetail::full;
  std::vector<Json> inputs;  // one run input's wire form per point
};

// The whole 'J' frame of a job.
inline std::string encodeJob(ResultDetail detail, const std::vector<Json>& inputs) {
  std::string body(1, static_cast<char>(detail));
  appendLittleEndian(body, inputs.size(), sizeof(std::uint32_t));
  for (const Json& input : inputs) {
    const std::string json = writeJson(input, JsonLayout::compact);
    appendLittleEndian(body, json.size());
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
  // The next `bytes`-wide integer of the body, if the body holds one.
  auto take = [&](std::uint64_t& out, std::size_t bytes) {
    if (bytes > body.size() - at) return false;
    out = getLittleEndian(body.data() + at, bytes);
    at += bytes;
    return true;
  };
  Job job;
  std::uint64_t detail = 0;
  std::uint64_t n = 0;
  if (!take(detail, 1) || !take(n, sizeof(std::uint32_t)) || detail > 1) return std::nullopt;
  job.detail = static_cast<ResultDetail>(detail);
  // Each point takes at least its length.
  if (n > (body.size() - at) / sizeof(std::uint64_t)) return std::nullopt;
  job.inputs.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    std::uint64_t length = 0;
    if (!take(length, sizeof length) || length > body.size() - at) return std::nullopt;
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

}  // namespace corvane::worker_protocol
