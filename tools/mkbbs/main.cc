// sifter-mkbbs: writes a synthetic VBBS installation into a new folder, laid
// out as drive C: of a DOSBox install, for trying Sifter out safely.
//
//   sifter-mkbbs DIR [--users N] [--messages N] [--oneliners N] [--topics N]
//                    [--seed S] [--now YYYY-MM-DD] [--flagged N]
//
// The same options (with --now given) always give the same bytes. Without
// --now the dates are counted back from today's local date.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/program_help.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "tools/mkbbs/synthetic_bbs.h"

namespace {

bool OnWindows() { return platform::HostCommandShell() == platform::HostShell::kWindowsCmd; }

// The usage, with the examples in the host shell's words.
const std::string& Usage() {
  static const std::string usage =
      std::string(
          "usage: sifter-mkbbs DIR [--users N] [--messages N] [--oneliners N] [--topics N]\n"
          "                        [--seed S] [--now YYYY-MM-DD] [--flagged N]\n"
          "Writes a synthetic VBBS installation into DIR (new or empty), laid out as\n"
          "drive C: of a DOSBox install. Defaults: 60 users, 200 messages, 50 one-liners,\n"
          "3 voting topics, seed 1, dates counted back from today.\n"
          "--flagged N gives N users, spread evenly, the flag character '!', so that\n"
          "sifter /FLAG=! selects exactly those N (for benchmarks).\n"
          "A word that begins with - is an option, and /x a DOS switch (/? and /h ask\n"
          "for this text): to write into a folder of such a name, give its path, as in\n") +
      (OnWindows() ? "  sifter-mkbbs .\\-x   or   sifter-mkbbs \\x\\\n"
                   : "  sifter-mkbbs ./-x   or   sifter-mkbbs /x/\n") +
      "sifter-mkbbs --help, -h or /? shows this text, --version the version.\n";
  return usage;
}

// A DOS switch: "/" and one character ("/h", "/?"), which no one means as
// a folder at the root.
bool IsDosSwitch(const std::string& word) {
  return word.size() == 2 && word[0] == '/' && word[1] != '/' && word[1] != '\\';
}

// The folder as the host writes paths: on Windows with "\\" only.
std::string HostForm(std::string path) {
  if (OnWindows()) {
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

struct Arguments {
  std::string folder;
  mkbbs::SyntheticBbsOptions options;
};

// Exits with status 2 and doesn't return, so callers dereference an optional right after an if
// that calls this, without an else branch.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "sifter-mkbbs: %s\n", message.c_str());
  std::exit(2);
}

// A whole decimal number from low to high, or nothing.
std::optional<long long> ParseNumber(const std::string& text, long long low, long long high) {
  // Eighteen digits at most keep the sum below from overflowing: 999999999999999999 still fits a
  // long long. Leading zeros count too, so a 19-character "0000000000000000001" is refused.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    // Digits only: a sign, space or decimal point refuses the whole text, so the result can't be
    // negative.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<platform::LocalDate> ParseDate(const std::string& text) {
  // Dashes must stand at positions 4 and 7 of exactly ten characters, so "2026-1-1" is refused
  // while "2026-01-01" splits into 2026, 01 and 01.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = ParseNumber(text.substr(0, 4), 1980, 2037);
  const auto month = ParseNumber(text.substr(5, 2), 1, 12);
  const auto day = ParseNumber(text.substr(8, 2), 1, 31);
  if (!year || !month || !day) return std::nullopt;
  return platform::LocalDate{static_cast<int>(*year), static_cast<int>(*month),
                             static_cast<int>(*day)};
}

// The narrowing to int32_t at the end loses nothing as long as high fits; the largest limit passed
// below is 2000000.
int32_t CountValue(const std::string& name, const std::string& value, long long low,
                   long long high) {
  const auto number = ParseNumber(value, low, high);
  if (!number) {
    Fail(name + " wants a whole number from " + std::to_string(low) + " to " +
         std::to_string(high) + ", not \"" + value + "\"");
  }
  return static_cast<int32_t>(*number);
}

void ApplyOption(const std::string& name, const std::string& value, Arguments& arguments) {
  auto& options = arguments.options;
  if (name == "--users") {
    options.users = CountValue(name, value, 1, 1000000);
  } else if (name == "--messages") {
    options.messages = CountValue(name, value, 0, 2000000);
  } else if (name == "--oneliners") {
    options.oneliners = CountValue(name, value, 0, 2000000);
  } else if (name == "--topics") {
    options.topics = CountValue(name, value, 0, 99);
  } else if (name == "--seed") {
    const auto seed = ParseNumber(value, 0, 999999999999999999LL);
    if (!seed) Fail("--seed wants a whole number, not \"" + value + "\"");
    options.seed = static_cast<uint64_t>(*seed);
  } else if (name == "--flagged") {
    options.flagged = CountValue(name, value, 0, 1000000);
  } else if (name == "--now") {
    const auto date = ParseDate(value);
    if (!date) Fail("--now wants a date YYYY-MM-DD from 1980 to 2037, not \"" + value + "\"");
    options.now = *date;
  } else {
    Fail("unknown option " + name + "\n" + Usage());
  }
}

Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments arguments;
  arguments.options.now = platform::ReadLocalDate();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help" || arg == "/?" || arg == "/h" || arg == "/H") {
      std::fputs(Usage().c_str(), stdout);
      std::exit(0);
    }
    if (arg == "--version") {
      std::fputs(app::VersionText("sifter-mkbbs").c_str(), stdout);
      std::exit(0);
    }
    if (IsDosSwitch(arg)) {
      Fail(arg + " is no switch of sifter-mkbbs (nor a folder)\n" + Usage());
    }
    if (arg.rfind("--", 0) != 0 && arg.rfind('-', 0) == 0) {
      Fail("unknown option " + arg + "\n" + Usage());
    }
    if (arg.rfind("--", 0) != 0) {
      if (!arguments.folder.empty()) Fail("only one folder, please: " + arg + "\n" + Usage());
      arguments.folder = arg;
      continue;
    }
    const size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      ApplyOption(arg.substr(0, equals), arg.substr(equals + 1), arguments);
    } else {
      if (i + 1 == args.size()) Fail(arg + " wants a value");
      ApplyOption(arg, args[++i], arguments);
    }
  }
  if (arguments.folder.empty()) Fail("no folder given\n" + Usage());
  return arguments;
}

// The folder must be new or empty: the tool never writes over real data.
void PrepareFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  // The error_code overloads report failures here instead of throwing.
  std::error_code error;
  if (fs::exists(folder, error)) {
    if (!fs::is_directory(folder, error)) Fail(folder + " exists and is not a folder");
    // A folder whose contents can't be read is refused just like one that has entries.
    if (!fs::is_empty(folder, error) || error) {
      Fail(folder + " is not empty; give a new or empty folder (nothing was written)");
    }
    return;
  }
  // Missing parent folders are created as well.
  fs::create_directories(folder, error);
  if (error) Fail("cannot create " + folder + ": " + error.message());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // --help, -h, /? or --version alone: answered as every program of the
  // project answers them. (-h and --help also count among other words.)
  if (app::AnswerHelpRequest(args, {"sifter-mkbbs", Usage()})) return 0;
  const Arguments arguments = ParseArguments(args);
  try {
    const auto bbs = mkbbs::MakeSyntheticBbs(arguments.options);
    PrepareFolder(arguments.folder);
    mkbbs::WriteSyntheticBbs(bbs, arguments.folder);
  } catch (const std::exception& failure) {
    Fail(failure.what());
  }
  const auto& o = arguments.options;
  const std::string folder = HostForm(arguments.folder);
  // The way on: preview first, then the command the preview shows.
  const std::string tryLine = OnWindows()
                                  ? "Try: cd /d " + folder +
                                        "\\VBBS && set \"SIFTER_DRIVE_C=..\" && "
                                        "sifter-preview /NOTCALLED=730 /PROMPT\n"
                                  : "Try: cd " + folder +
                                        "/VBBS && SIFTER_DRIVE_C=.. sifter-preview /NOTCALLED=730 "
                                        "/PROMPT\n";
  std::printf(
      "Wrote a VBBS with %d users, %d messages, %d one-liners and %d voting topics into %s\n"
      "(drive C:, dates up to %04d-%02d-%02d, seed %llu).\n%s"
      "and then the sifter command it shows below its list.\n",
      o.users, o.messages, o.oneliners, o.topics, folder.c_str(), o.now.year, o.now.month,
      o.now.day, static_cast<unsigned long long>(o.seed), tryLine.c_str());
  return 0;
}
