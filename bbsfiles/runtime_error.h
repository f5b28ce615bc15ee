// The run-time error stop: the one way a failed file operation ends the run.
//
// It writes out the pending console output, writes one line straight to
// standard output, "Runtime error NNN at SSSS:OOOO." with a CR LF, and ends
// the run with the error number as exit code. Each tested operation has a
// location of its own: the segment names the file (its role in the run), the
// offset the call site and the step that failed.
#pragma once

#include <cstdint>
#include <string>

namespace bbsfiles {

// The file whose operation failed.
enum class FileRole : uint16_t {
  kSysPaths = 0x1000,
  kLog = 0x1100,
  kUserFile = 0x1200,
  kEmail = 0x1300,
  kOneLine = 0x1400,
  kVoteConfig = 0x1500,
  kVoteData = 0x1600,
  kUserIndex = 0x1700,
  kOptions = 0x1800,  // not a file: the 32-bit float overflow of a ratio option
  kJournal = 0x1900,  // the run's journal, outside the BBS (journal/writer.h)
};

// The step of the operation that failed. The log's buffer is written from
// three places, each with a step of its own: when it is full (kWrite), on
// request (kFlush) and at the close (kCloseFlush).
enum class FileStep : uint16_t {
  kOpen = 0x0010,
  kCreate = 0x0020,
  kSize = 0x0030,
  kSeekForRead = 0x0040,
  kRead = 0x0050,
  kSeekForWrite = 0x0060,
  kWrite = 0x0070,
  kClose = 0x0080,
  kDelete = 0x0090,
  kStore = 0x00A0,       // storing a value (the float overflow, 205)
  kFlush = 0x00B0,       // the log: writing out its buffer on request
  kCloseFlush = 0x00C0,  // the log: writing out its buffer as it is closed
  // Closing a file that was opened only to read what it held for the
  // journal (the log before the run replaces it).
  kCloseAfterRead = 0x00D0,
  // The journal: putting its entries on stable storage before a change.
  kSync = 0x00E0,
  // The journal: writing an entry, 0x0100 + the entry's type, so that each
  // kind of entry fails at a location of its own.
  kJournalEntry = 0x0100,
};

// The stop's line without its line end: "Runtime error 002 at 1500:0010."
std::string RuntimeErrorLine(int errorNumber, FileRole role, FileStep step);

// Writes the line and ends the run with errorNumber as exit code.
[[noreturn]] void RuntimeErrorStop(int errorNumber, FileRole role, FileStep step);

}  // namespace bbsfiles
