/*
 * Turns a finished SimulationResult into a flat byte sequence and back. encodeResultPieces walks
 * the result with a ResultWriter, which gathers small values in a buffer and points at long arrays
 * in place; joined then makes one string of the ranges. decodeResult walks the same sequence with
 * a Reader that keeps a position and checks each length against the bytes left. No field carries a
 * tag, so the writer and the reader must visit the fields in the same order with the same types.
 * resultCounts and maxEncodedResultBytes bound the encoded size from the result's dimensions and
 * have to follow that layout too.
 */
#include "services/result_wire.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace corvane {

// The numbers cross as the host holds them, one copy each way between two
// processes of one machine; the format says little-endian, so the build
// holds the host to it rather than swapping every value.
static_assert(std::endian::native == std::endian::little, "the result's wire form is little-endian");

namespace {

constexpr char kMagic[8] = {'C', 'V', 'R', 'E', 'S', 'U', 'L', '1'};

// With 8-byte doubles this is 40 * 8 + 2 * 4 = 328 bytes, which leaves no room for padding.
// Another double in the summary stops the build here, because it would change the layout.
static_assert(sizeof(SimulationSummary) == 40 * sizeof(double) + 2 * sizeof(std::int32_t),
              "the summary is written as its 40 doubles and the two solve counts in field order");
static_assert(std::is_trivially_copyable_v<SimulationSummary>);

}  // namespace

// Writes the encoded form of a result into an EncodedResult: values and
// short arrays are copied, longer arrays referenced.
class ResultWriter {
 public:
  // Back-to-back copies grow one owned range. The magic, the 328-byte summary and the first
  // waveform's length make a single range of 8 + 328 + 8 = 344 bytes.
  void raw(const void* p, std::size_t n) {
    if (n == 0) return;
    EncodedResult::Range* last = out_.ranges_.empty() ? nullptr : &out_.ranges_.back();
    // Bytes that follow a referenced array need a new range, or they would come out ahead of that
    // array. The range stores an offset and not a pointer, since own_ may reallocate as it grows.
    if (!last || !last->own) {
      out_.ranges_.push_back({true, out_.own_.size(), nullptr, 0});
      last = &out_.ranges_.back();
    }
    out_.own_.append(static_cast<const char*>(p), n);
    last->size += n;
    out_.size_ += n;
  }
  // Referenced when long enough to be worth a piece of its own.
  void array(const void* p, std::size_t n) {
    // 127 doubles (1016 bytes) are copied, while 128 (1024 bytes) are referenced.
    if (n < kReferencedBytes) return raw(p, n);
    out_.ranges_.push_back({false, 0, static_cast<const char*>(p), n});
    out_.size_ += n;
  }
  // Goes through raw and not array: v is a local copy, so a reference to it would dangle once the
  // call returns.
  template <typename T>
  void value(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    raw(&v, sizeof v);
  }
  template <typename T>
  void vec(const std::vector<T>& v) {
    // The prefix counts elements, not bytes; the reader multiplies by its own sizeof(T), so both
    // sides must name the same element type.
    value<std::uint64_t>(v.size());
    if (!v.empty()) array(v.data(), v.size() * sizeof(T));
  }
  template <typename T>
  void optVec(const std::optional<std::vector<T>>& v) {
    // An absent array takes one byte, and a present but empty one takes nine (flag and zero
    // length), so decoding keeps the two apart.
    value<std::uint8_t>(v ? 1 : 0);
    if (v) vec(*v);
  }
  void frame(const FieldFrame& f) {
    value<std::int32_t>(f.step);
    value(f.angleElecRad);
    vec(f.bmagT);
    vec(f.az);
    optVec(f.jeddyAM2);
  }
  // Moves the ranges and their buffer out, so it is the last call on a writer.
  EncodedResult take() { return std::move(out_); }

 private:
  static constexpr std::size_t kReferencedBytes = 1024;
  EncodedResult out_;
};

namespace {

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  void raw(void* p, std::size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n.
    if (n > in_.size() - pos_) throw WireFormatError("truncated solver result");
    std::memcpy(p, in_.data() + pos_, n);
    pos_ += n;
  }
  template <typename T>
  T value() {
    T v;
    raw(&v, sizeof v);
    return v;
  }
  template <typename T>
  std::vector<T> vec() {
    // Dividing the remaining bytes avoids the overflow that n * sizeof(T) could hit. With 20 bytes
    // left, a float array may claim 5 elements; a claim of 6 throws.
    const auto n = value<std::uint64_t>();
    // The length must fit in what is left before anything is allocated.
    if (n > (in_.size() - pos_) / sizeof(T)) throw WireFormatError("truncated solver result");
    std::vector<T> v(static_cast<std::size_t>(n));
    if (n > 0) raw(v.data(), v.size() * sizeof(T));
    return v;
  }
  template <typename T>
  std::optional<std::vector<T>> optVec() {
    if (value<std::uint8_t>() == 0) return std::nullopt;
    return vec<T>();
  }
  // Reads the length of a list whose items vary in size, and bounds it by the smallest size an
  // item can have. With 58 bytes left and 29 per frame, a count of 3 throws before the caller
  // reserves memory for it.
  std::uint64_t count(std::uint64_t minBytesEach) {
    const auto n = value<std::uint64_t>();
    if (minBytesEach > 0 && n > (in_.size() - pos_) / minBytesEach) {
      throw WireFormatError("truncated solver result");
    }
    return n;
  }
  FieldFrame frame() {
    FieldFrame f;
    f.step = value<std::int32_t>();
    f.angleElecRad = value<double>();
    f.bmagT = vec<float>();
    f.az = vec<float>();
    f.jeddyAM2 = optVec<float>();
    return f;
  }
  bool atEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

// A frame with empty arrays: step, angle, two array lengths and the flag of the absent optional
// array, 29 bytes. It must stay a lower bound of what ResultWriter::frame writes, or valid results
// would be refused.
constexpr std::uint64_t kMinFrameBytes = 4 + 8 + 8 + 8 + 1;

// Expects mesh counts already known to be non-negative, as a negative one would turn into a huge
// size in the casts. A frame without jeddyAM2 passes.
void checkFrame(const FieldFrame& f, const MeshData& mesh) {
  if (f.bmagT.size() != static_cast<std::size_t>(mesh.nElems) || f.az.size() != static_cast<std::size_t>(mesh.nNodes) ||
      (f.jeddyAM2 && f.jeddyAM2->size() != static_cast<std::size_t>(mesh.nElems))) {
    throw WireFormatError("solver result: a field frame does not match the mesh");
  }
}

}  // namespace

ResultCounts resultCounts(const SimulationResult& r) {
  ResultCounts c;
  c.nodes = static_cast<std::uint64_t>(std::max(r.mesh.nNodes, 0));
  c.elems = static_cast<std::uint64_t>(std::max(r.mesh.nElems, 0));
  // One figure covers the waveforms and the frame lists, so it takes the longest: 61 waveform
  // samples, 60 frames and sector lists of 10 give 61.
  c.steps = std::max<std::uint64_t>(r.fieldFrames.size(), r.waveforms.angleElecRad.size());
  c.sectors = r.sectorFieldFrames ? r.sectorFieldFrames->size() : 0;
  if (r.sectorFieldFrames) {
    for (const auto& list : *r.sectorFieldFrames) c.steps = std::max<std::uint64_t>(c.steps, list.size());
  }
  for (const auto* v : {&r.airgapAngleDeg, &r.airgapBrT, &r.airgapBtT}) {
    if (*v) c.airgapSamples = std::max<std::uint64_t>(c.airgapSamples, (*v)->size());
  }
  return c;
}

double maxEncodedResultBytes(const ResultCounts& c) {
  const double n = static_cast<double>(c.nodes), e = static_cast<double>(c.elems);
  const double steps = static_cast<double>(c.steps), sectors = static_cast<double>(c.sectors);
  // The terms follow ResultWriter::frame, with the optional array counted as present. For 100
  // nodes and 180 elements this is 12 + 728 + 408 + 729 = 1877 bytes.
  const double frame = 4 + 8 + (8 + 4 * e) + (8 + 4 * n) + (1 + 8 + 4 * e);
  double bytes = sizeof kMagic + sizeof(SimulationSummary);
  bytes += 10 * (8 + 8 * steps);                              // waveforms
  bytes += 4 + 4 + (8 + 8 * n) + (8 + 12 * e) + (8 + 4 * e);  // mesh
  bytes += 8 + steps * frame;                                 // the frames
  bytes += 1 + 8 + sectors * (8 + steps * frame);             // the sector frames
  bytes += 3 * (1 + 8 + 8 * static_cast<double>(c.airgapSamples));
  bytes += 8;  // the Park angle
  return bytes;
}

std::vector<EncodedResult::Piece> EncodedResult::pieces() const {
  std::vector<Piece> out;
  out.reserve(ranges_.size());
  // Offsets become pointers only here, when own_ is no longer growing.
  for (const Range& r : ranges_) out.push_back({r.own ? own_.data() + r.offset : r.data, r.size});
  return out;
}

std::string EncodedResult::joined() const {
  std::string out;
  out.reserve(size_);
  for (const Piece& p : pieces()) out.append(p.data, p.size);
  return out;
}

std::string encodeResult(const SimulationResult& r) { return encodeResultPieces(r).joined(); }

EncodedResult encodeResultPieces(const SimulationResult& r) {
  ResultWriter w;
  w.raw(kMagic, sizeof kMagic);
  w.raw(&r.summary, sizeof r.summary);
  const Waveforms& wf = r.waveforms;
  // decodeResult lists the same ten arrays in the same order; swapping two on one side would
  // exchange their data without an error, since their lengths normally match.
  for (const auto* v : {&wf.angleElecRad, &wf.timeS, &wf.torqueNm, &wf.mechTorqueNm, &wf.fluxAWb, &wf.fluxBWb,
                        &wf.fluxCWb, &wf.emfAV, &wf.emfBV, &wf.emfCV}) {
    w.vec(*v);
  }
  w.value<std::int32_t>(r.mesh.nNodes);
  w.value<std::int32_t>(r.mesh.nElems);
  w.vec(r.mesh.nodesXyMm);
  w.vec(r.mesh.triangles);
  w.vec(r.mesh.regions);
  w.value<std::uint64_t>(r.fieldFrames.size());
  for (const auto& f : r.fieldFrames) w.frame(f);
  w.value<std::uint8_t>(r.sectorFieldFrames ? 1 : 0);
  if (r.sectorFieldFrames) {
    w.value<std::uint64_t>(r.sectorFieldFrames->size());
    for (const auto& sector : *r.sectorFieldFrames) {
      // Each sector carries its own frame count, so the lists may differ in length.
      w.value<std::uint64_t>(sector.size());
      for (const auto& f : sector) w.frame(f);
    }
  }
  w.optVec(r.airgapAngleDeg);
  w.optVec(r.airgapBrT);
  w.optVec(r.airgapBtT);
  w.value(r.parkGammaRad);
  return w.take();
}

// Everything is copied out of the view, so the bytes need to live only for the duration of the
// call.
SimulationResult decodeResult(std::string_view bytes) {
  Reader rd(bytes);
  char magic[sizeof kMagic];
  rd.raw(magic, sizeof magic);
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) throw WireFormatError("not a solver result");
  SimulationResult r;
  rd.raw(&r.summary, sizeof r.summary);
  Waveforms& wf = r.waveforms;
  for (auto* v : {&wf.angleElecRad, &wf.timeS, &wf.torqueNm, &wf.mechTorqueNm, &wf.fluxAWb, &wf.fluxBWb, &wf.fluxCWb,
                  &wf.emfAV, &wf.emfBV, &wf.emfCV}) {
    *v = rd.vec<double>();
  }
  // angleElecRad sets the reference length. mechTorqueNm is left out of this list because it may
  // also be empty, which the next check allows.
  for (const auto* v :
       {&wf.timeS, &wf.torqueNm, &wf.fluxAWb, &wf.fluxBWb, &wf.fluxCWb, &wf.emfAV, &wf.emfBV, &wf.emfCV}) {
    if (v->size() != wf.angleElecRad.size()) throw WireFormatError("solver result: waveform lengths differ");
  }
  if (!wf.mechTorqueNm.empty() && wf.mechTorqueNm.size() != wf.angleElecRad.size()) {
    throw WireFormatError("solver result: waveform lengths differ");
  }
  r.mesh.nNodes = rd.value<std::int32_t>();
  r.mesh.nElems = rd.value<std::int32_t>();
  r.mesh.nodesXyMm = rd.vec<float>();
  r.mesh.triangles = rd.vec<std::int32_t>();
  r.mesh.regions = rd.vec<std::int32_t>();
  const MeshData& m = r.mesh;
  // The sign tests come first so that the casts see only non-negative counts. A mesh of 4 nodes
  // and 2 elements needs 8 coordinates, 6 triangle indices and 2 regions.
  if (m.nNodes < 0 || m.nElems < 0 || m.nodesXyMm.size() != 2 * static_cast<std::size_t>(m.nNodes) ||
      m.triangles.size() != 3 * static_cast<std::size_t>(m.nElems) ||
      m.regions.size() != static_cast<std::size_t>(m.nElems)) {
    throw WireFormatError("solver result: mesh counts do not match its arrays");
  }
  for (std::int32_t idx : m.triangles) {
    if (idx < 0 || idx >= m.nNodes) throw WireFormatError("solver result: triangle node out of range");
  }
  // Frames are read after the mesh checks because checkFrame relies on the mesh counts.
  const auto frames = rd.count(kMinFrameBytes);
  r.fieldFrames.reserve(static_cast<std::size_t>(frames));
  for (std::uint64_t i = 0; i < frames; ++i) {
    r.fieldFrames.push_back(rd.frame());
    checkFrame(r.fieldFrames.back(), m);
  }
  if (rd.value<std::uint8_t>() != 0) {
    // A sector takes at least the 8 bytes of its own frame count, so 40 remaining bytes allow at
    // most 5 sectors.
    std::vector<std::vector<FieldFrame>> sectors(static_cast<std::size_t>(rd.count(8)));
    for (auto& sector : sectors) {
      const auto n = rd.count(kMinFrameBytes);
      sector.reserve(static_cast<std::size_t>(n));
      for (std::uint64_t i = 0; i < n; ++i) {
        sector.push_back(rd.frame());
        checkFrame(sector.back(), m);
      }
    }
    r.sectorFieldFrames = std::move(sectors);
  }
  r.airgapAngleDeg = rd.optVec<double>();
  r.airgapBrT = rd.optVec<double>();
  r.airgapBtT = rd.optVec<double>();
  r.parkGammaRad = rd.value<double>();
  // Leftover bytes mean the message does not match the layout read here, so the result is refused
  // even though each field could be read.
  if (!rd.atEnd()) throw WireFormatError("solver result: unexpected trailing bytes");
  return r;
}

}  // namespace corvane
