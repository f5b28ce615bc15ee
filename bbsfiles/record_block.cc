#include "bbsfiles/record_block.h"

namespace bbsfiles {

int32_t ReadRecordBlock(RecordFile& file, int32_t first, int32_t count, uint8_t* buffer) {
  platform::Env& files = platform::CurrentEnv();
  // Formed in 32 bits, as the position of a single record is.
  auto position =
      static_cast<int32_t>(static_cast<uint32_t>(first) * static_cast<uint32_t>(file.recordSize));
  int error = files.Seek(file.handle, position);
  if (error != 0) RuntimeErrorStop(error, file.role, FileStep::kSeekForRead);
  size_t wanted = static_cast<size_t>(count) * static_cast<size_t>(file.recordSize);
  size_t got = 0;
  error = files.Read(file.handle, buffer, wanted, &got);
  if (error != 0) RuntimeErrorStop(error, file.role, FileStep::kRead);
  return static_cast<int32_t>(got / static_cast<size_t>(file.recordSize));
}

}  // namespace bbsfiles
