// The byte layouts of the BBS's records, written down once.
//
// A record is held as its own bytes. Named fields are read and written at
// their offsets in little-endian order; every other byte is carried through
// unchanged. Text fields are fixed-length, space-filled and unterminated.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace bbsfiles {

// Little-endian field access on a byte buffer.
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t GetS16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetS32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutS16(uint8_t* p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }
inline void PutS32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

// A fixed-length text field as a text (all its bytes, spaces included).
inline std::string GetText(const uint8_t* p, size_t length) {
  return std::string(reinterpret_cast<const char*>(p), length);
}
// Fills a fixed-length text field: the text's first bytes, then spaces.
inline void PutText(uint8_t* p, size_t length, const std::string& text) {
  for (size_t i = 0; i < length; ++i) p[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

// SYSPATHS.CFG: one 360-byte record, never written.
namespace syspaths {
constexpr size_t kSize = 360;
constexpr size_t kDirLength = 40;
constexpr size_t kSystemDir = 0;  // VOTE.CFG
constexpr size_t kDataDir = 80;   // USERFILE.DAT, USERFILE.IDX, VOTE<k>.DAT, SIFTER.LOG
constexpr size_t kMailDir = 280;  // EMAIL.DAT, ONELINE.DAT
}  // namespace syspaths

struct SystemPaths {
  std::array<uint8_t, syspaths::kSize> bytes{};
};

// USERFILE.DAT: 1048-byte records; record n-1 is user n.
namespace user {
constexpr size_t kSize = 1048;
constexpr size_t kHandle = 0;  // text, 40
constexpr size_t kHandleLength = 40;
constexpr size_t kFlags = 343;  // text, 26
constexpr size_t kFlagsLength = 26;
constexpr size_t kClearedOnPurge = 369;  // 32-bit, set to 0 on purge
constexpr size_t kSecurityLevel = 373;   // signed 16
constexpr size_t kLastOnText = 375;      // text, 6
constexpr size_t kLastOnTextLength = 6;
constexpr size_t kMarkedOnPurge = 381;  // 16-bit, set to 1 on purge
constexpr size_t kCallCount = 385;      // signed 32
constexpr size_t kUploadK = 826;        // signed 32
constexpr size_t kDownloadK = 834;      // signed 32
constexpr size_t kPostCount = 838;      // signed 32
constexpr size_t kLastCallTime = 914;   // signed 32, a seconds count
}  // namespace user

struct UserRecord {
  std::array<uint8_t, user::kSize> bytes{};
};

// EMAIL.DAT and ONELINE.DAT: 582-byte records.
namespace mail {
constexpr size_t kSize = 582;
constexpr size_t kUserNumber = 4;     // signed 32
constexpr size_t kDeletedMark = 332;  // 16-bit, set to 1 when the user is purged
}  // namespace mail

struct MailRecord {
  std::array<uint8_t, mail::kSize> bytes{};
};

// VOTE.CFG: 546-byte records, one per voting topic, not interpreted.
namespace vote {
constexpr size_t kTopicSize = 546;
constexpr size_t kSlotSize = 2;  // VOTE<k>.DAT: slot n-1 belongs to user n
}  // namespace vote

// Named fields of the records above.
std::string SystemDirText(const SystemPaths& paths);  // trailing spaces removed
std::string DataDirText(const SystemPaths& paths);
std::string MailDirText(const SystemPaths& paths);

std::string Handle(const UserRecord& user);  // all 40 bytes
std::string Flags(const UserRecord& user);   // all 26 bytes
std::string LastOnText(const UserRecord& user);
int16_t SecurityLevel(const UserRecord& user);
int32_t CallCount(const UserRecord& user);
int32_t UploadK(const UserRecord& user);
int32_t DownloadK(const UserRecord& user);
int32_t PostCount(const UserRecord& user);
int32_t LastCallTime(const UserRecord& user);

int32_t MailUserNumber(const MailRecord& mail);

}  // namespace bbsfiles
