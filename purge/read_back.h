// After the pass: did the run's changes stay? Every record the run wrote
// (the blanked user records, the marked messages, the cleared vote slots)
// is read again and checked for what the purge put there. A program beside
// Sifter that writes back an old copy of a record (DOSBox does, for a file
// a DOS program holds open) undoes the purge of that record without a
// word; the read-back is how the run finds out, so that it is not called a
// success.
//
// A change that did not stay goes to standard error (a hint: the user, the
// file, what the record holds now) and into the journal (a READ-BACK
// entry), and the run ends with kNotKeptExitCode instead of 0. The screen
// and the log are as they would have been.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/write_recorder.h"

namespace purge {

// The exit code of a run whose changes did not all stay: sysexits' EX_IOERR,
// which none of the DOS error numbers the program ends with is.
constexpr int kNotKeptExitCode = 74;

struct NotKept {
  enum class File : uint8_t { kUserFile = 1, kEmail = 2, kOneLine = 3, kVote = 4 };
  File file = File::kUserFile;
  std::string dosPath;     // as the run opened the file
  int32_t userNumber = 0;  // whose purge made the change
  int32_t index = 0;       // the record's index; a vote file's slot
  int32_t topic = 0;       // k of VOTE<k>.DAT, else 0
  bool gone = false;       // the record is no longer in the file, or can't be read
  std::string now;         // what the record holds now ("" when gone)
};

// Reads back, through the host's own file layer (none of the run's file
// operations, which a test's Env counts), every record of the user
// file, the message files and the vote files that recorder saw written
// (each write tagged with the user being purged), and gives those that no
// longer hold the purge's values: a user record whose handle, flags,
// clearedOnPurge, securityLevel or markedOnPurge is not what the purge
// set; a message that still belongs to the user but is not marked deleted;
// a vote slot that is not 0; or a user record that is not in the file any
// more. A message or vote slot past the end of a file cut short meanwhile
// is gone with what the user had there, and is not given; a file that
// can't be opened for reading is passed over. Changes nothing.
std::vector<NotKept> ReadBackPurge(const platform::WriteRecorder& recorder);

// The sysop's line for one: "user 35: C:\VBBS\DATA\USERFILE.DAT: the
// record is no longer blanked: handle "Stealth Wolf", security level 20".
std::string NotKeptText(const NotKept& notKept);

// A hint for each, and the closing hint with the exit code and what to do
// (unless afterStop: the stop's own message and code stand); a READ-BACK
// entry for each in the run's journal.
void ReportNotKept(const std::vector<NotKept>& notKept, bool afterStop);

}  // namespace purge
