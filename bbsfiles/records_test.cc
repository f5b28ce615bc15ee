// The record layouts checked against the BBS's own tables, written out here
// with literal offsets and sizes: a fixture built with the offset constants
// of records.h would agree with any wrong offset in them.
#include "bbsfiles/records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace bbsfiles {
namespace {

// What an accessor returns, as one comparable value.
using FieldValue = std::variant<int64_t, std::string>;

template <typename Record>
struct Field {
  const char* name;
  size_t offset;
  size_t size;
  std::function<FieldValue(const Record&)> read;
};

// Every byte different from its neighbours and none a space, so that a
// field read one byte off, or trimmed, gives another value.
template <typename Record>
Record Patterned() {
  Record record;
  for (size_t i = 0; i < record.bytes.size(); ++i) {
    record.bytes[i] = static_cast<uint8_t>(0x41 + (i * 7) % 61);
  }
  return record;
}

// The byte positions as ranges, "385-388" or "0-39, 343-368".
std::string Ranges(const std::vector<size_t>& positions) {
  std::string text;
  for (size_t i = 0; i < positions.size();) {
    size_t j = i;
    while (j + 1 < positions.size() && positions[j + 1] == positions[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(positions[i]) + "-" + std::to_string(positions[j]);
    i = j + 1;
  }
  return text;
}

// A field occupies exactly the bytes offset to offset + size - 1: changing
// any of them changes what its accessor returns, changing any other byte of
// the record does not.
template <typename Record>
void ExpectFieldBytes(const Field<Record>& field) {
  const Record base = Patterned<Record>();
  const FieldValue before = field.read(base);
  std::vector<size_t> read;
  for (size_t i = 0; i < base.bytes.size(); ++i) {
    Record changed = base;
    changed.bytes[i] ^= 0x80;
    if (field.read(changed) != before) read.push_back(i);
  }
  EXPECT_EQ(Ranges(read),
            std::to_string(field.offset) + "-" + std::to_string(field.offset + field.size - 1))
      << "the bytes that " << field.name << " is read from";
}

FieldValue Int(int64_t value) { return value; }

const std::vector<Field<UserRecord>> kUserFields = {
    {"handle", 0, 40, [](const UserRecord& u) { return FieldValue(Handle(u)); }},
    {"flags", 343, 26, [](const UserRecord& u) { return FieldValue(Flags(u)); }},
    {"securityLevel", 373, 2, [](const UserRecord& u) { return Int(SecurityLevel(u)); }},
    {"lastOnText", 375, 6, [](const UserRecord& u) { return FieldValue(LastOnText(u)); }},
    {"callCount", 385, 4, [](const UserRecord& u) { return Int(CallCount(u)); }},
    {"uploadK", 826, 4, [](const UserRecord& u) { return Int(UploadK(u)); }},
    {"downloadK", 834, 4, [](const UserRecord& u) { return Int(DownloadK(u)); }},
    {"postCount", 838, 4, [](const UserRecord& u) { return Int(PostCount(u)); }},
    {"lastCallTime", 914, 4, [](const UserRecord& u) { return Int(LastCallTime(u)); }},
};

const std::vector<Field<SystemPaths>> kSystemPathsFields = {
    {"systemDir", 0, 40, [](const SystemPaths& p) { return FieldValue(SystemDirText(p)); }},
    {"dataDir", 80, 40, [](const SystemPaths& p) { return FieldValue(DataDirText(p)); }},
    {"mailDir", 280, 40, [](const SystemPaths& p) { return FieldValue(MailDirText(p)); }},
};

const std::vector<Field<MailRecord>> kMailFields = {
    {"userNumber", 4, 4, [](const MailRecord& m) { return Int(MailUserNumber(m)); }},
};

TEST(RecordLayout, RecordSizes) {
  EXPECT_EQ(UserRecord{}.bytes.size(), 1048u);
  EXPECT_EQ(SystemPaths{}.bytes.size(), 360u);
  EXPECT_EQ(MailRecord{}.bytes.size(), 582u);
  EXPECT_EQ(vote::kTopicSize, 546u);
  EXPECT_EQ(vote::kSlotSize, 2u);
}

TEST(RecordLayout, EveryUserFieldReadsExactlyItsBytes) {
  for (const auto& field : kUserFields) ExpectFieldBytes(field);
}

TEST(RecordLayout, EverySystemPathsFieldReadsExactlyItsBytes) {
  for (const auto& field : kSystemPathsFields) ExpectFieldBytes(field);
}

TEST(RecordLayout, TheMailUserNumberReadsExactlyItsBytes) {
  for (const auto& field : kMailFields) ExpectFieldBytes(field);
}

// The fields that Sifter writes but never reads have no accessor: their
// offsets are checked as numbers.
TEST(RecordLayout, FieldsWrittenOnPurge) {
  EXPECT_EQ(user::kHandle, 0u);
  EXPECT_EQ(user::kHandleLength, 40u);
  EXPECT_EQ(user::kFlags, 343u);
  EXPECT_EQ(user::kFlagsLength, 26u);
  EXPECT_EQ(user::kClearedOnPurge, 369u);
  EXPECT_EQ(user::kSecurityLevel, 373u);
  EXPECT_EQ(user::kMarkedOnPurge, 381u);
  EXPECT_EQ(mail::kDeletedMark, 332u);
}

// Values from bytes laid out by hand: little-endian, two's complement, text
// fields whole with their spaces, directory texts without trailing spaces.
TEST(RecordLayout, ValuesFromLiteralBytes) {
  UserRecord u = Patterned<UserRecord>();
  const auto put = [&u](size_t at, std::vector<uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) u.bytes[at + i] = bytes[i];
  };
  put(0, {'S', 'y', 's', 'o', 'p'});
  for (size_t i = 5; i < 40; ++i) u.bytes[i] = ' ';
  put(343, {'A', 'B', ' ', 'z'});
  for (size_t i = 347; i < 369; ++i) u.bytes[i] = ' ';
  put(373, {0xFE, 0xFF});  // -2
  put(375, {'1', '2', '3', '1', '9', '9'});
  put(385, {0x78, 0x56, 0x34, 0x12});  // 0x12345678
  put(826, {0xFF, 0xFF, 0xFF, 0xFF});  // -1
  put(834, {0xFF, 0xFF, 0xFF, 0x7F});  // 2147483647
  put(838, {0x00, 0x00, 0x00, 0x80});  // -2147483648
  put(914, {0x01, 0x02, 0x03, 0x04});  // 0x04030201
  EXPECT_EQ(Handle(u), "Sysop" + std::string(35, ' '));
  EXPECT_EQ(Flags(u), "AB z" + std::string(22, ' '));
  EXPECT_EQ(SecurityLevel(u), -2);
  EXPECT_EQ(LastOnText(u), "123199");
  EXPECT_EQ(CallCount(u), 0x12345678);
  EXPECT_EQ(UploadK(u), -1);
  EXPECT_EQ(DownloadK(u), 2147483647);
  EXPECT_EQ(PostCount(u), INT32_MIN);
  EXPECT_EQ(LastCallTime(u), 0x04030201);

  MailRecord m = Patterned<MailRecord>();
  m.bytes[4] = 0x07;
  m.bytes[5] = 0x01;
  m.bytes[6] = 0x00;
  m.bytes[7] = 0x00;
  EXPECT_EQ(MailUserNumber(m), 263);

  SystemPaths p = Patterned<SystemPaths>();
  const auto dir = [&p](size_t at, const std::string& text) {
    for (size_t i = 0; i < 40; ++i) p.bytes[at + i] = i < text.size() ? text[i] : ' ';
  };
  dir(0, "C:\\VBBS");
  dir(80, "C:\\VBBS\\DATA\\");
  dir(280, "");
  EXPECT_EQ(SystemDirText(p), "C:\\VBBS");
  EXPECT_EQ(DataDirText(p), "C:\\VBBS\\DATA\\");
  EXPECT_EQ(MailDirText(p), "");
}

TEST(RecordLayout, WritersLayBytesLittleEndian) {
  std::vector<uint8_t> b(8, 0xAA);
  PutU16(b.data(), 1);
  PutS16(b.data() + 2, -2);
  EXPECT_EQ(b, (std::vector<uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA}));
  PutS32(b.data(), -2);
  PutU32(b.data() + 4, 0x04030201);
  EXPECT_EQ(b, (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04}));
  PutText(b.data() + 1, 4, "ab");
  EXPECT_EQ(b, (std::vector<uint8_t>{0xFE, 'a', 'b', ' ', ' ', 0x02, 0x03, 0x04}));
}

}  // namespace
}  // namespace bbsfiles
