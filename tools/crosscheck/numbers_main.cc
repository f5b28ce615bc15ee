// sifter-crosscheck-numbers: what this build's ParseReal, NearestFloat,
// FormatFixed and SignificantDigits make of COUNT random value texts made
// from SEED, one "P" line each (tools/crosscheck/rows.h). Two builds agree
// when their outputs are the same bytes; compare.sh runs it on both.
//
//   sifter-crosscheck-numbers SEED COUNT
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/crosscheck/rows.h"
#include "tools/crosscheck/value_texts.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sifter-crosscheck-numbers SEED COUNT\n");
    return 2;
  }
  const uint64_t seed = std::strtoull(argv[1], nullptr, 10);
  const long long count = std::strtoll(argv[2], nullptr, 10);
  std::ios::sync_with_stdio(false);
  crosscheck::ValueTexts texts(seed);
  for (long long i = 0; i < count; ++i) std::cout << crosscheck::ParseLine(texts.Next()) << '\n';
  return std::cout.good() ? 0 : 1;
}
