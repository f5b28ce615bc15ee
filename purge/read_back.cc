#include "purge/read_back.h"

#include <algorithm>
#include <utility>

#include "bbsfiles/records.h"
#include "journal/writer.h"
#include "platform/hints.h"
#include "platform/host.h"
#include "support/text.h"

namespace purge {

namespace {

namespace u = bbsfiles::user;

// The kind of file a DOS name names, by its last component; false for one
// the purge does not write.
bool KindOf(const std::string& dosPath, NotKept::File* file, int32_t* topic) {
  size_t slash = dosPath.find_last_of("\\/:");
  std::string name =
      support::UpperText(slash == std::string::npos ? dosPath : dosPath.substr(slash + 1));
  *topic = 0;
  if (name == "USERFILE.DAT") {
    *file = NotKept::File::kUserFile;
  } else if (name == "EMAIL.DAT") {
    *file = NotKept::File::kEmail;
  } else if (name == "ONELINE.DAT") {
    *file = NotKept::File::kOneLine;
  } else if (name.size() > 8 && name.starts_with("VOTE") && name.ends_with(".DAT")) {
    std::string digits = name.substr(4, name.size() - 8);
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    *file = NotKept::File::kVote;
    *topic = std::stoi(digits);
  } else {
    return false;
  }
  return true;
}

size_t RecordSize(NotKept::File file) {
  switch (file) {
    case NotKept::File::kUserFile:
      return u::kSize;
    case NotKept::File::kEmail:
    case NotKept::File::kOneLine:
      return bbsfiles::mail::kSize;
    case NotKept::File::kVote:
      return bbsfiles::vote::kSlotSize;
  }
  return 1;
}

bool AllSpaces(const uint8_t* bytes, size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == ' '; });
}

// Whether the record still holds what the purge of user wrote into it.
bool Kept(NotKept::File file, int32_t user, const uint8_t* now) {
  switch (file) {
    case NotKept::File::kUserFile:
      return AllSpaces(now + u::kHandle, u::kHandleLength) &&
             AllSpaces(now + u::kFlags, u::kFlagsLength) &&
             bbsfiles::GetU32(now + u::kClearedOnPurge) == 0 &&
             bbsfiles::GetS16(now + u::kSecurityLevel) == 0 &&
             bbsfiles::GetU16(now + u::kMarkedOnPurge) == 1;
    case NotKept::File::kEmail:
    case NotKept::File::kOneLine:
      // A record that now holds another user's message was given anew by
      // the BBS: the mark was not undone.
      return bbsfiles::GetS32(now + bbsfiles::mail::kUserNumber) != user ||
             bbsfiles::GetU16(now + bbsfiles::mail::kDeletedMark) == 1;
    case NotKept::File::kVote:
      return bbsfiles::GetU16(now) == 0;
  }
  return true;
}

// A text field for a message: trailing spaces off, bytes outside printable
// ASCII as \xNN.
std::string Shown(const uint8_t* bytes, size_t size) {
  while (size > 0 && bytes[size - 1] == ' ') --size;
  std::string text = "\"";
  for (size_t i = 0; i < size; ++i) {
    uint8_t c = bytes[i];
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      text += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
  return text + "\"";
}

}  // namespace

std::vector<NotKept> ReadBackPurge(const platform::WriteRecorder& recorder) {
  // Each record once, by file (in the order the files were first opened),
  // in file order; with the user whose purge wrote it last. A run writes
  // tens of thousands of records to a few dozen files: a path's kind is
  // worked out once.
  struct PathWrites {
    bool looked = false;
    bool purged = false;  // a file the purge writes
    size_t recordSize = 1;
    std::vector<std::pair<int32_t, int32_t>> records;  // index, tag; in write order
  };
  std::vector<PathWrites> byPath;
  for (const platform::WriteRecorder::Written& write : recorder.writes()) {
    if (write.path >= byPath.size()) byPath.resize(write.path + 1);
    PathWrites& writes = byPath[write.path];
    if (!writes.looked) {
      NotKept::File file;
      int32_t topic;
      writes.looked = true;
      writes.purged = KindOf(recorder.PathOf(write), &file, &topic);
      if (writes.purged) writes.recordSize = RecordSize(file);
    }
    if (!writes.purged) continue;
    size_t size = writes.recordSize;
    uint64_t first = write.position / size;
    uint64_t end = (uint64_t{write.position} + write.count + size - 1) / size;
    for (uint64_t index = first; index < end; ++index) {
      writes.records.emplace_back(static_cast<int32_t>(index), write.tag);
    }
  }
  std::vector<std::pair<std::string, std::vector<std::pair<int32_t, int32_t>>>> written;
  for (uint32_t path = 0; path < byPath.size(); ++path) {
    std::vector<std::pair<int32_t, int32_t>>& records = byPath[path].records;
    if (records.empty()) continue;
    // In file order, the last write of a record standing for it. A purge
    // writes the users' records in file order: most lists are sorted already.
    auto byIndex = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(records.begin(), records.end(), byIndex)) {
      std::stable_sort(records.begin(), records.end(), byIndex);
    }
    std::vector<std::pair<int32_t, int32_t>> last;
    last.reserve(records.size());
    for (const auto& record : records) {
      if (!last.empty() && last.back().first == record.first) {
        last.back().second = record.second;
      } else {
        last.push_back(record);
      }
    }
    written.emplace_back(recorder.PathOf(path), std::move(last));
  }
  std::vector<NotKept> notKept;
  // Through the host's own file layer, as the holder check reads: the
  // read-back is none of the run's file operations.
  platform::Env& env = platform::HostEnv();
  for (const auto& [dosPath, records] : written) {
    NotKept::File file;
    int32_t topic;
    KindOf(dosPath, &file, &topic);
    size_t size = RecordSize(file);
    platform::FileHandle handle = -1;
    // A file that can't be opened now (gone, or one the host's layer does
    // not hold, as a test's files in memory) is not read back.
    if (env.OpenReadOnly(dosPath, &handle) != 0) continue;
    // A message or vote slot that the file no longer reaches (another
    // program cut the file short, also while it is read back here) took
    // the user's message or vote with it: nothing of the purged user's is
    // left there to report. Asked of the file as it is now, once a record
    // did not come.
    auto cutOff = [&](int32_t index) {
      int32_t fileSize = 0;
      return file != NotKept::File::kUserFile && env.FileSize(handle, &fileSize) == 0 &&
             (uint64_t{static_cast<uint32_t>(index)} + 1) * size >
                 static_cast<uint64_t>(std::max<int32_t>(fileSize, 0));
    };
    // A vote file's slots are read in one go, from the first to the last.
    std::vector<uint8_t> span;
    int32_t spanFirst = records.begin()->first;
    if (file == NotKept::File::kVote) {
      size_t count = static_cast<size_t>(records.rbegin()->first - spanFirst + 1) * size;
      span.resize(count);
      size_t got = 0;
      if (env.Seek(handle, static_cast<int32_t>(spanFirst * size)) != 0 ||
          env.Read(handle, span.data(), count, &got) != 0) {
        got = 0;
      }
      span.resize(got);
    }
    // A message file's owners and marks likewise, as two fields: a record
    // is read whole only when its mark did not stay.
    std::vector<uint8_t> owners;
    std::vector<uint8_t> marks;
    size_t fields = 0;
    bool mail = file == NotKept::File::kEmail || file == NotKept::File::kOneLine;
    if (mail) {
      size_t count = static_cast<size_t>(records.rbegin()->first - spanFirst + 1);
      owners.resize(count * 4);
      marks.resize(count * 2);
      size_t gotOwners = 0;
      size_t gotMarks = 0;
      int32_t at = static_cast<int32_t>(static_cast<uint32_t>(spanFirst) * size);
      if (env.Seek(handle, at) == 0) {
        env.ReadRecordFields(handle, {size, bbsfiles::mail::kUserNumber, 4}, count, owners.data(),
                             &gotOwners);
      }
      if (env.Seek(handle, at) == 0) {
        env.ReadRecordFields(handle, {size, bbsfiles::mail::kDeletedMark, 2}, count, marks.data(),
                             &gotMarks);
      }
      fields = std::min(gotOwners, gotMarks);
    }
    std::vector<uint8_t> record(size);
    for (const auto& [index, user] : records) {
      if (mail) {
        size_t i = static_cast<size_t>(index - spanFirst);
        if (i < fields && (bbsfiles::GetS32(owners.data() + i * 4) != user ||
                           bbsfiles::GetU16(marks.data() + i * 2) == 1)) {
          continue;
        }
      }
      const uint8_t* now = nullptr;
      if (file == NotKept::File::kVote) {
        size_t at = static_cast<size_t>(index - spanFirst) * size;
        if (at + size <= span.size()) now = span.data() + at;
      } else {
        size_t got = 0;
        int32_t position = static_cast<int32_t>(static_cast<uint32_t>(index) * size);
        if (env.Seek(handle, position) == 0 && env.Read(handle, record.data(), size, &got) == 0 &&
            got == size) {
          now = record.data();
        }
      }
      if (now == nullptr ? cutOff(index) : Kept(file, user, now)) continue;
      NotKept item{file, dosPath, user, index, topic, now == nullptr, ""};
      if (now != nullptr) item.now.assign(reinterpret_cast<const char*>(now), size);
      notKept.push_back(std::move(item));
    }
    env.Close(handle);
  }
  return notKept;
}

std::string NotKeptText(const NotKept& notKept) {
  std::string text = "user " + support::IntText(notKept.userNumber) + ": " + notKept.dosPath + ": ";
  std::string record = notKept.file == NotKept::File::kUserFile ? "the user's record"
                       : notKept.file == NotKept::File::kVote
                           ? "the user's vote slot"
                           : "message record " + support::IntText(notKept.index);
  if (notKept.gone) return text + record + " is no longer in the file";
  const auto* now = reinterpret_cast<const uint8_t*>(notKept.now.data());
  switch (notKept.file) {
    case NotKept::File::kUserFile:
      return text + "the user's record is no longer blanked: it holds handle " +
             Shown(now + u::kHandle, u::kHandleLength) + ", security level " +
             support::IntText(bbsfiles::GetS16(now + u::kSecurityLevel)) + ", flags " +
             Shown(now + u::kFlags, u::kFlagsLength);
    case NotKept::File::kEmail:
    case NotKept::File::kOneLine:
      return text + record + " is no longer marked deleted (deletedMark " +
             support::IntText(bbsfiles::GetU16(now + bbsfiles::mail::kDeletedMark)) + ")";
    case NotKept::File::kVote:
      return text + "the user's vote slot holds " + support::IntText(bbsfiles::GetU16(now)) +
             ", not the 0 the purge wrote";
  }
  return text;
}

void ReportNotKept(const std::vector<NotKept>& notKept, bool afterStop) {
  if (notKept.empty()) return;
  for (const NotKept& item : notKept) {
    platform::AddHint("a change did not stay: " + NotKeptText(item));
    journal::ReadBackEntry entry;
    entry.file = static_cast<uint8_t>(item.file);
    entry.userNumber = item.userNumber;
    entry.index = item.index;
    entry.topic = item.topic;
    entry.now = item.now;
    journal::WriteReadBack(entry);
  }
  if (afterStop) return;
  platform::AddHint(support::IntText(static_cast<int32_t>(notKept.size())) +
                    " of the run's changes did not stay: a program beside Sifter wrote over them "
                    "(exit code " +
                    support::IntText(kNotKeptExitCode) +
                    "). Quit the BBS to the DOS prompt or close DOSBox, then run Sifter again "
                    "with the same options");
}

}  // namespace purge
