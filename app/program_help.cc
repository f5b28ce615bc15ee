/*
 * Answers requests for help and for the version, and holds the usage texts of sifter,
 * sifter-preview and sifter-undo. A command line is first classified by HelpRequestOf;
 * AnswerHelpRequest then writes either the usage text it was handed or a line built from
 * SIFTER_VERSION. The texts come from one builder per program, which takes the shell so that
 * examples, folders and the manual's place suit the reader's system. SifterHelp, PreviewHelp and
 * UndoHelp keep the text for this host, while HelpFor builds one for a shell the caller names.
 */
#include "app/program_help.h"

#include "app/options.h"
#include "platform/host.h"

#ifndef SIFTER_VERSION
#error "SIFTER_VERSION must name the project's version"
#endif

namespace app {

// Compared exactly, letter case included, unlike sifter's options: "--HELP" is no help word.
bool IsHelpWord(const std::string& word) {
  return word == "--help" || word == "-h" || word == "/?" || word == "--version";
}

HelpRequest HelpRequestOf(const std::vector<std::string>& args) {
  std::vector<std::string> words = CommandLineWords(args);
  // A help word counts only when it stands alone. With "--help /PROMPT" the answer is kNone, and
  // the line is left to be read as an ordinary command line. The size is tested first, so words[0]
  // exists when it is read.
  if (words.size() != 1 || !IsHelpWord(words[0])) return HelpRequest::kNone;
  return words[0] == "--version" ? HelpRequest::kVersion : HelpRequest::kUsage;
}

// The version as the title writes it, "v1.02" for 1.0.2: the DOS program's
// way, a major number and two digits after the point (minor and patch).
std::string TitleVersion() {
  std::string version = SIFTER_VERSION;
  size_t first = version.find('.');
  // When there is no first point, first + 1 wraps to 0 and this search finds nothing either; the
  // test below then returns the version unchanged after the "v".
  size_t second = version.find('.', first + 1);
  if (first == std::string::npos || second == std::string::npos) return "v" + version;
  // For "1.0.2" the points are at 1 and 3, so the pieces are "1.", "0" and "2", giving "v1.02".
  // The parts are joined without padding, so two digits after the point need a minor and a patch
  // of one digit each.
  return "v" + version.substr(0, first + 1) + version.substr(first + 1, second - first - 1) +
         version.substr(second + 1);
}

std::string VersionText(const std::string& name) {
  // SIFTER_VERSION is joined to its neighbours as adjacent literals, so it must be defined as a
  // quoted string; a variable wouldn't compile here. The line reads "sifter v1.02 (1.0.2)" for
  // 1.0.2.
  return name + " " + TitleVersion() + " (" SIFTER_VERSION ")\n";
}

// True means the answer has been written to the host's output; false means nothing was written and
// the command line asks for no help.
bool AnswerHelpRequest(const std::vector<std::string>& args, const ProgramHelp& program) {
  // There is no default case, so a compiler that checks switches over enums can point out a
  // HelpRequest added later. The return after the switch covers a value outside the enumerators.
  switch (HelpRequestOf(args)) {
    case HelpRequest::kNone:
      return false;
    case HelpRequest::kUsage:
      platform::WriteHostOutput(program.usage);
      return true;
    case HelpRequest::kVersion:
      platform::WriteHostOutput(VersionText(program.name));
      return true;
  }
  return false;
}

namespace {

// Any shell but the Windows command prompt gets the POSIX wording.
bool ForCommandPrompt(platform::HostShell shell) {
  return shell == platform::HostShell::kWindowsCmd;
}

// Where the manual page is read: "man sifter", or in the Windows zip the
// page as text, "manual\\sifter.txt".
std::string ManualOf(const std::string& name, platform::HostShell shell) {
  return ForCommandPrompt(shell) ? "manual\\" + name + ".txt" : "man " + name;
}

// The options, defaults and exit codes are plain text here, derived from nothing, so a change to
// one of them must be repeated by hand. The example is chosen inside std::string(...) for two
// reasons: + binds tighter than ?:, and two bare literals can't be added. The Windows example sets
// the drive on a line of its own, the POSIX one as an assignment before the command.
ProgramHelp MakeSifterHelp(platform::HostShell shell) {
  return {"sifter",
          "Usage: sifter [OPTION]...\n"
          "Selects the users of a VBBS bulletin board's user file by the criteria given,\n"
          "lists them, and purges them in place, each purge journaled first so that\n"
          "sifter-undo can put the run back.\n"
          "Run it from the BBS's \\VBBS folder, with its DOS drive mapped, for example:\n" +
              std::string(ForCommandPrompt(shell)
                              ? "  cd /d C:\\DOSBox\\c\\VBBS\n"
                                "  set SIFTER_DRIVE_C=C:\\DOSBox\\c\n"
                                "  sifter /NOTCALLED=730 /PROMPT\n"
                              : "  cd ~/dosbox/c/VBBS && SIFTER_DRIVE_C=~/dosbox/c sifter "
                                "/NOTCALLED=730 /PROMPT\n") +
              "\n"
              "Options (any letter case, no spaces around the =):\n"
              "  /PROMPT          ask \"Delete this user?\" before each purge\n"
              "  /MINSEC=level    lowest security level considered (default 1)\n"
              "  /MAXSEC=level    highest security level considered (default 254)\n"
              "  /NOTCALLED=days  users whose last call was at least days ago\n"
              "  /ULK=kilobytes   users who uploaded at most kilobytes\n"
              "  /DLK=kilobytes   users who downloaded at least kilobytes\n"
              "  /PCR=ratio       users with calls and at most ratio posts per call\n"
              "  /UDR=ratio       users whose upload/download ratio is at most ratio\n"
              "  /FLAG=letters    users with any one of these flag letters\n"
              "A user in the security range is selected when any one criterion matches.\n"
              "Any other word is ignored. Without /PROMPT every selected user is purged\n"
              "unasked: preview first, with sifter-preview and the same options.\n"
              "Take the BBS down to the DOS prompt or close DOSBox first: while DOSBox holds\n"
              "the BBS's files open, sifter stops before changing them (exit code 75); a\n"
              "change another program wrote over after the purge ends the run with 74.\n"
              "\n"
              "sifter --help, -h or /? shows this text, sifter --version the version; alone\n"
              "on the command line, that is: anywhere else they are ignored words.\n"
              "More in " +
              ManualOf("sifter", shell) + ".\n"};
}

// Only the manual's place depends on the shell. The 64 is kIgnoredOptionExitCode
// (app/preview_warnings.h) written out, so the two must be changed together.
ProgramHelp MakePreviewHelp(platform::HostShell shell) {
  return {"sifter-preview",
          "Usage: sifter-preview [--counts] [--json | --csv] [OPTION]...\n"
          "Lists the users that sifter would purge with the same options, and changes\n"
          "nothing: every file is opened for reading only, no log is written, nothing is\n"
          "deleted and nobody is asked. Below the list it warns about every word sifter\n"
          "would ignore, names every file that would stop sifter, and shows the command\n"
          "that purges the listed users. It ends with the exit code sifter would end\n"
          "with (64 when sifter would ignore a word that looks like an option), so that\n"
          "  sifter-preview OPTIONS && sifter OPTIONS\n"
          "runs sifter only when no file would stop it, no option is mistyped and no\n"
          "DOSBox holds the BBS's files open (exit code 75).\n"
          "\n"
          "  --counts  instead of the list, how many users each value of each criterion\n"
          "            would select (alone, and with the other options given), as a chart\n"
          "  --json    the list (or the counts) as one JSON document on standard output\n"
          "  --csv     the listed users (or the counts) as CSV on standard output\n"
          "The other options are sifter's (sifter --help). sifter-preview --help, -h or /?\n"
          "shows this text, sifter-preview --version the version; alone on the command\n"
          "line, that is. More in " +
              ManualOf("sifter-preview", shell) + ".\n"};
}

// The shell decides two things here: which default folder is named for the journal when
// SIFTER_JOURNAL isn't set, and where the manual is read. The columns are lined up with blanks
// inside the literals, so a longer option means realigning its neighbours.
ProgramHelp MakeUndoHelp(platform::HostShell shell) {
  return {
      "sifter-undo",
      "Usage: sifter-undo [--json]        list the purge runs in the journal\n"
      "                                   (--json: as JSON, each marked undone or not)\n"
      "       sifter-undo RUN [--user N] [--force] [--dry-run] [--at FOLDER]\n"
      "                                   put the run back (--user N: that user only;\n"
      "                                   --dry-run: only say what it would do;\n"
      "                                   --at FOLDER: of a BBS moved there since)\n"
      "       sifter-undo --forget RUN [--yes]\n"
      "                                   delete the run's journal for good (on a\n"
      "                                   terminal asked first; --yes: not asked)\n"
      "       sifter-undo --forget-before YYYY-MM-DD|DAYS [--dry-run]\n"
      "                                   delete the journals of older runs\n"
      "RUN is a run as the list names it, or \"last\": the newest run started in the\n"
      "current folder that purged somebody and is not undone yet. Runs are undone\n"
      "newest first; --force undoes one before a later run on the same files, and\n"
      "with --user N a user whose number went to someone else since. A byte is put\n"
      "back only where it still holds what sifter wrote; later changes are kept and\n"
      "reported as conflicts. The journal's folder is\n" +
          std::string(ForCommandPrompt(shell) ? "SIFTER_JOURNAL, else %LOCALAPPDATA%\\sifter.\n"
                                              : "SIFTER_JOURNAL, else $XDG_STATE_HOME/sifter, else "
                                                "~/.local/state/sifter.\n") +
          "Exit codes: 0 restored; 1 usage or file error; 2 conflicts kept; 4 damaged\n"
          "journal entries skipped (2 and 4 add up); 75 DOSBox holds a file open, so\n"
          "nothing was restored.\n"
          "\n"
          "sifter-undo --help, -h or /? shows this text, sifter-undo --version the\n"
          "version; alone on the command line, that is. More in " +
          ManualOf("sifter-undo", shell) + ".\n"};
}

}  // namespace

const ProgramHelp& SifterHelp() {
  // Built at the first call and kept until the program ends, so the reference stays good and the
  // host is asked for its shell once.
  static const ProgramHelp help = MakeSifterHelp(platform::HostCommandShell());
  return help;
}

const ProgramHelp& PreviewHelp() {
  // Kept like sifter's text, but in a static of its own: a program that asks only for this one
  // never builds the others.
  static const ProgramHelp help = MakePreviewHelp(platform::HostCommandShell());
  return help;
}

const ProgramHelp& UndoHelp() {
  static const ProgramHelp help = MakeUndoHelp(platform::HostCommandShell());
  return help;
}

// Builds a fresh text at each call and returns it by value, for the shell given and not the
// host's, so the Windows wording can be had on a POSIX host and the other way round. The name must
// match exactly; one that is neither sifter-preview nor sifter-undo gets sifter's text, with no
// error.
ProgramHelp HelpFor(const std::string& name, platform::HostShell shell) {
  if (name == "sifter-preview") return MakePreviewHelp(shell);
  if (name == "sifter-undo") return MakeUndoHelp(shell);
  return MakeSifterHelp(shell);
}

}  // namespace app
