// The golden vectors: what the x87 itself made of option texts, ratio
// quotients and single operations (support/testdata/x87_golden.tsv, written
// on x86-64 by sifter-x87-golden; its header lists the fields). Every build
// must give the same bits and texts, whichever way it computes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/extended.h"
#include "support/numbers.h"

namespace support {
namespace {

// Splits at each tab and keeps empty fields, so "P", tab, tab, "0" gives "P", "" and "0". A line
// without a tab comes back as one field, so the result always has a first element.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
    fields.push_back(line.substr(start, tab - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The first 4 digits are the sign and exponent, the other 16 the significand: 3fff8000000000000000
// is 1.0. A wrong length is recorded as a failure but doesn't stop the conversion.
Extended ExtendedFromHex(const std::string& hex) {
  EXPECT_EQ(hex.size(), 20u) << hex;
  return Extended::FromBits({static_cast<uint16_t>(std::stoul(hex.substr(0, 4), nullptr, 16)),
                             std::stoull(hex.substr(4), nullptr, 16)});
}

// Takes the digits as a bit pattern, not as a number: 3f800000 gives 1.0f.
float FloatFromHex(const std::string& hex) {
  return std::bit_cast<float>(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
}

std::string Hex(Extended value) {
  const X87Bits bits = value.Bits();
  // Holds 4 + 16 digits and the closing zero byte; the leading zeros are kept so that texts
  // compare equal exactly when the bits do.
  char text[24];
  std::snprintf(text, sizeof text, "%04x%016llx", bits.signExponent,
                static_cast<unsigned long long>(bits.significand));
  return text;
}

std::string Hex(float value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(value));
  return text;
}

// Collects the mismatches of one kind of line; the first few are shown
// with their line numbers.
class Mismatches {
 public:
  void Add(size_t line, const std::string& what) {
    // The count goes on past 30 although no more failures are printed, so the total at the end of
    // the test is complete.
    if (++count_ <= 30) ADD_FAILURE() << "line " << line << ": " << what;
  }
  size_t count() const { return count_; }

 private:
  size_t count_ = 0;
};

// An empty result means agreement. The checkers rely on this to stop at the first field that
// differs and report that one alone.
std::string Expect(const std::string& field, const std::string& got, const std::string& want) {
  return got == want ? "" : field + " is \"" + got + "\", not \"" + want + "\"";
}

// One "P" line: text error value store fixed2 fixed18 digits18.
std::string CheckParse(const std::vector<std::string>& f) {
  // Must come before any indexing, since a short line would otherwise be read past its end.
  if (f.size() != 8) return "a P line has 8 fields";
  const RealParse parsed = ParseReal(f[1]);
  std::string wrong = Expect("the error position", std::to_string(parsed.errorPosition), f[2]);
  if (wrong.empty()) wrong = Expect("the value", Hex(parsed.value), f[3]);
  // A text with an error position has only its position and value compared; the remaining fields
  // are read only for a text that parsed without error.
  if (!wrong.empty() || parsed.errorPosition != 0) return wrong;
  const std::optional<float> stored = NearestFloat(parsed.value);
  // When NearestFloat gives no value, the field must hold "205" in place of the float's bits.
  wrong = Expect("the stored float", stored ? Hex(*stored) : "205", f[4]);
  // A "-" in the file means that this format isn't compared for the line.
  if (wrong.empty() && f[5] != "-") wrong = Expect("fixed2", FormatFixed(parsed.value, 0, 2), f[5]);
  if (wrong.empty() && f[6] != "-")
    wrong = Expect("fixed18", FormatFixed(parsed.value, 0, 18), f[6]);
  if (wrong.empty()) {
    const DecimalDigits digits = SignificantDigits(parsed.value, 18);
    wrong = Expect("digits18", digits.digits + "e" + std::to_string(digits.exponent), f[7]);
  }
  return wrong;
}

// One "Q" line: a b limit quotient atmost fixed5 fixed8.
std::string CheckQuotient(const std::vector<std::string>& f) {
  if (f.size() != 8) return "a Q line has 8 fields";
  const Extended quotient = Extended(std::stoi(f[1])) / Extended(std::stoi(f[2]));
  std::string wrong = Expect("the quotient", Hex(quotient), f[4]);
  if (wrong.empty()) {
    // The limit is read as a float and then widened, so the comparison sees it with float
    // precision against the full extended quotient.
    wrong = Expect("the comparison", quotient <= Extended(FloatFromHex(f[3])) ? "1" : "0", f[5]);
  }
  if (wrong.empty()) wrong = Expect("fixed5", FormatFixed(quotient, 5, 2), f[6]);
  if (wrong.empty()) wrong = Expect("fixed8", FormatFixed(quotient, 8, 2), f[7]);
  return wrong;
}

// One "O" line: operation a b result.
std::string CheckOperation(const std::vector<std::string>& f) {
  if (f.size() != 5) return "an O line has 5 fields";
  const Extended a = ExtendedFromHex(f[2]);
  const Extended b = ExtendedFromHex(f[3]);
  const std::string& op = f[1];
  // NaNs can differ in their bits, so an arithmetic result that is one is compared only as "nan".
  auto value = [](Extended x) { return x.IsNaN() ? std::string("nan") : Hex(x); };
  // Stays empty for an operation not listed below, which then differs from whatever result the
  // line names.
  std::string got;
  if (op == "+") got = value(a + b);
  if (op == "-") got = value(a - b);
  if (op == "*") got = value(a * b);
  if (op == "/") got = value(a / b);
  if (op == "<") got = a < b ? "1" : "0";
  if (op == "<=") got = a <= b ? "1" : "0";
  if (op == "==") got = a == b ? "1" : "0";
  return Expect(f[2] + " " + op + " " + f[3], got, f[4]);
}

// One "F" line: value float.
std::string CheckFloat(const std::vector<std::string>& f) {
  if (f.size() != 3) return "an F line has 3 fields";
  return Expect("the float of " + f[1], Hex(ExtendedFromHex(f[1]).ToFloat()), f[2]);
}

// Sends each line to the checker named by its first field and keeps line and mismatch counts per
// kind, so one bad line doesn't hide the others.
TEST(X87GoldenTest, EveryLineComesOutAsOnTheX87) {
  std::ifstream in(SIFTER_SOURCE_DIR "/support/testdata/x87_golden.tsv", std::ios::binary);
  ASSERT_TRUE(in) << "support/testdata/x87_golden.tsv is missing";
  std::map<std::string, Mismatches> mismatches;
  std::map<std::string, size_t> lines;
  bool ended = false;
  size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Looked for before comments are skipped, because the end mark itself starts with '#'. Without
    // it a file cut short would still pass on the lines it has.
    if (line == "# end") ended = true;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = Fields(line);
    const std::string& kind = fields[0];
    std::string wrong;
    if (kind == "P") {
      wrong = CheckParse(fields);
    } else if (kind == "Q") {
      wrong = CheckQuotient(fields);
    } else if (kind == "O") {
      wrong = CheckOperation(fields);
    } else if (kind == "F") {
      wrong = CheckFloat(fields);
    } else {
      wrong = "a line of unknown kind";
    }
    ++lines[kind];
    // Add reports the failure at once, so a line of unknown kind fails the test even though the
    // closing loop looks at the four known kinds only.
    if (!wrong.empty()) mismatches[kind].Add(number, wrong);
  }
  EXPECT_TRUE(ended) << "the file ends early, at line " << number;
  // Indexing creates a zero count for a kind that never appeared, so a file lacking one of the
  // kinds fails here instead of passing unchecked.
  for (const char* kind : {"P", "Q", "O", "F"}) {
    EXPECT_GT(lines[kind], 0u) << "no " << kind << " lines";
    EXPECT_EQ(mismatches[kind].count(), 0u) << "of " << lines[kind] << " " << kind << " lines";
  }
}

}  // namespace
}  // namespace support
