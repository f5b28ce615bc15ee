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

}  // namespace app
