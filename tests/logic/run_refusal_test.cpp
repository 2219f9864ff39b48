/*
 * Checks that runRefusal returns no value for a design that can be built and otherwise a text
 * giving the reason. Each design is the default with a conductor, turn count, airgap or topology
 * changed, passed through RunInput::of, which has to accept even the unbuildable ones.
 */
#include "logic/run_refusal.h"

#include <gtest/gtest.h>

#include "logic/run_input.h"

namespace corvane {
namespace {

TEST(RunRefusal, OnlyABuildableDesignRuns) {
  struct Case {
    const char* name;
    RunDesign design;
    // A fragment looked for anywhere in the message, so the measured figures around it may change
    // freely.
    const char* reason;  // nullptr: runs
  };
  RunDesign wide;
  wide.coil = wide.coil.copyWith({.unit = ConductorUnit::metric, .conductorDiaMm = 50.0});
  RunDesign many;
  many.coil = many.coil.copyWith({.turnsPerCoil = 2000});
  RunDesign gap;
  gap.geometry = gap.geometry.copyWith({.airgapMm = 1000.0});
  RunDesign both = gap;
  both.coil = wide.coil;
  RunDesign outer;
  outer.geometry = outer.geometry.copyWith({.topology = MotorTopology::outerRotor});
  const Case cases[] = {
      {"the default design", {}, nullptr},
      {"a 50 mm conductor", wide, "do not fit in the slot (wire fill "},
      {"2000 turns a coil", many, "do not fit in the slot"},
      {"an airgap of 1000 mm", gap, "The geometry cannot be built: "},
      // The geometry's reason first: its slot cannot be packed at all.
      {"both at once", both, "The geometry cannot be built: "},
      {"the default as an outer rotor", outer, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> r = runRefusal(RunInput::of(c.design));
    if (!c.reason) {
      EXPECT_FALSE(r.has_value()) << c.name << ": " << r.value_or("");
    } else {
      // ASSERT rather than EXPECT, because the next line dereferences `r`, which is undefined for
      // an empty optional.
      ASSERT_TRUE(r.has_value()) << c.name;
      EXPECT_NE(r->find(c.reason), std::string::npos) << c.name << ": " << *r;
    }
  }
}

}  // namespace
}  // namespace corvane
