#include "purge/mail_scan.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bbsfiles/record_block.h"
#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"
#include "journal/writer.h"
#include "platform/env.h"

namespace purge {

namespace {
using bbsfiles::RecordFile;
constexpr size_t kMailSize = bbsfiles::mail::kSize;
constexpr size_t kMarkSize = 2;
constexpr size_t kOwnerSize = 4;

// Reads record index afresh by itself and, when it still belongs to the user,
// marks it and writes it back over itself: the bytes written are those just
// read, the journal has them first, and a record that another process cut
// off the file meanwhile is not written back past the new end (which would
// lengthen the file again with zeros): the scan stops there with 100, as
// reading it a moment later would have. journaledMark is the mark the journal holds
// for the record already (FoundMail), or nullptr; a record whose mark is
// another now is journaled again, and the later entry stands.
void MarkRecord(RecordFile& file, int32_t index, int32_t userNumber, const uint8_t* journaledMark) {
  bbsfiles::MailRecord message;
  file.ReadRecord(index, message.bytes.data());
  if (bbsfiles::MailUserNumber(message) != userNumber) return;
  const uint8_t* mark = message.bytes.data() + bbsfiles::mail::kDeletedMark;
  if (journaledMark == nullptr || !std::equal(mark, mark + kMarkSize, journaledMark)) {
    journal::WriteMail(file.role, userNumber, index, message);
  }
  bbsfiles::PutU16(message.bytes.data() + bbsfiles::mail::kDeletedMark, 1);
  file.OverwriteRecord(index, message.bytes.data());
}

// The records of the user a scan finds. With a journal that syncs, each is
// journaled when it is found (its mark read as a field, changing nothing)
// and all are marked, each by its own read and write, only when the scan
// has found them all or is about to stop: the journal then syncs once for
// the whole file, not once a record. Without such a journal, or after a mark
// that could not be read ahead, a record is marked as soon as it is found,
// as a scan that reads one record at a time marks it.
class FoundMail {
 public:
  FoundMail(RecordFile& file, int32_t userNumber)
      : file_(file), userNumber_(userNumber), ahead_(journal::Syncs()) {}

  void Add(int32_t index) {
    if (ahead_) {
      Found found{index, {}};
      if (PeekMark(index, found.mark.data())) {
        uint8_t owner[kOwnerSize];
        bbsfiles::PutS32(owner, userNumber_);
        journal::WriteMailFields(file_.role, userNumber_, index, found.mark.data(), owner);
        found_.push_back(found);
        return;
      }
      MarkAll();
      ahead_ = false;
    }
    MarkRecord(file_, index, userNumber_, nullptr);
  }

  void MarkAll() {
    for (const Found& found : found_)
      MarkRecord(file_, found.index, userNumber_, found.mark.data());
    found_.clear();
  }

 private:
  struct Found {
    int32_t index;
    std::array<uint8_t, kMarkSize> mark;
  };

  // The record's mark as the file holds it now, or false, stopping nothing.
  bool PeekMark(int32_t index, uint8_t* mark) {
    platform::Env& env = platform::CurrentEnv();
    auto position = static_cast<int32_t>(static_cast<uint32_t>(index) * kMailSize);
    size_t records = 0;
    return env.Seek(file_.handle, position) == 0 &&
           env.ReadRecordFields(file_.handle, {kMailSize, bbsfiles::mail::kDeletedMark, kMarkSize},
                                1, mark, &records) == 0 &&
           records == 1;
  }

  RecordFile& file_;
  const int32_t userNumber_;
  bool ahead_;
  std::vector<Found> found_;
};
}  // namespace

void MarkMailFile(const std::string& path, bbsfiles::FileRole role, int32_t userNumber) {
  RecordFile file{role};
  file.Open(path, static_cast<int32_t>(kMailSize));
  // The count taken at the open bounds the scan, as for a record-by-record scan.
  int32_t count = file.RecordCount();
  // The owner as the records hold it: the user number's little-endian bytes.
  uint8_t owner[kOwnerSize];
  bbsfiles::PutS32(owner, userNumber);
  std::array<uint32_t, kMailScanRecords> matches;
  FoundMail found(file, userNumber);
  for (int32_t index = 0; index < count; index += kMailScanRecords) {
    int32_t wanted = std::min(kMailScanRecords, count - index);
    bbsfiles::RecordsFound read = bbsfiles::FindRecords(
        file, index, wanted, bbsfiles::mail::kUserNumber, kOwnerSize, owner, matches.data());
    for (int32_t i = 0; i < read.found; ++i) {
      found.Add(index + static_cast<int32_t>(matches[static_cast<size_t>(i)]));
    }
    // A read that came up short ends where a record-by-record scan would
    // first fail to read a record: the records before it are done, and the
    // scan stops as that record's read would, with the read's error or, when
    // the record was not whole, with 100.
    if (read.error != 0 || read.records < wanted) found.MarkAll();
    if (read.error != 0) bbsfiles::RuntimeErrorStop(read.error, role, bbsfiles::FileStep::kRead);
    if (read.records < wanted) bbsfiles::RuntimeErrorStop(100, role, bbsfiles::FileStep::kRead);
  }
  found.MarkAll();
  file.Close();
}

}  // namespace purge
