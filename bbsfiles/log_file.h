// SIFTER.LOG: a text file written through a 128-byte buffer, each line ended
// by CR LF. Every write of the buffer to the file is a tested operation: a
// failure ends the run through the run-time error stop.
#pragma once

#include <string>

namespace bbsfiles {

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
