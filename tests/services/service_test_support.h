#pragma once
// Helpers shared by the tests of the REST services: waiting for a completion
// function, and a small consistent solution result as a server would send it.
#include <optional>

#include <QTest>

#include "models/json.h"
#include "services/outcome.h"

namespace corvane::testing {

// Catches the outcome of one asynchronous operation.
template <typename T>
struct Awaited {
  std::optional<Outcome<T>> outcome;
  int calls = 0;
  Done<T> done() {
    return [this](Outcome<T> o) {
      ++calls;
      outcome.emplace(std::move(o));
    };
  }
  // Runs the event loop until the outcome arrives (false after `ms`).
  bool wait(int ms = 10000) {
    return QTest::qWaitFor([this] { return outcome.has_value(); }, ms);
  }
  bool ok() const { return outcome && outcome->ok(); }
  QString errorText() const { return outcome ? outcome->errorText() : QStringLiteral("<no outcome>"); }
  template <typename E>
  bool failedWith() const {
    if (!outcome || outcome->ok()) return false;
    try {
      std::rethrow_exception(outcome->error());
    } catch (const E&) {
      return true;
    } catch (...) {
    }
    return false;
  }
};

// Two rotor steps, two triangles on four nodes, one frame per step.
inline Json validResultJson() {
  Json frame0 = {{"step", 0}, {"angle_elec_rad", 0.0}, {"bmag_t", {0.5, 1.5}}, {"az", {0, 0.1, 0.2, 0.3}}};
  Json frame1 = {{"step", 1}, {"angle_elec_rad", 3.14}, {"bmag_t", {0.6, 1.4}}, {"az", {0, 0.1, 0.2, 0.4}}};
  return Json{
      {"summary", {{"avg_torque_nm", 2.5}, {"ld_h", 0.01}}},
      {"waveforms",
       {{"angle_elec_rad", {0.0, 3.14}},
        {"torque_nm", {1.0, 2.0}},
        {"flux_a_wb", {0.1, 0.2}},
        {"flux_b_wb", {0.1, 0.2}},
        {"flux_c_wb", {0.1, 0.2}},
        {"emf_a_v", {1, 2}},
        {"emf_b_v", {1, 2}},
        {"emf_c_v", {1, 2}}}},
      {"mesh",
       {{"n_nodes", 4},
        {"n_elems", 2},
        {"nodes_xy_mm", {0, 0, 1, 0, 1, 1, 0, 1}},
        {"triangles", {0, 1, 2, 0, 2, 3}},
        {"regions", {1, 3}}}},
      {"field_frames", {frame0, frame1}},
  };
}

inline QByteArray compact(const Json& j) { return QByteArray::fromStdString(writeJson(j, JsonLayout::compact)); }

}  // namespace corvane::testing
