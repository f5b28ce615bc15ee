#include "purge/mail_scan.h"

#include <algorithm>
#include <memory>

#include "bbsfiles/record_block.h"
#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"
#include "purge/journal.h"

namespace purge {

namespace {
using bbsfiles::RecordFile;
constexpr size_t kMailSize = bbsfiles::mail::kSize;

int32_t OwnerAt(const uint8_t* record) {
  return bbsfiles::GetS32(record + bbsfiles::mail::kUserNumber);
}

// Reads record index afresh by itself and, when it still belongs to the user,
// marks it and writes it back: the bytes written are those just read, and
// the journal has them first.
void MarkRecord(RecordFile& file, int32_t index, int32_t userNumber) {
  bbsfiles::MailRecord message;
  file.ReadRecord(index, message.bytes.data());
  if (bbsfiles::MailUserNumber(message) != userNumber) return;
  JournalMail(file.role, userNumber, index, message);
  bbsfiles::PutU16(message.bytes.data() + bbsfiles::mail::kDeletedMark, 1);
  file.WriteRecord(index, message.bytes.data());
}
}  // namespace

void MarkMailFile(const std::string& path, bbsfiles::FileRole role, int32_t userNumber) {
  RecordFile file{role};
  file.Open(path, static_cast<int32_t>(kMailSize));
  // The count taken at the open bounds the scan, as for a record-by-record scan.
  int32_t count = file.RecordCount();
  // Not cleared first: every byte looked at has just been read into it.
  auto block = std::make_unique_for_overwrite<uint8_t[]>(
      static_cast<size_t>(std::min(kMailBlockRecords, count)) * kMailSize);
  int32_t index = 0;
  while (index < count) {
    int32_t wanted = std::min(kMailBlockRecords, count - index);
    int32_t got = bbsfiles::ReadRecordBlock(file, index, wanted, block.get());
    for (int32_t i = 0; i < got; ++i) {
      if (OwnerAt(block.get() + static_cast<size_t>(i) * kMailSize) == userNumber) {
        MarkRecord(file, index + i, userNumber);
      }
    }
    // A block that came up short ends where a record-by-record scan would
    // first get fewer bytes than a record: the records before it are done,
    // and the scan stops as that record's read would, with 100.
    if (got < wanted) bbsfiles::RuntimeErrorStop(100, role, bbsfiles::FileStep::kRead);
    index += got;
  }
  file.Close();
}

}  // namespace purge
