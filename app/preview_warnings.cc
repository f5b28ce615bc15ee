/*
 * Puts into sentences what a command line and a list of users mean for a sifter run, working from
 * the arguments alone and keeping no state. CommandLineWarnings goes in three passes: the ignored
 * words, the options given twice, then the values that wrap, checked by two helpers that answer ""
 * when there is nothing to say. Those helpers redo sifter's narrow arithmetic beside a wider one
 * and compare the two. ListWarnings looks at the listed users, and IgnoredOptionExitText names the
 * words behind kIgnoredOptionExitCode.
 */
#include "app/preview_warnings.h"

#include <cstdint>
#include <cstdio>

#include "app/ignored_words.h"
#include "app/options.h"
#include "support/numbers.h"
#include "support/text.h"

namespace app {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr size_t kLevelUsersNamed = 8;

// The value sifter reads from an option word: the text after its first
// "=", upper-cased, trailing blanks removed.
support::IntParse WholeValue(const std::string& word) {
  std::string upper = support::UpperText(word);
  // Without a "=" find gives npos, and npos + 1 is 0, so the whole word would be parsed;
  // CommandLineWarnings passes only words whose option name ends in "=".
  return support::ParseInt(support::TrimTrailing(upper.substr(upper.find('=') + 1)));
}

// "578.46 days", whole days without decimals ("1 day").
std::string DaysText(int64_t seconds) {
  // DaysWrapWarning negates a negative distance before it calls, so seconds is 0 or more here:
  // 86400 gives "1 day", 49979008 gives "578.46 days".
  if (seconds % kSecondsPerDay == 0) {
    int64_t days = seconds / kSecondsPerDay;
    return std::to_string(days) + (days == 1 ? " day" : " days");
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(seconds) / kSecondsPerDay);
  return std::string(text) + " days";
}

std::string LevelWrapWarning(const std::string& word, int32_t value) {
  // Going through uint16_t keeps the low 16 bits: 70000 is 0x11170, which leaves 0x1170, 4464. A
  // value already in range comes back equal and gets no warning.
  int16_t kept = static_cast<int16_t>(static_cast<uint16_t>(value));
  if (kept == value) return "";
  return word + " is taken as " + OptionName(word) + std::to_string(kept) +
         ": sifter keeps 16 bits of a security level, so a value outside -32768 to 32767 "
         "wraps.";
}

// The days test subtracts days x 86400 from the clock in 32 bits: from 24856
// days on the product wraps, and the cut-off lies elsewhere than the days
// say, unless the subtraction wraps back to it.
std::string DaysWrapWarning(const std::string& word, int32_t days, int32_t clock) {
  int64_t meant = int64_t{days} * kSecondsPerDay;
  if (days < 0 || meant <= INT32_MAX) return "";
  // Unsigned, because signed overflow is undefined in C++ while this wraps modulo 2^32: 99999 days
  // are 8639913600 seconds, less 2 x 4294967296 is 49979008.
  uint32_t product = static_cast<uint32_t>(days) * static_cast<uint32_t>(kSecondsPerDay);
  int32_t cutOff = static_cast<int32_t>(static_cast<uint32_t>(clock) - product);
  // How far before the clock the cut-off really lies, taken in 64 bits as it can exceed an
  // int32_t. With the clock at 1800000000, 24856 days give the cut-off -347558400, so back is
  // 2147558400, just what was meant.
  int64_t back = int64_t{clock} - cutOff;
  std::string text = word + " wraps: " + std::to_string(days) + " days of 86400 seconds are " +
                     std::to_string(meant) + " seconds, " +
                     std::to_string(static_cast<int32_t>(product)) +
                     " in sifter's 32-bit arithmetic, so it selects ";
  // Must be tested before back >= 0, which is true here as well and would drop the remark that the
  // days hold after all.
  if (back == meant) {
    return text + "the users whose last call lies at least " + DaysText(back) +
           " back all the same: the subtraction from the clock wraps back.";
  }
  if (back >= 0)
    return text + "the users whose last call lies at least " + DaysText(back) + " back.";
  return text + "every user whose last call lies before a moment " + DaysText(-back) + " from now.";
}

}  // namespace

std::vector<std::string> CommandLineWarnings(const std::vector<std::string>& args, int32_t clock) {
  std::vector<std::string> warnings;
  for (const IgnoredWord& ignored : IgnoredWords(args)) {
    warnings.push_back("sifter ignores " + IgnoredWordText(ignored) + ".");
  }
  for (const OverriddenOption& option : OverriddenOptions(args)) {
    std::string earlier;
    for (size_t i = 0; i < option.earlier.size(); ++i) {
      // Two earlier words read "A or B", three "A, B or C".
      earlier += (i == 0 ? "" : i + 1 == option.earlier.size() ? " or " : ", ") + option.earlier[i];
    }
    warnings.push_back("sifter takes the later " + option.taken + ", not " + earlier +
                       " (of an option given twice, the later one wins).");
  }
  // The words sifter takes: the last of each option.
  std::vector<std::string> taken;
  std::vector<std::string> words = OptionWords(args);
  // Names are compared through OptionName, so letter case doesn't matter. Without this pass a
  // wrapped value that a later word replaces would be warned about too.
  for (size_t i = 0; i < words.size(); ++i) {
    bool later = false;
    for (size_t j = i + 1; j < words.size(); ++j)
      later = later || OptionName(words[j]) == OptionName(words[i]);
    if (!later) taken.push_back(words[i]);
  }
  for (const std::string& word : taken) {
    std::string name = OptionName(word);
    if (name != "/MAXSEC=" && name != "/MINSEC=" && name != "/NOTCALLED=") continue;
    support::IntParse value = WholeValue(word);
    // A value that didn't parse has no number to compare.
    if (value.errorPosition != 0) continue;
    std::string warning = name == "/NOTCALLED=" ? DaysWrapWarning(word, value.value, clock)
                                                : LevelWrapWarning(word, value.value);
    if (!warning.empty()) warnings.push_back(warning);
  }
  return warnings;
}

std::vector<std::string> ListWarnings(const std::vector<ListedUser>& listed) {
  std::vector<std::string> warnings;
  std::vector<int32_t> level255;
  for (const ListedUser& user : listed) {
    // User 1 at level 255 is covered by this one sentence and kept out of level255, so the same
    // user isn't warned about twice.
    if (user.userNumber == 1) {
      warnings.push_back(std::string("the list holds user #1, the first record of the user file") +
                         (user.securityLevel == 255 ? ", at level 255" : "") +
                         ": on most BBSes the sysop.");
    } else if (user.securityLevel == 255) {
      level255.push_back(user.userNumber);
    }
  }
  if (level255.empty()) return warnings;
  std::string numbers;
  for (size_t i = 0; i < level255.size() && i < kLevelUsersNamed; ++i) {
    numbers += (i == 0 ? "#" : ", #") + std::to_string(level255[i]);
  }
  if (level255.size() > kLevelUsersNamed) {
    numbers += " and " + std::to_string(level255.size() - kLevelUsersNamed) + " more";
  }
  warnings.push_back(
      std::string(level255.size() == 1 ? "the list holds a user" : "the list holds users") +
      " at level 255, the sysop's level: " + numbers + ".");
  return warnings;
}

std::string IgnoredOptionExitText(const std::vector<std::string>& args) {
  std::vector<IgnoredWord> ignored = IgnoredOptionLikeWords(args);
  // Narrower than the first pass of CommandLineWarnings: a plain word such as junk is warned about
  // there but isn't named here.
  if (ignored.empty()) return "";
  std::string words;
  for (size_t i = 0; i < ignored.size(); ++i) {
    words += (i == 0 ? "" : i + 1 == ignored.size() ? " and " : ", ") + ignored[i].word;
  }
  return "sifter-preview ends with exit code " + std::to_string(kIgnoredOptionExitCode) +
         ", as sifter would ignore " + words + ": mend the command line, then preview again.";
}

}  // namespace app
