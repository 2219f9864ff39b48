#pragma once
// What a result was solved from, as the layer that ran the solve defines it.
// A result keeps one (SimulationResult::runInput) without knowing what it
// holds, so that the records here need nothing from the calculations built on
// them; the run's input type is the one kind derived from it.
namespace corvane {

struct SolvedInput {
  friend bool operator==(const SolvedInput&, const SolvedInput&) = default;

 protected:
  // Only as a part of the derived input, never on its own nor deleted
  // through this type.
  SolvedInput() = default;
  SolvedInput(const SolvedInput&) = default;
  SolvedInput& operator=(const SolvedInput&) = default;
  ~SolvedInput() = default;
};

}  // namespace corvane
