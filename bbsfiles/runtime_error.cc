/*
 * Formats the line that names a failed operation, puts it on standard output and ends the run.
 */
#include "bbsfiles/runtime_error.h"

#include "platform/process.h"
#include "platform/screen.h"

namespace bbsfiles {

namespace {
// Fills from the last digit back, taking the low four bits each time, so 0x00A0 keeps its zeros as
// "00A0".
std::string Hex4(uint16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i) {
    text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value = static_cast<uint16_t>(value >> 4);
  }
  return text;
}

// At least three digits with leading zeros; a larger number keeps all its
// digits rather than being cut.
std::string ErrorDigits(int number) {
  std::string digits = std::to_string(number);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return digits;
}
}  // namespace

std::string RuntimeErrorLine(int errorNumber, FileRole role, FileStep step) {
  return "Runtime error " + ErrorDigits(errorNumber) + " at " + Hex4(static_cast<uint16_t>(role)) +
         ":" + Hex4(static_cast<uint16_t>(step)) + ".";
}

void RuntimeErrorStop(int errorNumber, FileRole role, FileStep step) {
  // The line must go out first, since EndRun does not come back.
  platform::ScreenWriteRawLine(RuntimeErrorLine(errorNumber, role, step) + "\r\n");
  // Role in the upper 16 bits, step in the lower: kEmail with kWrite gives 0x13000070.
  platform::EndRun({errorNumber, platform::EndCause::kRuntimeError,
                    static_cast<uint32_t>(role) << 16 | static_cast<uint32_t>(step)});
}

}  // namespace bbsfiles
