// Test entry to the log.
#pragma once

#include <string>

namespace bbsfiles {

bool LogIsOpen();

// Appends text to the buffer, writing the buffer out whenever it is full
// (LogWriteLine without the line end).
void LogWrite(const std::string& text);

}  // namespace bbsfiles
