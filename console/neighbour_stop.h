// The stop before a change that a neighbour which buffers would overwrite:
// a program of the DOSBox family holds one of the BBS's files open
// (platform/file_holders.h). Sifter stops at its start, before a user's
// purge or before it deletes USERFILE.IDX; sifter-preview foresees the
// stop with the same message, and sifter-undo stops the same way before it
// restores anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace console {

// The exit code of this stop, sifter's, sifter-preview's and
// sifter-undo's alike: sysexits' EX_TEMPFAIL, "try again later", which
// none of the DOS error numbers the programs end with, nor sifter-undo's
// own codes, is.
constexpr int kNeighbourExitCode = 75;

struct NeighbourStop {
  enum class When {
    kStart,        // before anything was changed
    kBeforeUser,   // before userNumber's purge
    kBeforeIndex,  // after every purge, before USERFILE.IDX is deleted
  };
  std::string program;  // the holder's executable, "dosbox"
  uint32_t pid = 0;
  std::string file;  // the file it holds, as the sysop is shown it
  When when = When::kStart;
  int32_t userNumber = 0;  // kBeforeUser: the user left alone
  int32_t purged = 0;      // users purged before the stop
  // Who is to be run again: "Sifter" (sifter-preview shows sifter's stop),
  // or "sifter-undo".
  std::string rerun = "Sifter";
};

// The stop's message, its lines at most 79 columns wide: "*** Stop: " and
// NeighbourHolding, then NeighbourAdvice.
std::vector<std::string> NeighbourStopLines(const NeighbourStop& stop);

// "dosbox (process 4242) has C:\VBBS\DATA\USERFILE.DAT open.", in one line.
std::string NeighbourHolding(const NeighbourStop& stop);

// The lines after the first, each indented by four spaces: why DOSBox is
// not written beside, what the stop leaves, and what to do: "Quit the BBS
// to the DOS prompt or close DOSBox, then run Sifter again."
std::vector<std::string> NeighbourAdvice(const NeighbourStop& stop);

// Writes the message at the cursor (its label in the colours of sifter's
// own messages) and ends the run with kNeighbourExitCode. The screen is
// not cleared and no closing lines follow.
[[noreturn]] void StopForNeighbour(const NeighbourStop& stop);

// Writes the message at the cursor, as StopForNeighbour does, without
// ending anything (sifter-preview).
void ShowNeighbourStop(const NeighbourStop& stop);

}  // namespace console
