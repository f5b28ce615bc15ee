/*
 * Turns fixed offsets in a record's raw bytes into values. Each accessor adds its field's offset
 * from records.h to the start of the record and lets a Get helper decode what is there. Nothing is
 * cached, so a result shows the bytes as they stand at the call.
 */
#include "bbsfiles/records.h"

#include "support/text.h"

namespace bbsfiles {

namespace {
// GetText returns all 40 bytes, so the space filling is taken off here; a field of spaces only
// comes back empty.
std::string DirText(const SystemPaths& paths, size_t offset) {
  return support::TrimTrailing(GetText(paths.bytes.data() + offset, syspaths::kDirLength));
}
}  // namespace

std::string SystemDirText(const SystemPaths& paths) { return DirText(paths, syspaths::kSystemDir); }
std::string DataDirText(const SystemPaths& paths) { return DirText(paths, syspaths::kDataDir); }
std::string MailDirText(const SystemPaths& paths) { return DirText(paths, syspaths::kMailDir); }

// The filling stays on: "Sysop" comes back followed by 35 spaces, which a comparison has to allow
// for.
std::string Handle(const UserRecord& u) {
  return GetText(u.bytes.data() + user::kHandle, user::kHandleLength);
}
std::string Flags(const UserRecord& u) {
  return GetText(u.bytes.data() + user::kFlags, user::kFlagsLength);
}
std::string LastOnText(const UserRecord& u) {
  return GetText(u.bytes.data() + user::kLastOnText, user::kLastOnTextLength);
}
int16_t SecurityLevel(const UserRecord& u) { return GetS16(u.bytes.data() + user::kSecurityLevel); }
int32_t CallCount(const UserRecord& u) { return GetS32(u.bytes.data() + user::kCallCount); }
int32_t UploadK(const UserRecord& u) { return GetS32(u.bytes.data() + user::kUploadK); }
int32_t DownloadK(const UserRecord& u) { return GetS32(u.bytes.data() + user::kDownloadK); }
int32_t PostCount(const UserRecord& u) { return GetS32(u.bytes.data() + user::kPostCount); }
int32_t LastCallTime(const UserRecord& u) { return GetS32(u.bytes.data() + user::kLastCallTime); }

int32_t MailUserNumber(const MailRecord& m) { return GetS32(m.bytes.data() + mail::kUserNumber); }

}  // namespace bbsfiles
