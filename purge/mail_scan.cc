#include "purge/mail_scan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "bbsfiles/record_block.h"
#include "bbsfiles/record_file.h"
#include "bbsfiles/records.h"
#include "journal/writer.h"

namespace purge {

namespace {
using bbsfiles::RecordFile;
constexpr size_t kMailSize = bbsfiles::mail::kSize;

constexpr size_t kOwnerSize = 4;

// The owner fields are compared as they lie with the user number's own
// little-endian bytes, four bytes at a time: the same outcome on any host
// as reading each owner and comparing numbers, in a loop the compiler
// can run on many owners at once.
uint32_t OwnerPattern(int32_t userNumber) {
  uint8_t bytes[kOwnerSize];
  bbsfiles::PutS32(bytes, userNumber);
  uint32_t pattern;
  std::memcpy(&pattern, bytes, kOwnerSize);
  return pattern;
}

uint32_t OwnerBytes(const uint8_t* owners, int32_t i) {
  uint32_t bytes;
  std::memcpy(&bytes, owners + static_cast<size_t>(i) * kOwnerSize, kOwnerSize);
  return bytes;
}

constexpr int32_t kChunk = 16;

// Whether any of the kChunk owners at chunk is pattern: one compare for
// many owners at a time where the processor has one. (Out of line, the
// compilers make it such a compare; inlined into the scan, they did not.)
[[gnu::noinline]] bool AnyOwned(const uint8_t* chunk, uint32_t pattern) {
  uint32_t hits = 0;
  for (int32_t j = 0; j < kChunk; ++j) hits |= OwnerBytes(chunk, j) == pattern;
  return hits != 0;
}

// The first of owners from .. count-1 that is pattern, or count. Most
// owners are someone else's: they are passed over a chunk at a time.
int32_t NextOwned(const uint8_t* owners, int32_t from, int32_t count, uint32_t pattern) {
  int32_t i = from;
  while (i + kChunk <= count && !AnyOwned(owners + static_cast<size_t>(i) * kOwnerSize, pattern)) {
    i += kChunk;
  }
  for (; i < count; ++i) {
    if (OwnerBytes(owners, i) == pattern) return i;
  }
  return count;
}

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
  const uint32_t pattern = OwnerPattern(userNumber);
  std::array<uint8_t, kMailScanRecords * kOwnerSize> owners;
  for (int32_t index = 0; index < count; index += kMailScanRecords) {
    int32_t wanted = std::min(kMailScanRecords, count - index);
    bbsfiles::FieldsRead read = bbsfiles::ReadRecordFields(
        file, index, wanted, bbsfiles::mail::kUserNumber, kOwnerSize, owners.data());
    for (int32_t i = NextOwned(owners.data(), 0, read.records, pattern); i < read.records;
         i = NextOwned(owners.data(), i + 1, read.records, pattern)) {
      MarkRecord(file, index + i, userNumber);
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
