#pragma once
// Number text shared by every file, payload, CSV and read-out the system writes.
//
// Two forms, both independent of the C locale:
//  - formatShortest: the shortest decimal text that reads back to the same
//    double, laid out the way ECMAScript prints numbers, except that a whole
//    number in plain notation keeps a ".0" so a reader can tell it from an
//    integer (100.0, 1000000.0, 0.0001, 1e-7, 1.5e-7, 1e+21, -0.0).
//  - formatFixed: a fixed number of decimals with exact binary halves rounded
//    away from zero (0.125 -> "0.13", 2.5 -> "3"), as ECMAScript's toFixed.
#include <string>
#include <string_view>

namespace corvane {

// Shortest round-trip text of `value`. Plain decimal for 1e-6 <= |value| < 1e21,
// exponent form outside it; "NaN", "Infinity", "-Infinity" for non-finite
// values (callers writing JSON map those to null first).
std::string formatShortest(double value);

// The same digits without the trailing ".0" on whole numbers: exactly the text
// ECMAScript's Number.prototype.toString gives ("100", "-0" is "0").
std::string formatEcmaNumber(double value);

// `value` with `decimals` digits after the point (0..100), halves rounded away
// from zero on the exact binary value. |value| >= 1e21 and non-finite values
// give formatEcmaNumber(value), as toFixed does.
std::string formatFixed(double value, int decimals);

// A read-out: formatFixedShown(value, decimals) followed by `suffix` (a unit with
// its leading space), or an em dash (U+2014) alone when the value is not
// finite, the "nothing" of a calculation that would divide by zero or
// overflow.
std::string formatReadout(double value, int decimals, std::string_view suffix = {});

// formatFixed for text a person reads: a negative value that rounds to zero
// loses its sign ("0.00", never "-0.00" beside "0.00"), so zero reads one way.
std::string formatFixedShown(double value, int decimals);

}  // namespace corvane
