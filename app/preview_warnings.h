// What sifter-preview warns about below its list: the command line as
// sifter would read it (words it ignores, options given twice, values that
// wrap in its arithmetic) and the users in the list a sysop rarely means to
// purge (user 1, the sysop's level 255). None of it changes whom sifter
// selects; it says what the sysop may not have meant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/preview_list.h"

namespace app {

// The preview's exit code when sifter would ignore a word that looks like an
// option (LooksLikeOption, app/ignored_words.h), as a usage error: so that
// "sifter-preview OPTIONS && sifter OPTIONS" stops before a purge that
// /PROMTP for /PROMPT would leave unasked. A stop the preview foresees
// keeps its own code, which is sifter's, and also stops such a chain.
constexpr int kIgnoredOptionExitCode = 64;

// The warnings about the command line, each a sentence without "*** Warning: ":
// - every word sifter ignores: "sifter ignores /PROMTP (perhaps /PROMPT was
//   meant).";
// - every option given more than once with another value: "sifter takes the
//   later /NOTCALLED=30, not /NOTCALLED=730 (of an option given twice, the
//   later one wins).";
// - a /MAXSEC= or /MINSEC= that sifter takes whose value lies outside
//   -32768 to 32767, with the 16 bits sifter keeps of it;
// - a /NOTCALLED= that sifter takes whose days, in seconds, leave the
//   32-bit range, so that the days test selects otherwise than the days
//   say: the wrapped product and what the test then selects at the seconds
//   count clock (as the days test reads it).
// The words must be those ParseOptions accepted (the preview warns after
// its list).
std::vector<std::string> CommandLineWarnings(const std::vector<std::string>& args, int32_t clock);

// The warnings about whom the list holds: user 1 (the first record, which
// is the sysop's on most BBSes) and the users at level 255 (the sysop's
// level), each by number.
std::vector<std::string> ListWarnings(const std::vector<ListedUser>& listed);

// The line that explains kIgnoredOptionExitCode, naming the ignored words
// that look like options; "" when there is none.
std::string IgnoredOptionExitText(const std::vector<std::string>& args);

}  // namespace app
