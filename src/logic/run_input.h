#pragma once
// The input of one field analysis as one typed value: the design records, the
// library grades they name resolved once (the stator's and the rotor's iron
// with their B-H and loss tables, the magnets, the winding's conductor) and the
// solver input derived from them. Built once on the window's side
// (RunInput::of), shared read-only (RunInputPtr) by the runner, the worker and
// the result it gives, so that a result's read-outs say what was solved.
//
// toJson and fromJson are its wire form, the worker's job, and nothing else:
// one writer and one reader, each going through the fields' table in order.
// The reader takes the records and the grades as they were written (no grade
// is looked up by key) and derives the solver input from them as RunInput::of
// does. A server gets the request of its own API instead (requestPayloadOf,
// request_payload.h).
#include <memory>
#include <vector>

#include "logic/fea_input_data.h"
#include "logic/run_input_ptr.h"
#include "models/design_config.h"
#include "models/geometry.h"
#include "models/json.h"
#include "models/material_db.h"
#include "models/solved_input.h"

namespace corvane {

struct SimulationResult;

// The eight records of a design that a run reads, as the window holds them.
struct RunDesign {
  Geometry geometry;
  WindingConfig winding;
  CoilConfig coil;
  MachineMaterials materials;
  OperatingPoint operatingPoint;
  MeshOptions mesh;
  EmSolveSettings emSolve;
  LossesSettings losses;
};

// The fields on the wire, in order: type, member, default, JSON key and rule
// (record_fields.h; Record and Grade are by hand in run_input.cpp).
#define CORVANE_RUN_INPUT_FIELDS(X)                                      \
  X(Geometry, geometry, {}, "geometry", Record)                          \
  X(WindingConfig, winding, {}, "winding", Record)                       \
  X(CoilConfig, coil, {}, "coil", Record)                                \
  X(MachineMaterials, materials, {}, "materials", Record) /* the keys */ \
  X(OperatingPoint, operatingPoint, {}, "operating_point", Record)       \
  X(MeshOptions, mesh, {}, "mesh", Record)                               \
  X(EmSolveSettings, emSolve, {}, "em_solve", Record)                    \
  X(LossesSettings, losses, {}, "losses", Record)                        \
  X(SteelGrade, statorSteel, {}, "stator_steel", Grade)                  \
  X(SteelGrade, rotorSteel, {}, "rotor_steel", Grade)                    \
  X(MagnetGrade, magnet, {}, "magnet", Grade)                            \
  X(ConductorGrade, conductor, {}, "conductor", Grade)

// What a field solution depends on: the solver input but for the speed (which
// sets only the EMF's time scale, the time axis and the speed-dependent
// losses) and the B-H tables the two irons are solved on.
struct FieldPart {
  FeaInputData solverInput;  // speedRpm 0
  std::vector<BhPoint> statorBh;
  std::vector<BhPoint> rotorBh;
  friend bool operator==(const FieldPart&, const FieldPart&) = default;
};

// The grades a run's material keys named when its input was built.
struct RunGrades {
  SteelGrade statorSteel;
  SteelGrade rotorSteel;
  MagnetGrade magnet;
  ConductorGrade conductor;
};

// Read-only once built: every member is const, so that the solver input
// `fea` can never go stale against the records it is derived from. It is
// copied but never assigned; a copy at another operating point comes from
// withOperatingPoint.
struct RunInput : SolvedInput {
#define CORVANE_RUN_INPUT_MEMBER(type, member, init, key, rule, ...) const type member;
  // The records, and the grades their keys named when the input was built
  // (the library's fallback grade for a key it does not hold).
  CORVANE_RUN_INPUT_FIELDS(CORVANE_RUN_INPUT_MEMBER)
#undef CORVANE_RUN_INPUT_MEMBER
  // Derived from everything above; not on the wire. In phase-advance mode
  // amplitude A and advance beta give id = +A sin(beta), iq = A cos(beta):
  // positive id weakens the magnet field, the convention of the solver and of
  // the performance sweep.
  const FeaInputData fea;

  friend bool operator==(const RunInput&, const RunInput&) = default;

  // The input of `design`: its grades looked up by their keys, once.
  static RunInput of(const RunDesign& design);
  // A copy at another operating point (the sweep's points), grades kept.
  RunInput withOperatingPoint(const OperatingPoint& op) const;

  bool openCircuit() const { return operatingPoint.studyType == StudyType::openCircuit; }
  FieldPart fieldPart() const;
  RunDesign records() const;
  RunGrades grades() const;

  Json toJson() const;
  // Throws JsonTypeError, naming the key, when a record or a grade is missing
  // or of the wrong kind.
  static RunInput fromJson(const Json& json);

 private:
  RunInput(const RunDesign& design, const RunGrades& resolved);
};

// The input `result` was solved with; null for a result that keeps none (one
// read from outside on its own), whose read-outs of design values then say so
// instead of showing another design's.
RunInputPtr runInputOf(const SimulationResult& result);

// Whether two inputs give the same field solution (their field parts are equal).
inline bool sameField(const RunInput& a, const RunInput& b) { return a.fieldPart() == b.fieldPart(); }

}  // namespace corvane
