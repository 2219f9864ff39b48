// The worker-to-application byte form: a full round trip, and every
// truncation or corruption of a message refused without an out-of-range read.
#include <cstring>

#include <QTest>

#include "services/result_wire.h"
#include "support/test_class.h"

namespace result_wire_test {
namespace {

using namespace corvane;

// Builds one small result whose arrays agree with each other, encodes it with encodeResult or
// encodeResultPieces, and decodes it again to compare. The refusal tests start from the same bytes
// or the same result: they cut the message short, add a byte or spoil one array, and expect
// WireFormatError. sample() returns a fresh value, so a test can change its own without affecting
// another.
SimulationResult sample() {
  SimulationResult r;
  r.summary.avgTorqueNm = 3.25;
  r.summary.peakFundTerminalLineV = 120.5;
  r.summary.fieldSolves = 45;
  r.summary.unconvergedFieldSolves = 2;
  r.waveforms.angleElecRad = {0.0, 1.0, 2.0};
  r.waveforms.timeS = {0.0, 1e-4, 2e-4};
  r.waveforms.torqueNm = {3.0, 3.5, 3.25};
  r.waveforms.fluxAWb = r.waveforms.fluxBWb = r.waveforms.fluxCWb = {0.1, -0.05, -0.05};
  r.waveforms.emfAV = r.waveforms.emfBV = r.waveforms.emfCV = {1.0, 2.0, 3.0};
  // Four nodes take eight coordinates, and two elements take six node indices and two regions. The
  // frames below keep to these counts: two bmagT values, one per element, and four az values, one
  // per node.
  r.mesh.nNodes = 4;
  r.mesh.nElems = 2;
  r.mesh.nodesXyMm = {0, 0, 1, 0, 1, 1, 0, 1};
  r.mesh.triangles = {0, 1, 2, 0, 2, 3};
  r.mesh.regions = {1, 3};
  for (int k = 0; k < 3; ++k) {
    r.fieldFrames.push_back({k, double(k), {0.5f, 1.5f}, {0.f, 1.f, 2.f, 3.f}, std::nullopt});
  }
  r.sectorFieldFrames = std::vector<std::vector<FieldFrame>>{r.fieldFrames, r.fieldFrames};
  r.airgapAngleDeg = std::vector<double>{0.0, 90.0};
  r.airgapBrT = std::vector<double>{0.8, -0.8};
  r.airgapBtT = std::vector<double>{0.01, -0.01};
  r.parkGammaRad = -0.5;
  return r;
}

class ResultWireTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void roundTrip() {
    const SimulationResult r = sample();
    QVERIFY(decodeResult(encodeResult(r)) == r);
    SimulationResult bare;  // no sectors, no airgap, empty arrays
    QVERIFY(decodeResult(encodeResult(bare)) == bare);
  }

  // The pieces the worker writes out are the encoded bytes; the large arrays
  // among them are the result's own memory, not copies of it.
  void largeArraysAreWrittenFromTheResult() {
    SimulationResult r = sample();
    for (FieldFrame& f : r.fieldFrames) f.az.assign(4096, 0.25f);
    // The sector frames still hold four az values each, which would not match a mesh of 4096
    // nodes.
    r.sectorFieldFrames.reset();
    r.mesh.nNodes = 4096;
    r.mesh.nodesXyMm.assign(2 * 4096, 1.0f);
    const EncodedResult encoded = encodeResultPieces(r);
    const std::string joined = encoded.joined();
    QCOMPARE(joined.size(), encoded.size());
    QVERIFY(joined == encodeResult(r));
    QVERIFY(decodeResult(joined) == r);
    std::size_t referenced = 0;
    for (const EncodedResult::Piece& piece : encoded.pieces()) {
      for (const FieldFrame& f : r.fieldFrames) {
        // An equal address shows that the piece points into the frame's own array; a copy would
        // lie elsewhere and leave the sum short of 3 * 4096 * 4 = 49152 bytes.
        if (piece.data == reinterpret_cast<const char*>(f.az.data())) referenced += piece.size;
      }
    }
    QCOMPARE(referenced, r.fieldFrames.size() * 4096 * sizeof(float));
  }

  void everyTruncationIsRefused() {
    const std::string bytes = encodeResult(sample());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      QVERIFY_THROWS_EXCEPTION(WireFormatError, decodeResult(std::string_view(bytes).substr(0, n)));
    }
    QVERIFY_THROWS_EXCEPTION(WireFormatError, decodeResult(bytes + "x"));
  }

  void inconsistentContentIsRefused() {
    struct Case {
      const char* name;
      std::function<void(SimulationResult&)> spoil;
    };
    // Index 4 is the first one past nodes 0 to 3, so it catches a bound that is off by one.
    const Case cases[] = {
        {"triangle index", [](SimulationResult& r) { r.mesh.triangles[4] = 4; }},
        {"negative index", [](SimulationResult& r) { r.mesh.triangles[0] = -1; }},
        {"node count", [](SimulationResult& r) { r.mesh.nNodes = 5; }},
        {"frame length", [](SimulationResult& r) { r.fieldFrames[1].az.pop_back(); }},
        {"sector frame", [](SimulationResult& r) { (*r.sectorFieldFrames)[1][0].bmagT.push_back(1.f); }},
        {"waveform length", [](SimulationResult& r) { r.waveforms.emfCV.pop_back(); }},
    };
    for (const auto& c : cases) {
      SimulationResult r = sample();
      c.spoil(r);
      // The encoding runs inside the try too, so a refusal by either side passes; no exception at
      // all fails under the case's name.
      QVERIFY2(([&] {
                 try {
                   decodeResult(encodeResult(r));
                 } catch (const WireFormatError&) {
                   return true;
                 }
                 return false;
               }()),
               c.name);
    }
    // A huge declared length must not allocate before it is checked.
    std::string bytes = encodeResult(SimulationResult{});
    // This is 2^60 - 1: as a count of eight-byte values it gives 2^63 - 8 bytes, which still fits
    // 64 bits, so the size does not wrap to a small one.
    const std::uint64_t huge = ~std::uint64_t{0} / 16;
    // The offset relies on eight bytes ahead of the summary and a 64-bit length right after it.
    std::memcpy(bytes.data() + 8 + sizeof(SimulationSummary), &huge, sizeof huge);
    QVERIFY_THROWS_EXCEPTION(WireFormatError, decodeResult(bytes));
  }
};

CORVANE_GUILESS_TEST_CLASS(ResultWireTest)

}  // namespace
}  // namespace result_wire_test
#include "result_wire_test.moc"
