/*
 * Turns one input of the extended-precision code, and what the code makes of it, into one
 * tab-separated line that starts with a letter for its kind. Numbers are written as their bits in
 * hex, so lines from two builds agree only if the results agree to the last bit. The functions
 * keep no state, and the line makers leave the newline to the caller.
 */
#include "tools/crosscheck/rows.h"

#include <bit>
#include <cstdio>

#include "support/numbers.h"

namespace crosscheck {

using support::Extended;

std::string Hex(Extended value) {
  const support::X87Bits bits = value.Bits();
  // Room for 4 + 16 digits and the NUL.
  char text[24];
  std::snprintf(text, sizeof text, "%04x%016llx", bits.signExponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

std::string Hex(float value) {
  char text[12];
  // 1.0f gives "3f800000".
  std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(value));
  return text;
}

void WriteHeader(std::ostream& out) {
  out << "# Fields are separated by one tab. An extended value is 20 hex digits: the\n"
         "# sign and exponent (4), then the significand (16); a float is 8 hex digits.\n"
         "# P text error value store fixed2 fixed18 digits18\n"
         "#   ParseReal of text (which holds no tab): the error position and the\n"
         "#   value; NearestFloat of the value: the float, \"205\" when it overflows,\n"
         "#   \"-\" for a rejected text; FormatFixed(value, 0, 2) and (value, 0, 18)\n"
         "#   for a magnitude below 10^36, else \"-\"; SignificantDigits(value, 18)\n"
         "#   as digits, \"e\" and the exponent (\"-\" for a rejected text).\n"
         "# Q a b limit quotient atmost fixed5 fixed8\n"
         "#   a / b in extended precision; 1 when it is <= the float limit, else 0;\n"
         "#   FormatFixed(quotient, 5, 2) and (quotient, 8, 2).\n"
         "# O operation a b result\n"
         "#   + - * / give the value, \"nan\" for a NaN; < <= == give 1 or 0.\n"
         "# F value float\n"
         "#   The value's nearest float (Extended::ToFloat).\n";
}

std::string ParseLine(const std::string& text) {
  const support::RealParse parsed = support::ParseReal(text);
  std::string line =
      "P\t" + text + "\t" + std::to_string(parsed.errorPosition) + "\t" + Hex(parsed.value) + "\t";
  // A rejected text gets a dash for each of the four remaining fields, so a P line has eight
  // fields either way.
  if (parsed.errorPosition != 0) return line + "-\t-\t-\t-";
  const std::optional<float> stored = support::NearestFloat(parsed.value);
  line += (stored ? Hex(*stored) : "205") + "\t";
  // The comparison is strict, so 10^36 itself gets the dashes.
  if (parsed.value.Abs() < support::DecimalValue("1", 36)) {
    line += support::FormatFixed(parsed.value, 0, 2) + "\t" +
            support::FormatFixed(parsed.value, 0, 18) + "\t";
  } else {
    line += "-\t-\t";
  }
  const support::DecimalDigits digits = support::SignificantDigits(parsed.value, 18);
  return line + digits.digits + "e" + std::to_string(digits.exponent);
}

// The limit is widened to extended, which is exact, and the quotient is compared unrounded. 7 / 10
// against 0.7f gives 0, because 0.7f is about 0.69999999, below the quotient, although it is the
// quotient's nearest float.
std::string QuotientLine(int32_t a, int32_t b, float limit) {
  const Extended quotient = Extended(a) / Extended(b);
  return "Q\t" + std::to_string(a) + "\t" + std::to_string(b) + "\t" + Hex(limit) + "\t" +
         Hex(quotient) + "\t" + (quotient <= Extended(limit) ? "1" : "0") + "\t" +
         support::FormatFixed(quotient, 5, 2) + "\t" + support::FormatFixed(quotient, 8, 2);
}

std::string OperationLine(const std::string& operation, Extended a, Extended b) {
  std::string result;
  // A NaN has many bit patterns, so a NaN result is written as a word. The operands always go out
  // as bits.
  auto value = [](Extended x) { return x.IsNaN() ? std::string("nan") : Hex(x); };
  // An operation outside these seven leaves the result field empty.
  if (operation == "+") result = value(a + b);
  if (operation == "-") result = value(a - b);
  if (operation == "*") result = value(a * b);
  if (operation == "/") result = value(a / b);
  if (operation == "<") result = a < b ? "1" : "0";
  if (operation == "<=") result = a <= b ? "1" : "0";
  if (operation == "==") result = a == b ? "1" : "0";
  return "O\t" + operation + "\t" + Hex(a) + "\t" + Hex(b) + "\t" + result;
}

std::string FloatLine(Extended value) { return "F\t" + Hex(value) + "\t" + Hex(value.ToFloat()); }

}  // namespace crosscheck
