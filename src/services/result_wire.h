#pragma once
// The byte form in which a finished SimulationResult crosses from the solver
// worker process to the application. Compact (raw little-endian numbers, one
// copy) and checked on reading: a truncated or corrupted message from a worker
// that died half-way is an error, never an out-of-range read.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "models/simulation_result.h"

namespace corvane {

class WireFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The sizes that fix how long an encoded result can be: what the worker
// reports before the result itself, so that the application knows how much
// it may take before a single byte of it has arrived.
struct ResultCounts {
  std::uint64_t nodes = 0;
  std::uint64_t elems = 0;
  std::uint64_t steps = 0;    // frames per list, waveform length
  std::uint64_t sectors = 0;  // lists of sector frames (0: none)
  std::uint64_t airgapSamples = 0;
  friend bool operator==(const ResultCounts&, const ResultCounts&) = default;
};

ResultCounts resultCounts(const SimulationResult& result);
// The longest encodeResult of any result with these counts, in bytes
// (computed in floating point, so that absurd counts give a huge value
// rather than an overflow).
double maxEncodedResultBytes(const ResultCounts& counts);
// The most a worker may ever send as one result: the field arrays of the
// largest result the solver accepts (2^28 values, the limit it checks before
// it solves) as 32-bit floats, the mesh of its largest mesh (4 million
// points) and room for waveforms and airgap samples.
inline constexpr double kMaxWorkerResultBytes = 268435456.0 * 4 + 4.0e6 * 8 + 8.0e6 * 16 + 64.0 * 1024 * 1024;

// An encoded result as the byte ranges it is made of, in order: the small
// values copied into a buffer of their own, every array referenced where it
// lies in the result, so that a result of hundreds of megabytes can be written
// out without a copy of it. It refers to the result it was made from, which
// must outlive it unchanged.
class EncodedResult {
 public:
  struct Piece {
    const char* data;
    std::size_t size;
  };
  std::size_t size() const { return size_; }
  // The pieces, valid as long as this object and the result are.
  std::vector<Piece> pieces() const;
  std::string joined() const;

 private:
  friend class ResultWriter;
  struct Range {
    bool own;            // in own_ (at offset), else in the result (at data)
    std::size_t offset;  // into own_
    const char* data;
    std::size_t size;
  };
  std::string own_;
  std::vector<Range> ranges_;
  std::size_t size_ = 0;
};

EncodedResult encodeResultPieces(const SimulationResult& result);
// The same bytes as encodeResultPieces, joined.
std::string encodeResult(const SimulationResult& result);
// Throws WireFormatError on anything that is not a complete, consistent result.
SimulationResult decodeResult(std::string_view bytes);

}  // namespace corvane
