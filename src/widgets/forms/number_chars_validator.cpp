/*
 * Turns typed text into a double or into a one-line reason for refusing it. A single pass,
 * scanNumber, looks for faults and rebuilds the number in the form std::from_chars reads;
 * parseNumberText and numberTextRefusal both start from that scan, so value and reason follow the
 * same rules. readNumberText joins the two and adds the whole-number test. The foreign-character
 * functions look at single characters and not at the grammar: one collects them, the other words
 * them for display. Nothing is kept between calls.
 */
#include "widgets/forms/number_chars_validator.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <QString>
#include <QStringList>

namespace corvane {

namespace {

// What is wrong with a number text, in the order the editor reports it.
enum class NumberTextFault {
  none,
  empty,
  otherCharacter,
  misplacedMinus,
  misplacedPlus,
  twoSeparators,
  noDigits,
  twoExponents,
  fractionalExponent,
  exponentWithoutDigits,
};

// ASCII digits only, where QChar::isDigit also takes digits of other scripts; scanNumber narrows
// these to char and subtracts '0', which works for ASCII alone.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isExponentMark(QChar c) { return c == QLatin1Char('e') || c == QLatin1Char('E'); }

struct ScannedNumber {
  NumberTextFault fault = NumberTextFault::none;
  bool negative = false;
  // The decimal order of the mantissa's first non-zero digit (12.5 has 1,
  // 0.05 has -2); nothing when every digit is zero.
  std::optional<long long> order;
  long long exponent = 0;  // held within +-1e9, enough to tell huge from tiny
  std::string body;        // the number in from_chars' form: digits, ".", "e", sign, digits
};

ScannedNumber scanNumber(const QString& text) {
  ScannedNumber out;
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    out.fault = NumberTextFault::empty;
    return out;
  }
  qsizetype k = 0;
  out.negative = t.at(0) == QLatin1Char('-');
  if (out.negative) ++k;
  // The mantissa.
  std::size_t digits = 0, separators = 0;
  long long intDigits = 0, leadingFractionZeros = 0;
  bool seenNonZero = false, minusInside = false, plusInside = false;
  for (; k < t.size() && !isExponentMark(t.at(k)); ++k) {
    const QChar c = t.at(k);
    if (isDigit(c)) {
      ++digits;
      if (c != QLatin1Char('0')) seenNonZero = true;
      if (separators == 0) {
        // Leading zeros are not counted: "0012.5" gives intDigits 2 and so order 1, while "0.007"
        // counts two zeros after the point and gives order -(2 + 1) = -3.
        if (seenNonZero) ++intDigits;
      } else if (!seenNonZero) {
        ++leadingFractionZeros;
      }
      out.body.push_back(static_cast<char>(c.unicode()));
    } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
      ++separators;
      out.body.push_back('.');
    } else if (c == QLatin1Char('-')) {
      minusInside = true;
    } else if (c == QLatin1Char('+')) {
      plusInside = true;
    } else {
      out.fault = NumberTextFault::otherCharacter;  // a blank inside, a letter
      return out;
    }
  }
  if (seenNonZero) out.order = intDigits > 0 ? intDigits - 1 : -(leadingFractionZeros + 1);
  // The exponent.
  bool hasExponent = false, exponentNegative = false, twoExponents = false, fractionalExponent = false;
  std::size_t exponentDigits = 0;
  if (k < t.size()) {
    hasExponent = true;
    ++k;  // the mark
    if (k < t.size() && (t.at(k) == QLatin1Char('-') || t.at(k) == QLatin1Char('+'))) {
      exponentNegative = t.at(k) == QLatin1Char('-');
      ++k;
    }
    for (; k < t.size(); ++k) {
      const QChar c = t.at(k);
      if (isDigit(c)) {
        ++exponentDigits;
        // Digits stop being added once the value has reached 1000000000, so a long run of them
        // cannot overflow; they still count in exponentDigits.
        if (out.exponent < 1000000000) out.exponent = out.exponent * 10 + (c.unicode() - '0');
      } else if (isExponentMark(c)) {
        twoExponents = true;
      } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
        fractionalExponent = true;
      } else if (c == QLatin1Char('-')) {
        minusInside = true;
      } else if (c == QLatin1Char('+')) {
        plusInside = true;
      } else {
        out.fault = NumberTextFault::otherCharacter;
        return out;
      }
    }
    if (exponentNegative) out.exponent = -out.exponent;
  }
  // Several faults can be set at once, and the first branch that holds is reported: "1.2.3e" has
  // two separators and an exponent without digits, and gets the line about separators. An unknown
  // character has already returned above, ahead of these.
  if (minusInside)
    out.fault = NumberTextFault::misplacedMinus;
  else if (plusInside)
    out.fault = NumberTextFault::misplacedPlus;
  else if (separators > 1)
    out.fault = NumberTextFault::twoSeparators;
  else if (digits == 0)
    out.fault = NumberTextFault::noDigits;
  else if (twoExponents)
    out.fault = NumberTextFault::twoExponents;
  else if (fractionalExponent)
    out.fault = NumberTextFault::fractionalExponent;
  else if (hasExponent && exponentDigits == 0)
    out.fault = NumberTextFault::exponentWithoutDigits;
  // Past this line the mantissa has a digit, so body is not empty and front() and back() are
  // valid.
  if (out.fault != NumberTextFault::none) return out;
  // from_chars wants digits before a point and reads the C locale's form only.
  if (out.body.front() == '.') out.body.insert(out.body.begin(), '0');
  // Has to happen before the exponent is appended: "5.e3" becomes "5" here and "5e3" below.
  if (out.body.back() == '.') out.body.pop_back();
  // Appended piece by piece: `"e" + text` trips GCC 12's false -Wrestrict at -O3.
  if (hasExponent) out.body.append("e").append(std::to_string(out.exponent));
  return out;
}

QString characterName(QChar c) {
  if (c == QLatin1Char(' ')) return QStringLiteral("space");
  if (c == QLatin1Char('\t')) return QStringLiteral("tab");
  if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) return QStringLiteral("line break");
  // What would be invisible between quotes is given by its code, padded to four hex digits: a
  // no-break space reads U+00A0.
  if (!c.isPrint() || c.isSpace())
    return QStringLiteral("U+%1").arg(static_cast<uint>(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
  return QStringLiteral("\u201C") + c + QStringLiteral("\u201D");
}

}  // namespace

std::optional<double> parseNumberText(const QString& text) {
  const ScannedNumber n = scanNumber(text);
  if (n.fault != NumberTextFault::none) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(n.body.data(), n.body.data() + n.body.size(), v, std::chars_format::general);
  // from_chars leaves v untouched when the result does not fit, so the side is worked out from the
  // scan: "1e400" has order 0 and 0 + 400 > 0, hence infinity; "1e-400" gives -400, hence zero.
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small: the first non-zero digit's order tells which.
    const bool huge = n.order && *n.order + n.exponent > 0;
    v = huge ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != n.body.data() + n.body.size()) {
    return std::nullopt;
  }
  // Covers the out-of-range results too: "-1e400" becomes minus infinity.
  return n.negative ? -v : v;
}

QString numberTextRefusal(const QString& text) {
  switch (scanNumber(text).fault) {
    case NumberTextFault::none:
      return {};
    case NumberTextFault::empty:
    // "-", "." and "e5" come here: something was typed, but the mantissa has no digit.
    case NumberTextFault::noDigits:
      return QStringLiteral("Type a number.");
    case NumberTextFault::otherCharacter:
      return QStringLiteral("Only digits, one decimal point or comma, a leading minus and an exponent.");
    case NumberTextFault::misplacedMinus:
      return QStringLiteral("A minus sign goes only at the start or right after the e.");
    case NumberTextFault::misplacedPlus:
      return QStringLiteral("A plus sign goes only right after the e.");
    case NumberTextFault::twoSeparators:
      return QStringLiteral("A number has one decimal point at most.");
    case NumberTextFault::twoExponents:
      return QStringLiteral("A number has one exponent at most.");
    case NumberTextFault::fractionalExponent:
      return QStringLiteral("The exponent after the e is a whole number.");
    case NumberTextFault::exponentWithoutDigits:
      return QStringLiteral("The e needs digits after it, as in 1e3.");
  }
  return {};
}

NumberReading readNumberText(const QString& text, NumberKind kind) {
  const std::optional<double> v = parseNumberText(text);
  if (!v) return {std::nullopt, numberTextRefusal(text)};
  // Judges the value, not the spelling: "6.0" and "1e3" pass as whole, "5e-1" does not. Infinity
  // passes as well and is left to the caller.
  if (kind == NumberKind::whole && std::isfinite(*v) && std::trunc(*v) != *v)
    return {std::nullopt, kWholeNumbersOnlyText};
  return {v, {}};
}

QString foreignCharacters(const QString& text) {
  // The blanks at both ends, which the grammar ignores, are not among them.
  QString found;
  // Goes by UTF-16 units, so a character outside the basic plane counts as two.
  for (const QChar c : text.trimmed()) {
    const bool number = isDigit(c) || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('-') ||
                        c == QLatin1Char('+') || isExponentMark(c);
    if (!number && !found.contains(c)) found.append(c);
  }
  return found;
}

QString foreignCharactersNote(const QString& foreign) {
  // A handful of names is enough to see what is wrong; the line stays one line.
  constexpr qsizetype kNamed = 4;
  QStringList names;
  for (qsizetype k = 0; k < foreign.size() && k < kNamed; ++k) names.push_back(characterName(foreign.at(k)));
  QString list;
  if (foreign.size() > kNamed) {
    list = names.join(QStringLiteral(", ")) + QStringLiteral(" and more");
  } else if (names.size() > 1) {
    // The last name is taken off to stand after "and": "5 cm" gives space, “c” and “m”.
    const QString last = names.takeLast();
    list = names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
  } else {
    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    list = names.value(0);
  }
  return QStringLiteral("Not part of a number: ") + list + QStringLiteral(". Correct the text.");
}

}  // namespace corvane
