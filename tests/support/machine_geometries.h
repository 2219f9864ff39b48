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

// An outer-rotor hub of 18 slots and 20 poles: bore 100 mm, teeth 15 mm deep
// and 7 mm wide, a 2.5 mm opening behind 1.5 mm tips, shaft seat 30 mm.
inline Geometry hub18Slot20Pole() {
  return outerRotor().copyWith({.statorInnerDmm = 70,
                                .slots = 18,
                                .toothWidthMm = 7,
                                .toothDepthMm = 15,
                                .slotOpeningMm = 2.5,
                                .toothTipDepthMm = 1.5,
                                .toothAngleDeg = 20,
                                .slotFilletMm = 0.5,
                                .rotorInnerDmm = 30,
                                .rotorOuterDmm = 124,
                                .polePairs = 10,
                                .magnetHeightMm = 3,
                                .stackLengthMm = 30});
}

// An outer-rotor hub of 24 slots and 22 poles: bore 120 mm, teeth 16 mm deep
// and 6 mm wide, a 2.5 mm opening behind 1.2 mm tips.
inline Geometry hub24Slot22Pole() {
  return outerRotor().copyWith({.statorInnerDmm = 88,
                                .slots = 24,
                                .toothWidthMm = 6,
                                .toothDepthMm = 16,
                                .slotOpeningMm = 2.5,
                                .toothTipDepthMm = 1.2,
                                .toothAngleDeg = 25,
                                .slotFilletMm = 0.5,
                                .rotorInnerDmm = 40,
                                .rotorOuterDmm = 144,
                                .polePairs = 11,
                                .magnetHeightMm = 3,
                                .stackLengthMm = 35});
}

// An inner-rotor traction motor of 48 slots and 8 poles (single layer, full
// pitch 6), its rotor in three skew sectors.
inline Geometry traction48Slot8Pole() {
  Geometry g;
  return g.copyWith({.statorOuterDmm = 200,
                     .statorInnerDmm = 130,
                     .slots = 48,
                     .toothWidthMm = 4.5,
                     .toothDepthMm = 20,
                     .slotOpeningMm = 2,
                     .toothTipDepthMm = 1,
                     .toothAngleDeg = 25,
                     .slotFilletMm = 0.8,
                     .rotorInnerDmm = 40,
                     .polePairs = 4,
                     .magnetHeightMm = 5,
                     .airgapMm = 1,
                     .stackLengthMm = 100,
                     .skewSectors = 3,
                     .skewInterSectorAngleDeg = 10});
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
