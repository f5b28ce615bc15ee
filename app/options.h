// The command line: the options of the purge pass.
#pragma once

#include <string>
#include <vector>

#include "purge/purge_options.h"

namespace app {

// The command line's words: each element split again at every run of bytes
// 0 to 32, as DOS splits its one command line (quotes are ordinary
// characters). Each word is a text, so it is cut to 255 characters.
std::vector<std::string> CommandLineWords(const std::vector<std::string>& arguments);

// The option names sifter knows, in the order a word's name is compared
// with them: "/PROMPT", "/MAXSEC=", "/MINSEC=", "/NOTCALLED=", "/ULK=",
// "/DLK=", "/PCR=", "/UDR=", "/FLAG=".
const std::vector<std::string>& OptionNames();

// A word's option name: the word upper-cased up to and including its first
// "=" (all of it without one), leading spaces removed.
std::string OptionName(const std::string& word);

// Whether sifter acts on the word: its option name is one of OptionNames().
// Every other word is ignored without a word.
bool IsOptionWord(const std::string& word);

// The purge options: their defaults, with the words of the command line
// applied first to last; the later of two equal options wins and a word
// that is no option is ignored. A value that can't be read stops the run
// with the parameter message (exit code 0); a ratio too large for a 32-bit
// float stops it with run-time error 205. The words after a bad one are not
// looked at.
purge::PurgeOptions ParseOptions(const std::vector<std::string>& arguments);

}  // namespace app
