// The lines of the golden vectors (support/testdata/x87_golden.tsv) and of
// the numbers comparison: what Sifter's extended-precision code makes of one
// input, as text. The fields of each kind of line are listed in the header
// that WriteHeader writes; the golden test reads them back.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "support/extended.h"

namespace crosscheck {

// Hex digits of an extended value ("3fff8000000000000000") and of a float.
std::string Hex(support::Extended value);
std::string Hex(float value);

// The description of every kind of line, as "#" comment lines.
void WriteHeader(std::ostream& out);

// "P", then the text and what ParseReal, NearestFloat, FormatFixed and
// SignificantDigits make of it.
std::string ParseLine(const std::string& text);

// "Q", then a, b and the limit's bits, and the quotient a / b with its
// comparison against the limit and its two report texts.
std::string QuotientLine(int32_t a, int32_t b, float limit);

// "O", then the operation ("+", "-", "*", "/", "<", "<=", "=="), the
// operands and the result: its bits, "nan" for a NaN, 1 or 0 for a comparison.
std::string OperationLine(const std::string& operation, support::Extended a, support::Extended b);

// "F", then the value and its nearest float.
std::string FloatLine(support::Extended value);

}  // namespace crosscheck
