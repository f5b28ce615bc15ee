// SIFTER.LOG: a text file written through a 128-byte buffer, each line ended
// by CR LF. Every write of the buffer to the file is a tested operation: a
// failure ends the run through the run-time error stop.
#pragma once

#include <cstdint>
#include <string>

namespace bbsfiles {

// What lay at the log's path before the run replaced it, as the journal
// keeps it.
struct PreviousLog {
  enum class Kind : uint8_t {
    kNone = 0,      // nothing: creating the log makes a new file
    kFile = 1,      // a file, with these bytes
    kNotAFile = 2,  // a directory: creating the log fails
  };
  Kind kind = Kind::kNone;
  std::string bytes;
};

// Reads what is at path now, through the Env in use: kNone when neither the
// file nor its folder exists (creating the log then fails as designed, or
// makes a new file), kNotAFile for a directory of that name, else the bytes
// of the file as its size gives them (fewer is failure 100, as for a
// record). Another failure stops the run at a
// location of its own: the log's open, size, seek-for-read, read and
// close-after-read steps, none of which the log's own writing has.
PreviousLog ReadPreviousLog(const std::string& path);

// Creates the log at path (truncating an existing one) and opens it.
void CreateLog(const std::string& path);

// Appends text and CR LF to the buffer, writing the buffer out whenever it
// is full.
void LogWriteLine(const std::string& text);
// Writes out what is in the buffer now.
void LogFlush();
// Writes out the buffer and closes the log.
void CloseLog();

// For the stops: writes out the buffer and closes the log if it is open,
// ignoring any failure, so the stop keeps its own message and exit code.
void CloseLogQuietly();

}  // namespace bbsfiles
