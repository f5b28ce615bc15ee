/*
 * Turns the command line into PurgeOptions. ParseOptions cuts the arguments into words, splits
 * each at its first "=" and hands name and value to ApplyOption, which fills the matching field.
 * All words work on one options object, so a later one overwrites an earlier one. An unreadable
 * value ends in StopOnBadOption, a ratio beyond the range of a float in RuntimeErrorStop.
 */
#include "app/options.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/options_testing.h"
#include "bbsfiles/runtime_error.h"
#include "console/stop_messages.h"
#include "platform/process.h"
#include "purge/purge_options.h"
#include "support/numbers.h"
#include "support/text.h"

namespace app {

namespace {
constexpr size_t kFlagLettersLength = 26;

// Without the cast, a byte such as 0xE4 would be negative where char is signed, and would count as
// a break.
bool IsWordBreak(char c) { return static_cast<unsigned char>(c) <= 32; }

// The 16-bit field keeps the low 16 bits of the value, with no range test.
int16_t Low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Applies one option; false when its value could not be read.
bool ApplyOption(const std::string& name, const std::string& value, purge::PurgeOptions& options) {
  // The name has no "=", so "/PROMPT=YES", whose name is "/PROMPT=", does not match and is
  // ignored.
  if (name == "/PROMPT") {
    options.prompt = true;
    return true;
  }
  if (name == "/MAXSEC=" || name == "/MINSEC=" || name == "/NOTCALLED=" || name == "/ULK=" ||
      name == "/DLK=") {
    support::IntParse parsed = support::ParseInt(value);
    if (name == "/MAXSEC=") options.maxSec = Low16(parsed.value);
    if (name == "/MINSEC=") options.minSec = Low16(parsed.value);
    if (name == "/NOTCALLED=") options.notCalledDays = parsed.value;
    if (name == "/ULK=") options.uploadKLimit = parsed.value;
    if (name == "/DLK=") options.downloadKLimit = parsed.value;
    return parsed.errorPosition == 0;
  }
  if (name == "/PCR=" || name == "/UDR=") {
    support::RealParse parsed = support::ParseReal(value);
    // StoreRatio runs before errorPosition is looked at, so a parsed value too large for a float
    // stops with 205 first.
    float stored = StoreRatio(parsed.value);
    (name == "/PCR=" ? options.postCallRatio : options.upDownRatio) = stored;
    return parsed.errorPosition == 0;
  }
  // An unknown name gets here too and returns true, which is how ParseOptions ignores it.
  if (name == "/FLAG=") options.flagLetters = support::LeftText(value, kFlagLettersLength);
  return true;
}
}  // namespace

// A magnitude that would round to infinity is the floating-point overflow
// of storing the value.
float StoreRatio(support::Extended value) {
  std::optional<float> stored = support::NearestFloat(value);
  if (!stored) {
    bbsfiles::RuntimeErrorStop(205, bbsfiles::FileRole::kOptions, bbsfiles::FileStep::kStore);
  }
  return *stored;
}

std::vector<std::string> CommandLineWords(const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    size_t start = 0;
    while (start < argument.size()) {
      while (start < argument.size() && IsWordBreak(argument[start])) ++start;
      size_t end = start;
      while (end < argument.size() && !IsWordBreak(argument[end])) ++end;
      // Breaks at the end of an argument leave start == end, which must not add an empty word.
      // What lies beyond the cut is dropped, as start moves on to end.
      if (end > start)
        words.push_back(argument.substr(start, std::min(end - start, support::kMaxText)));
      start = end;
    }
  }
  return words;
}

const std::vector<std::string>& OptionNames() {
  // Keep in step with ApplyOption: a name missing here would still be applied, yet be reported as
  // ignored. The order decides ties in ProbablyMeant.
  static const std::vector<std::string> names = {
      "/PROMPT", "/MAXSEC=", "/MINSEC=", "/NOTCALLED=", "/ULK=",
      "/DLK=",   "/PCR=",    "/UDR=",    "/FLAG="};
  return names;
}

std::string OptionName(const std::string& word) {
  std::string upper = support::UpperText(word);
  size_t equals = upper.find('=');
  return support::TrimLeading(
      upper.substr(0, equals == std::string::npos ? upper.size() : equals + 1));
}

bool IsOptionWord(const std::string& word) {
  const std::vector<std::string>& names = OptionNames();
  return std::find(names.begin(), names.end(), OptionName(word)) != names.end();
}

purge::PurgeOptions ParseOptions(const std::vector<std::string>& arguments) {
  // Prompting starts off, and no option turns it off again.
  purge::PurgeOptions options;
  for (const std::string& word : CommandLineWords(arguments)) {
    std::string upper = support::UpperText(word);
    size_t equals = upper.find('=');
    std::string name = OptionName(word);
    // Cut from the upper-cased word, so flag letters arrive as capitals. Only the first "="
    // splits: "/FLAG=A=B" has the value "A=B".
    std::string value =
        equals == std::string::npos ? "" : support::TrimTrailing(upper.substr(equals + 1));
    if (!ApplyOption(name, value, options)) console::StopOnBadOption(word);
  }
  return options;
}

}  // namespace app
