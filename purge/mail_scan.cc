#include "purge/mail_scan.h"

#include <algorithm>
#include <array>

#include "bbsfiles/record_block.h"
#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"
#include "journal/writer.h"

namespace purge {

namespace {
using bbsfiles::RecordFile;
constexpr size_t kMailSize = bbsfiles::mail::kSize;
constexpr size_t kOwnerSize = 4;

// Reads record index afresh by itself and, when it still belongs to the user,
// marks it and writes it back over itself: the bytes written are those just
// read, the journal has them first, and a record that another process cut
// off the file meanwhile is not written back past the new end (which would
// lengthen the file again with zeros): the scan stops there with 100, as
// reading it a moment later would have.
void MarkRecord(RecordFile& file, int32_t index, int32_t userNumber) {
  bbsfiles::MailRecord message;
  file.ReadRecord(index, message.bytes.data());
  if (bbsfiles::MailUserNumber(message) != userNumber) return;
  journal::WriteMail(file.role, userNumber, index, message);
  bbsfiles::PutU16(message.bytes.data() + bbsfiles::mail::kDeletedMark, 1);
  file.OverwriteRecord(index, message.bytes.data());
}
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
  for (int32_t index = 0; index < count; index += kMailScanRecords) {
    int32_t wanted = std::min(kMailScanRecords, count - index);
    bbsfiles::RecordsFound read = bbsfiles::FindRecords(
        file, index, wanted, bbsfiles::mail::kUserNumber, kOwnerSize, owner, matches.data());
    for (int32_t i = 0; i < read.found; ++i) {
      MarkRecord(file, index + static_cast<int32_t>(matches[static_cast<size_t>(i)]), userNumber);
    }
    // A read that came up short ends where a record-by-record scan would
    // first fail to read a record: the records before it are done, and the
    // scan stops as that record's read would, with the read's error or, when
    // the record was not whole, with 100.
    if (read.error != 0) bbsfiles::RuntimeErrorStop(read.error, role, bbsfiles::FileStep::kRead);
    if (read.records < wanted) bbsfiles::RuntimeErrorStop(100, role, bbsfiles::FileStep::kRead);
  }
  file.Close();
}

}  // namespace purge
