/*
 * Turns doubles into text along two paths. The shortest form takes its digits and point position
 * from std::to_chars and lays them out as plain or exponent text, a flag deciding whether whole
 * numbers end in .0. The fixed form prints the exact decimal expansion and rounds it on the
 * characters, handing huge or non-finite values to the shortest form; read-outs build on it.
 */
#include "models/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace corvane {
namespace {

// Shortest digits of a finite, non-zero |value|: the significant digits
// without a point, and the decimal exponent n such that value = 0.d1d2.. x 10^n
// (ECMAScript's "n").
struct Digits {
  std::string digits;
  int pointPos = 0;
};

// Given no precision, std::to_chars writes the fewest digits that read back to the same double.
// 1234.5 comes out as 1.2345e+03, giving digits 12345 and point position 3 + 1 = 4.
Digits shortestDigits(double magnitude) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  // Form: d[.ddd]e(+|-)xx
  const size_t e = text.find('e');
  Digits out;
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  int exp10 = 0;
  std::string_view expText = text.substr(e + 1);
  // std::from_chars rejects a leading plus sign, and exp10 would then stay 0.
  if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exp10);
  while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
  out.pointPos = exp10 + 1;
  return out;
}

std::string formatNumber(double value, bool markWhole) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0.0) {
    if (!markWhole) return "0";
    return std::signbit(value) ? "-0.0" : "0.0";
  }
  std::string out;
  if (value < 0) out.push_back('-');
  const Digits d = shortestDigits(std::fabs(value));
  const int k = static_cast<int>(d.digits.size());
  const int n = d.pointPos;
  // Every significant digit lies before the point, so zeros fill the gap: 100 has k = 1 and n = 3,
  // which appends two.
  if (k <= n && n <= 21) {
    out += d.digits;
    out.append(static_cast<size_t>(n - k), '0');
    if (markWhole) out += ".0";
  } else if (0 < n && n <= 21) {
    out.append(d.digits, 0, static_cast<size_t>(n));
    out.push_back('.');
    out.append(d.digits, static_cast<size_t>(n), std::string::npos);
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-n), '0');
    out += d.digits;
  } else {
    out.push_back(d.digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(d.digits, 1, std::string::npos);
    }
    out.push_back('e');
    const int e = n - 1;
    out.push_back(e < 0 ? '-' : '+');
    out += std::to_string(std::abs(e));
  }
  return out;
}

}  // namespace

std::string formatShortest(double value) { return formatNumber(value, true); }

std::string formatEcmaNumber(double value) { return formatNumber(value, false); }

std::string formatReadout(double value, int decimals, std::string_view suffix) {
  if (!std::isfinite(value)) return "\u2014";
  return formatFixedShown(value, decimals) + std::string(suffix);
}

std::string formatFixed(double value, int decimals) {
  decimals = std::clamp(decimals, 0, 100);
  if (!std::isfinite(value) || std::fabs(value) >= 1e21) return formatEcmaNumber(value);

  const bool negative = value < 0;
  const double magnitude = std::fabs(value);

  // A double m * 2^e has at most -e digits after the point, so printing that
  // many gives its exact decimal expansion; rounding on it is then exact.
  int binExp = 0;
  std::frexp(magnitude, &binExp);
  // frexp splits magnitude into f * 2^binExp with at most 53 bits in f, so 53 - binExp places
  // suffice; 0.125 has binExp -2 and gets 55. The cap of 1100 still covers the 1074 places of the
  // smallest subnormal.
  const int exactDecimals = std::clamp(53 - binExp, 0, 1100);
  const int printed = std::max(decimals + 1, exactDecimals);

  std::string buf(static_cast<size_t>(printed) + 32, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed, printed);
  buf.resize(static_cast<size_t>(res.ptr - buf.data()));

  const size_t point = buf.find('.');
  std::string intPart = buf.substr(0, point);
  std::string frac = point == std::string::npos ? std::string() : buf.substr(point + 1);
  frac.resize(static_cast<size_t>(printed), '0');

  // As the expansion is exact, the first dropped digit alone decides. 1.005 to two places is
  // stored as 1.00499..., so this sees a 4 and the result is 1.00.
  const bool roundUp = frac[static_cast<size_t>(decimals)] >= '5';
  std::string kept = intPart + frac.substr(0, static_cast<size_t>(decimals));
  if (roundUp) {
    int i = static_cast<int>(kept.size()) - 1;
    for (; i >= 0; --i) {
      if (kept[static_cast<size_t>(i)] == '9') {
        kept[static_cast<size_t>(i)] = '0';
      } else {
        ++kept[static_cast<size_t>(i)];
        break;
      }
    }
    // The carry ran through all the digits: 9.99 to one place keeps 99, turns to 00 and becomes
    // 100, printed as 10.0.
    if (i < 0) kept.insert(kept.begin(), '1');
  }
  // Counted from the right after the carry, since the integer part may have grown by a digit.
  const size_t intLen = kept.size() - static_cast<size_t>(decimals);
  std::string out = negative ? "-" : "";
  out.append(kept, 0, intLen);
  if (decimals > 0) {
    out.push_back('.');
    out.append(kept, intLen, std::string::npos);
  }
  return out;
}

std::string formatFixedShown(double value, int decimals) {
  std::string text = formatFixed(value, decimals);
  // Only zeros and a point may follow the sign here, so -0.01 and -Infinity keep theirs.
  if (!text.empty() && text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  return text;
}

}  // namespace corvane
