/*
 * Sorts a command line's words into options and ignored words, and guesses what an ignored word
 * was meant to be by its edit distance from the known names. The lists all start from
 * CommandLineWords, so they share its splitting and keep the typed order. Hints are made from the
 * ignored words, overridden options from the accepted ones.
 */
#include "app/ignored_words.h"

#include <algorithm>

#include "app/options.h"
#include "app/program_help.h"
#include "support/text.h"

namespace app {

namespace {

// Edits from a to b: insertions, deletions, substitutions and swaps of two
// neighbours, each counting one (the optimal string alignment distance).
size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. The extra
  // row and column stand for an empty prefix, which costs one edit per character.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // A swap costs 1 on top of the prefixes before both letters: /PROMTP is 1 from /PROMPT,
      // where two substitutions would make it 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// What each value option's value is, for a suggestion without one.
std::string ValueKind(const std::string& name) {
  // A value option not named here falls through to "letters", as /FLAG= does.
  if (name == "/MAXSEC=" || name == "/MINSEC=") return "level";
  if (name == "/NOTCALLED=") return "days";
  if (name == "/ULK=" || name == "/DLK=") return "kilobytes";
  if (name == "/PCR=" || name == "/UDR=") return "ratio";
  return "letters";
}

}  // namespace

std::string ProbablyMeant(const std::string& word) {
  std::string name = OptionName(word);
  const std::string* best = nullptr;
  size_t bestDistance = 0;
  for (const std::string& known : OptionNames()) {
    size_t distance = EditDistance(name, known);
    // The slash and the "=" count towards the length: /FLAG= has 6 characters and allows 1 edit,
    // /PROMPT has 7 and allows 2.
    size_t allowed = known.size() > 6 ? 2 : 1;
    if (distance > allowed || (best != nullptr && distance >= bestDistance)) continue;
    best = &known;
    bestDistance = distance;
  }
  if (best == nullptr) return "";
  // An option that takes no value drops the typed one, so /prompt=yes suggests /PROMPT.
  if (best->back() != '=') return *best;
  // Split at the first "=", so a later one stays part of the value.
  size_t equals = word.find('=');
  std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
  return *best + (value.empty() ? ValueKind(*best) : value);
}

std::vector<IgnoredWord> IgnoredWords(const std::vector<std::string>& args) {
  std::vector<IgnoredWord> ignored;
  for (const std::string& word : CommandLineWords(args)) {
    if (!IsOptionWord(word)) ignored.push_back({word, ProbablyMeant(word)});
  }
  return ignored;
}

std::vector<std::string> OptionWords(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  for (const std::string& word : CommandLineWords(args)) {
    if (IsOptionWord(word)) words.push_back(word);
  }
  return words;
}

bool LooksLikeOption(const std::string& word) {
  return !word.empty() && (word[0] == '/' || word[0] == '-');
}

std::vector<IgnoredWord> IgnoredOptionLikeWords(const std::vector<std::string>& args) {
  std::vector<IgnoredWord> words;
  for (const IgnoredWord& ignored : IgnoredWords(args)) {
    if (LooksLikeOption(ignored.word)) words.push_back(ignored);
  }
  return words;
}

std::string IgnoredWordText(const IgnoredWord& ignored) {
  if (!ignored.meant.empty()) return ignored.word + " (perhaps " + ignored.meant + " was meant)";
  if (IsHelpWord(ignored.word)) return ignored.word + " (only alone does it show the usage)";
  return ignored.word;
}

std::vector<std::string> IgnoredWordHints(const std::vector<std::string>& args) {
  std::vector<std::string> hints;
  for (const IgnoredWord& ignored : IgnoredOptionLikeWords(args)) {
    std::string text = "ignored " + ignored.word + ", which is no option of sifter's";
    if (!ignored.meant.empty()) {
      text += " (perhaps " + ignored.meant + " was meant)";
    } else if (IsHelpWord(ignored.word)) {
      text += " (only alone does it show the usage)";
    }
    hints.push_back(text);
  }
  return hints;
}

std::vector<OverriddenOption> OverriddenOptions(const std::vector<std::string>& args) {
  std::vector<std::string> words = OptionWords(args);
  std::vector<OverriddenOption> overridden;
  std::vector<std::string> done;  // the names already looked at
  for (size_t i = 0; i < words.size(); ++i) {
    std::string name = OptionName(words[i]);
    // Each name is handled once, at its first word, which gives the result its order.
    if (name == "/PROMPT" || std::find(done.begin(), done.end(), name) != done.end()) continue;
    done.push_back(name);
    size_t last = i;
    // Runs to the end without stopping, so last is left at the final word of that name, or at i if
    // there is no other.
    for (size_t j = i + 1; j < words.size(); ++j) {
      if (OptionName(words[j]) == name) last = j;
    }
    OverriddenOption option{words[last], {}};
    std::string taken = support::UpperText(words[last]);
    for (size_t j = i; j < last; ++j) {
      // Compared with the word taken, not with its neighbour: for /ULK=1 /ULK=2 /ULK=1 the third
      // is taken, the first equals it, and only /ULK=2 is listed.
      if (OptionName(words[j]) == name && support::UpperText(words[j]) != taken) {
        option.earlier.push_back(words[j]);
      }
    }
    // Empty when the option was given once or repeated with the same value.
    if (!option.earlier.empty()) overridden.push_back(option);
  }
  return overridden;
}

}  // namespace app
