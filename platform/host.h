// The entry points of the host half of the platform layer: the few calls
// through which the portable parts of platform/ (the screen, the clock, the
// Env in use) and the run's search for SYSPATHS.CFG reach the host.
//
// platform/posix/ provides every one of them on POSIX systems, and
// platform/windows/ the same set on Windows; the two halves name the same
// concept alike (host_env, host_journal_store, host_paths, host_terminal,
// crash_restore, ...). Nothing outside platform/ includes a host half's own
// headers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/env.h"

namespace platform {

// --- Files, the environment, the clock --------------------------------------

// The host's own file services (CurrentEnv() unless a test installed another).
Env& HostEnv();

// The process's PATH as a DOS directory list for the file search: its
// elements in DOS form joined with ";", "" when PATH is unset or empty, every
// element kept however long PATH is. The caller adds ".;" in front.
std::string HostSearchList();

// The host folder the process runs in (the one it started in: Sifter never
// changes it), in the host's form; "" when it can't be read.
std::string HostWorkingFolder();

// The drive settings in effect, in letter order: for each of A: to Y: whose
// host folder is set (SIFTER_DRIVE_<letter> set and not empty), the
// setting's name and its value exactly as given.
struct HostDriveSetting {
  std::string name;  // "SIFTER_DRIVE_C"
  std::string value;
};
std::vector<HostDriveSetting> HostDriveSettings();

// The shell a sysop pastes a command into on this host: a POSIX shell, or
// Windows' command prompt (cmd.exe).
enum class HostShell { kPosix, kWindowsCmd };
HostShell HostCommandShell();

// SIFTER_JOURNAL's value when it is set and not empty, exactly as given;
// "" otherwise. A command pasted into another shell must carry it to keep
// its journal where this run's environment keeps it.
std::string HostJournalSetting();

// How a command started in the working folder names the program `name`
// ("sifter") that lies beside the running one: name alone when the host's
// shell finds a program by that name there (on POSIX along PATH; in the
// command prompt in the working folder, then along PATH, with PATHEXT's
// extensions), or when there is no such program beside the running one;
// otherwise the full host path of the one beside it (a build folder, an
// unpacked zip).
std::string HostProgramCommand(const std::string& name);

// --- Host paths the journal holds ------------------------------------------

// The DOS path that names a host path the journal holds, so that sifter-undo
// reaches the BBS's files through the Env wherever the drives are mapped by
// then: on POSIX the path on Z: ("/srv/bbs/DATA" is "Z:\srv\bbs\DATA"); on
// Windows through the deepest SIFTER_DRIVE_<letter> folder that holds it,
// else its own drive letter unless that is mapped elsewhere. "" when the host
// path can't be written so: a relative one, one whose names hold a character
// that DOS paths separate at (or, on Windows, that code page 437 lacks).
std::string DosPathOfHostPath(const std::string& hostPath);

// The folder that holds a host path ("/srv/bbs" for "/srv/bbs/SYSPATHS.CFG").
std::string HostFolderOf(const std::string& hostPath);

// The last part of a host path ("SYSPATHS.CFG" for "/srv/bbs/SYSPATHS.CFG").
std::string HostNameOf(const std::string& hostPath);

// Whether a host path is one the run's own lookups could have given: a full
// path (on Windows from a drive letter or a share) whose parts are none of
// "", "." and ".." (nor, on Windows, hold a ":", which names a stream), and
// without a byte 0. A path the journal holds is taken only so.
bool IsPlainHostPath(const std::string& hostPath);

// Whether two host paths name the same place as the host compares names:
// byte for byte on POSIX; on Windows without letter case (the drive letter
// too), "/" and "\" alike, and a trailing separator or a doubled one
// making no difference ("c:\dosbox\vbbs" and "C:\DOSBox\VBBS\" are one).
bool SameHostPath(const std::string& a, const std::string& b);

// The host path as a program writes it: its parts with one separator
// between them, the host's own ("/" on POSIX; "\" on Windows, where "/"
// becomes one and a share's leading "\\" stays), and no trailing one but
// a root's.
std::string OneSeparatorPath(const std::string& hostPath);

// The host path of name (a name, or a relative path in the host's form) in
// folder, with one separator between them.
std::string HostPathIn(const std::string& folder, const std::string& name);

// The local date and time (the time zone applies).
LocalDate ReadHostDate();
LocalTime ReadHostTime();

// --- The terminal, for platform/screen.cc -----------------------------------

// What the host says about standard output and standard input at start.
struct HostTerminal {
  bool outputIsTerminal = false;
  bool inputIsTerminal = false;
  int rows = 0;  // the output terminal's size; 0 when unknown
  int columns = 0;
  bool dumb = true;       // TERM unset, empty or "dumb" (on Windows: "dumb" only)
  bool noColour = false;  // NO_COLOR set and not empty
  // Where the output terminal's cursor stands (1-based), when the host says
  // so itself (a Windows console); 0 when it must be asked.
  int cursorColumn = 0;
  int cursorRow = 0;
  // The terminal's keys reach ReadHostInput as PC keys already (a Windows
  // console: a character, or 0 and the scan code), not as escape sequences.
  bool inputIsPcKeys = false;
};

// Readies the process for the screen, once per process however often it is
// called: the operator's break (platform/process.h: Ctrl-C, and the host's
// other ways to ask a program to stop) calls RequestBreak(), and a closed
// output pipe no longer ends the process, so a purge half done is never cut
// short by either. Then describes standard output and input.
HostTerminal StartHostTerminal();

// Writes bytes to standard output, all of them unless the host refuses (a
// closed pipe, a full disk: the screen reports no errors).
void WriteHostOutput(std::string_view bytes);

// Writes bytes to standard error, as far as the host lets it (errors are
// dropped, as for standard output).
void WriteHostErrorOutput(std::string_view bytes);

// Puts the terminal on standard input into raw mode: no echo, no line
// editing, Ctrl-C still the break. False, changing nothing, when that is
// not possible or not proper (a run in the background).
bool StartRawKeyboard();
// Puts the terminal's mode back after StartRawKeyboard. Safe to call more
// than once.
void RestoreKeyboardMode();
// Drops the keys typed but not yet read from the raw-mode terminal.
void DiscardTypedKeys();

// One byte of standard input, waiting at most timeoutMs (below 0: without
// limit): the byte, or kEndOfInput, kTimedOut or kInterrupted (keyboard.h).
int ReadHostInput(int timeoutMs);

// From now on, a crash (on POSIX a fatal signal, on Windows an unhandled
// exception) or an abort first puts the keyboard's mode back and, when
// resetScreen, resets the terminal's scrolling region and colours; the crash
// then takes its course (each half's crash_restore.h).
void ArmTerminalRestore(bool resetScreen);
// The terminal was handed back the ordinary way.
void DisarmTerminalRestore();

}  // namespace platform
