#pragma once
// Machines the geometry tests share: the outer-rotor variant of the default
// design (bore 100 mm, tooth depth 20 mm), and a change made to both rotors.
#include <vector>

#include "models/geometry.h"

namespace corvane::testing {

inline Geometry outerRotor() {
  Geometry g;
  g.topology = MotorTopology::outerRotor;
  g.statorInnerDmm = 60;
  g.toothDepthMm = 20;
  g.rotorOuterDmm = 140;
  return g;
}

// Appends the default inner-rotor machine and outerRotor(), each with
// `change` applied.
template <typename Change>
void addOnBothRotors(std::vector<Geometry>& out, Change change) {
  Geometry g;
  change(g);
  out.push_back(g);
  Geometry o = outerRotor();
  change(o);
  out.push_back(o);
}

// A geometry whose bore lies outside its stator: one no form can hold.
inline Geometry invalidGeometry() {
  Geometry g;
  g.statorInnerDmm = g.statorOuterDmm + 10;
  return g;
}

}  // namespace corvane::testing
