// The words of a command line that sifter ignores, and for each the option
// that was probably meant, so that the preview can warn about every one of
// them before a purge goes ahead without, say, the /PROMPT that was typed as
// /PROMTP.
#pragma once

#include <string>
#include <vector>

namespace app {

struct IgnoredWord {
  std::string word;   // as typed
  std::string meant;  // the option probably meant, "" when none is close
};

// The words (CommandLineWords) that are no option (IsOptionWord), in order.
std::vector<IgnoredWord> IgnoredWords(const std::vector<std::string>& args);

// The known option closest to the word's option name, letter case aside,
// when it is close: at most one edit (a letter added, dropped, changed, or
// two neighbours swapped) away for a name of up to six characters, two for a
// longer one; of two as close, the earlier in OptionNames(). The option as it
// would be typed: "/PROMPT"; a value option with the word's value as typed
// ("/NOTCALED=730" gives "/NOTCALLED=730"), or with the value's kind when
// the word has none ("/MAXSEC" gives "/MAXSEC=level"). "" when none is close.
std::string ProbablyMeant(const std::string& word);

// The words sifter acts on, in order: those IgnoredWords leaves out.
std::vector<std::string> OptionWords(const std::vector<std::string>& args);

// Whether a word looks like an option to the sysop: it begins with "/" (a
// DOS switch) or "-" (a POSIX or GNU option). Such a word that sifter
// ignores is a typo that changes the run, such as /PROMTP for /PROMPT.
bool LooksLikeOption(const std::string& word);

// The ignored words (IgnoredWords) that look like options, in order.
std::vector<IgnoredWord> IgnoredOptionLikeWords(const std::vector<std::string>& args);

// What sifter says about a word it ignores: "/PROMTP (perhaps /PROMPT was
// meant)", "--help (only alone does it show the usage)", or the word alone.
std::string IgnoredWordText(const IgnoredWord& ignored);

// The lines sifter adds to its hints after a run for every ignored word
// that looks like an option: "ignored /PROMTP, which is no option of
// sifter's (perhaps /PROMPT was meant)". The run itself ignores them, as
// every word that is no option is ignored.
std::vector<std::string> IgnoredWordHints(const std::vector<std::string>& args);

// An option given more than once with different values: the word sifter
// takes (the last) and the earlier ones it replaces, as typed. Words equal
// to the last one, letter case aside, replace nothing; /PROMPT given twice
// is /PROMPT.
struct OverriddenOption {
  std::string taken;
  std::vector<std::string> earlier;
};

// Every option overridden so on the command line, in the order of the
// options' first words.
std::vector<OverriddenOption> OverriddenOptions(const std::vector<std::string>& args);

}  // namespace app
