#include "journal/entries.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/crc32.h"

namespace journal {
namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    text += kDigits[static_cast<uint8_t>(c) >> 4];
    text += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return text;
}

// Two entries written out by hand from the format's table; their CRC-32
// values are zlib's.
TEST(JournalFormatTest, EntriesAreLaidOutAsDocumented) {
  EXPECT_EQ(Hex(EncodeEntry(PassEndEntry{7, 2})),
            "a7534a45"
            "01"
            "08"
            "08000000"
            "07000000"
            "02000000"
            "c230e82e");
  MailEntry mail;
  mail.file = MailFile::kOneLine;
  mail.userNumber = 12;
  mail.index = 40;
  mail.deletedMark = {0, 0};
  mail.owner = {12, 0, 0, 0};
  EXPECT_EQ(Hex(EncodeEntry(mail)),
            "a7534a45"
            "01"
            "06"
            "0f000000"
            "02"
            "0c000000"
            "28000000"
            "0000"
            "0c000000"
            "b5a8599e");
}

std::vector<Entry> OneOfEach() {
  StartEntry start{"2026-12-24 09:07:10",
                   "/srv/c/VBBS",
                   {{'C', "/srv/c"}, {'D', "/srv/d"}},
                   {"/NOTCALLED=730", "/PROMPT", ""},
                   "C:\\VBBS\\SYSPATHS.CFG",
                   "/srv/c/VBBS/SYSPATHS.CFG"};
  FoldersEntry folders{
      {"C:\\VBBS\\DATA", "/srv/c/VBBS/DATA"}, {"C:\\VBBS\\MAIL", ""}, {"", "/srv/c"}};
  UserEntry user;
  user.userNumber = 40;
  for (size_t i = 0; i < user.record.bytes.size(); ++i)
    user.record.bytes[i] = static_cast<uint8_t>(i * 7);
  VoteEntry vote;
  vote.topic = 3;
  vote.userNumber = 40;
  vote.sizeBefore = 77;
  vote.slotBytes = 1;
  vote.slot = {9, 0};
  MailEntry mail;
  mail.index = 5;
  mail.userNumber = 40;
  mail.deletedMark = {0, 0};
  mail.owner = {40, 0, 0, 0};
  return {start,
          folders,
          PreviousLogEntry{1, std::string("old\r\n\0log", 10)},
          UserFileEntry{"C:\\VBBS\\DATA\\USERFILE.DAT", "/srv/c/VBBS/DATA/USERFILE.DAT"},
          user,
          mail,
          vote,
          PassEndEntry{100, 1},
          IndexEntry{"C:\\VBBS\\DATA\\USERFILE.IDX"},
          RunEndEntry{5, 101, 0x13000070, 1234},
          UndoneEntry{"2026-12-25 08:00:00", 35, 1},
          ReadBackEntry{4, 40, 39, 3, std::string("\x05\0", 2)}};
}

std::string Concatenated(const std::vector<Entry>& entries, std::vector<size_t>* starts = nullptr) {
  std::string bytes;
  for (const Entry& entry : entries) {
    if (starts) starts->push_back(bytes.size());
    bytes += EncodeEntry(entry);
  }
  return bytes;
}

// Each kind of entry goes into the file under the type the format's table
// gives it (OneOfEach lists them in the table's order, from 1).
TEST(JournalFormatTest, EachKindIsWrittenUnderItsType) {
  std::vector<Entry> entries = OneOfEach();
  ASSERT_EQ(entries.size(), 12u);
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string bytes = EncodeEntry(entries[i]);
    ASSERT_GT(bytes.size(), 5u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[5]), i + 1) << i;
    EXPECT_EQ(static_cast<size_t>(TypeOf(entries[i])), i + 1) << i;
  }
}

TEST(JournalFormatTest, EveryTypeComesBackAsWritten) {
  std::vector<Entry> entries = OneOfEach();
  std::vector<size_t> starts;
  std::string bytes = Concatenated(entries, &starts);
  DecodedJournal decoded = DecodeJournal(bytes);
  EXPECT_TRUE(decoded.damage.empty());
  ASSERT_EQ(decoded.entries.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(decoded.entries[i].offset, starts[i]);
    // The same bytes again: every field came back.
    EXPECT_EQ(EncodeEntry(decoded.entries[i].entry), EncodeEntry(entries[i])) << i;
  }
}

// A journal cut anywhere: the entries wholly before the cut come back and
// the rest is named as a cut-short tail, never as an entry.
TEST(JournalFormatTest, ACutJournalKeepsItsWholeEntries) {
  std::vector<size_t> starts;
  std::string bytes = Concatenated(OneOfEach(), &starts);
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    DecodedJournal decoded = DecodeJournal(std::string_view(bytes).substr(0, cut));
    size_t whole = 0;
    while (whole < starts.size() &&
           (whole + 1 < starts.size() ? starts[whole + 1] : bytes.size()) <= cut) {
      ++whole;
    }
    ASSERT_EQ(decoded.entries.size(), whole);
    bool atBoundary = cut == bytes.size() || (whole < starts.size() && starts[whole] == cut);
    if (atBoundary) {
      EXPECT_TRUE(decoded.damage.empty());
    } else {
      ASSERT_EQ(decoded.damage.size(), 1u);
      EXPECT_TRUE(decoded.damage[0].torn);
      EXPECT_EQ(decoded.damage[0].offset, starts[whole]);
      EXPECT_EQ(decoded.damage[0].offset + decoded.damage[0].size, cut);
    }
  }
}

// A run cut short with room reserved after its entries: the journal is
// then its bytes up to the cut and zeros to the end. The zeros are neither
// entries nor damage; an entry cut short is torn as without them (its
// stretch taking in the zeros), unless the bytes it lost were zeros (then
// it is whole).
TEST(JournalFormatTest, ZerosReservedAfterTheEntriesAreNoEntryAndNoDamage) {
  std::vector<size_t> starts;
  std::string bytes = Concatenated(OneOfEach(), &starts);
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::string reserved = bytes.substr(0, cut) + std::string(4096, '\0');
    DecodedJournal decoded = DecodeJournal(reserved);
    size_t whole = 0;
    for (size_t i = 0; i < starts.size(); ++i) {
      size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
      if (bytes.compare(0, end, reserved, 0, end) == 0) whole = i + 1;
    }
    ASSERT_EQ(decoded.entries.size(), whole);
    size_t wholeEnd = whole < starts.size() ? starts[whole] : bytes.size();
    if (wholeEnd >= cut) {
      EXPECT_TRUE(decoded.damage.empty());
    } else {
      ASSERT_EQ(decoded.damage.size(), 1u);
      EXPECT_TRUE(decoded.damage[0].torn);
      EXPECT_EQ(decoded.damage[0].offset, wholeEnd);
      EXPECT_EQ(decoded.damage[0].offset + decoded.damage[0].size, reserved.size());
    }
  }
  EXPECT_TRUE(DecodeJournal(std::string(100, '\0')).entries.empty());
  EXPECT_TRUE(DecodeJournal(std::string(100, '\0')).damage.empty());
}

// A flipped byte spoils the one entry it lies in, and the reader finds the
// next one after it.
TEST(JournalFormatTest, ADamagedEntryHidesNoOtherEntry) {
  std::vector<size_t> starts;
  std::vector<Entry> entries = OneOfEach();
  std::string bytes = Concatenated(entries, &starts);
  std::mt19937 random(7);
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ (1 + random() % 255));
    size_t hit = 0;
    while (hit + 1 < starts.size() && starts[hit + 1] <= at) ++hit;
    DecodedJournal decoded = DecodeJournal(damaged);
    SCOPED_TRACE("byte " + std::to_string(at) + " of entry " + std::to_string(hit));
    ASSERT_EQ(decoded.entries.size(), entries.size() - 1);
    for (size_t i = 0, k = 0; i < entries.size(); ++i) {
      if (i == hit) continue;
      EXPECT_EQ(decoded.entries[k].offset, starts[i]);
      EXPECT_EQ(EncodeEntry(decoded.entries[k].entry), EncodeEntry(entries[i]));
      ++k;
    }
    ASSERT_EQ(decoded.damage.size(), 1u);
    EXPECT_EQ(decoded.damage[0].offset, starts[hit]);
  }
}

// An entry whose write failed half way, then the run's end: its bytes are
// named as torn only when RUN-END says that an entry failed there.
TEST(JournalFormatTest, TheEndNamesTheEntryThatFailed) {
  std::string start = EncodeEntry(PassEndEntry{1, 1});
  std::string half = EncodeEntry(UserEntry{3, {}}).substr(0, 300);
  for (uint32_t failedAt : {static_cast<uint32_t>(start.size()), kNoFailedEntry, 7u}) {
    RunEndEntry end;
    end.failedEntryAt = failedAt;
    DecodedJournal decoded = DecodeJournal(start + half + EncodeEntry(end));
    ASSERT_EQ(decoded.entries.size(), 2u);
    ASSERT_EQ(decoded.damage.size(), 1u);
    EXPECT_EQ(decoded.damage[0].offset, start.size());
    EXPECT_EQ(decoded.damage[0].size, half.size());
    EXPECT_EQ(decoded.damage[0].torn, failedAt == start.size()) << failedAt;
  }
}

// An entry sealed by hand: marker, version, type, length, payload and the
// CRC-32 over them.
std::string Sealed(uint8_t version, uint8_t type, const std::string& payload) {
  std::string bytes(reinterpret_cast<const char*>(kMarker.data()), kMarker.size());
  bytes += static_cast<char>(version);
  bytes += static_cast<char>(type);
  uint32_t length = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(length >> (8 * i));
  bytes += payload;
  uint32_t crc = support::Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(crc >> (8 * i));
  return bytes;
}

std::string Le32(int32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  return bytes;
}

// READ-BACK, as the format's table has it: file, user, index, topic, and
// what the record holds now.
TEST(JournalFormatTest, AReadBackEntryIsLaidOutAsDocumented) {
  std::string body = std::string(1, '\2') + Le32(35) + Le32(7) + Le32(0) + Le32(2) + "ab";
  EXPECT_EQ(Hex(EncodeEntry(ReadBackEntry{2, 35, 7, 0, "ab"})), Hex(Sealed(1, 12, body)));
  EXPECT_EQ(DecodeJournal(Sealed(1, 12, body)).entries.size(), 1u);
  // A file kind beyond the four, or no user, is no entry.
  EXPECT_TRUE(DecodeJournal(Sealed(1, 12, std::string(1, '\5') + body.substr(1))).entries.empty());
  EXPECT_TRUE(
      DecodeJournal(Sealed(1, 12, body.substr(0, 1) + Le32(0) + body.substr(5))).entries.empty());
}

// Entries whose check holds but whose contents do not fit their type are
// no entries: a newer version, an unknown type, a payload too short or too
// long, values out of range.
TEST(JournalFormatTest, WellSealedNonsenseIsNoEntry) {
  std::string passEnd = Le32(7) + Le32(2);
  ASSERT_EQ(Sealed(1, 8, passEnd), EncodeEntry(PassEndEntry{7, 2}));
  std::string user = Le32(5) + std::string(1048, 'x');
  std::string mail = std::string(1, '\1') + Le32(5) + Le32(0) + std::string(6, '\0');
  std::string vote = Le32(1) + Le32(5) + Le32(0) + std::string(1, '\2') + std::string(2, '\0');
  EXPECT_EQ(DecodeJournal(Sealed(1, 5, user)).entries.size(), 1u);
  EXPECT_EQ(DecodeJournal(Sealed(1, 6, mail)).entries.size(), 1u);
  EXPECT_EQ(DecodeJournal(Sealed(1, 7, vote)).entries.size(), 1u);
  for (const std::string& nonsense :
       {Sealed(2, 8, passEnd), Sealed(1, 0, passEnd), Sealed(1, 13, passEnd),
        Sealed(1, 11, passEnd), Sealed(1, 12, passEnd), Sealed(1, 8, passEnd + "x"),
        Sealed(1, 8, passEnd.substr(0, 7)), Sealed(1, 5, Le32(0) + std::string(1048, 'x')),
        Sealed(1, 5, user.substr(0, 1000)), Sealed(1, 6, std::string(1, '\3') + mail.substr(1)),
        Sealed(1, 6, mail.substr(0, 5) + Le32(-1) + mail.substr(9)),
        Sealed(1, 7, vote.substr(0, 12) + std::string(1, '\3') + vote.substr(13)),
        Sealed(1, 3, std::string(1, '\0') + Le32(1) + "x"), Sealed(1, 4, Le32(1000) + "short")}) {
    DecodedJournal decoded = DecodeJournal(nonsense);
    EXPECT_TRUE(decoded.entries.empty()) << Hex(nonsense);
    EXPECT_EQ(decoded.damage.size(), 1u);
  }
}

// What sifter-undo records beside a run's journal: when, whom, forced.
TEST(JournalFormatTest, TheUndoneEntryIsLaidOutAsDocumented) {
  std::string payload = Le32(19) + "2026-12-25 08:00:00" + Le32(35) + std::string(1, '\1');
  EXPECT_EQ(EncodeEntry(UndoneEntry{"2026-12-25 08:00:00", 35, 1}), Sealed(1, 11, payload));
  for (const std::string& nonsense : {Sealed(1, 11, payload.substr(0, payload.size() - 1)),
                                      Sealed(1, 11, payload.substr(0, 23) + Le32(-1) + "\1"),
                                      Sealed(1, 11, payload.substr(0, 27) + "\2")}) {
    EXPECT_TRUE(DecodeJournal(nonsense).entries.empty()) << Hex(nonsense);
  }
}

}  // namespace
}  // namespace journal
