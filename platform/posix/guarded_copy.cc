#include "platform/posix/guarded_copy.h"

#include <setjmp.h>

#include <atomic>
#include <cstring>

#include "platform/posix/crash_restore.h"
#include "platform/posix/guarded_copy_testing.h"

namespace platform {

namespace {

// Shared with the signal handler. Sifter is single-threaded, and so is every
// copy: one guard for the process.
struct Guard {
  sigjmp_buf resume;
  volatile sig_atomic_t active = 0;
  // Records copied so far: kept in memory, not in a register, so that it
  // holds its value across the jump out of the handler.
  volatile size_t copied = 0;
  volatile size_t found = 0;   // by a find, likewise
  volatile size_t faults = 0;  // caught since the start
};
Guard guard;

// Records ahead of the one copied whose field is fetched into the cache
// meanwhile: a scan of a large file waits for memory, not for the processor.
// A prefetch never faults, also past the mapping or the file's end.
constexpr size_t kPrefetchAhead = 128;

// The signal fence keeps each record's load from the mapping before the
// count that says it was copied, as the signal handler sees them.
template <size_t kSize>
void CopyFixedSize(const uint8_t* from, size_t stride, size_t count, uint8_t* to) {
  for (size_t i = 0; i < count; ++i) {
    __builtin_prefetch(from + (i + kPrefetchAhead) * stride);
    std::memcpy(to + i * kSize, from + i * stride, kSize);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.copied = i + 1;
  }
}

void CopyAnySize(const uint8_t* from, size_t stride, size_t size, size_t count, uint8_t* to) {
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(to + i * size, from + i * stride, size);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.copied = i + 1;
  }
}

// A find: each match is noted before the record counts as looked at.
void FindFourBytes(const uint8_t* from, size_t stride, size_t count, const uint8_t* value,
                   uint32_t* matches) {
  uint32_t wanted;
  std::memcpy(&wanted, value, 4);
  for (size_t i = 0; i < count; ++i) {
    __builtin_prefetch(from + (i + kPrefetchAhead) * stride);
    uint32_t field;
    std::memcpy(&field, from + i * stride, 4);
    if (field == wanted) {
      matches[guard.found] = static_cast<uint32_t>(i);
      guard.found = guard.found + 1;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.copied = i + 1;
  }
}

void FindAnySize(const uint8_t* from, size_t stride, size_t size, size_t count,
                 const uint8_t* value, uint32_t* matches) {
  for (size_t i = 0; i < count; ++i) {
    if (std::memcmp(from + i * stride, value, size) == 0) {
      matches[guard.found] = static_cast<uint32_t>(i);
      guard.found = guard.found + 1;
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    guard.copied = i + 1;
  }
}

void UnblockSigbus() {
  sigset_t bus;
  sigemptyset(&bus);
  sigaddset(&bus, SIGBUS);
  sigprocmask(SIG_UNBLOCK, &bus, nullptr);
}

// Out of line, so that nothing the jump skips lives in the frame that
// sigsetjmp saved.
[[gnu::noinline]] void CopyFields(const uint8_t* records, const RecordField& field, size_t count,
                                  uint8_t* fields) {
  const uint8_t* from = records + field.offset;
  // A 4-byte field (a record's owner) or a 2-byte one (a vote slot, a
  // mark) is one load, not a call per record.
  if (field.size == 4) {
    CopyFixedSize<4>(from, field.recordSize, count, fields);
  } else if (field.size == 2) {
    CopyFixedSize<2>(from, field.recordSize, count, fields);
  } else {
    CopyAnySize(from, field.recordSize, field.size, count, fields);
  }
}

// The handler installed, and SIGBUS let through: a process may inherit a
// signal mask that blocks it, and a fault's signal that is blocked is not
// delivered (the host kills the process; an emulator may spin forever).
void ReadyOnce() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  CatchFatalSignals();
  UnblockSigbus();
}

}  // namespace

size_t CopyRecordFieldsGuarded(const uint8_t* records, const RecordField& field, size_t count,
                               uint8_t* fields) {
  ReadyOnce();
  guard.copied = 0;
  // The signal mask is not saved here (that would cost a system call per
  // copy); the handler unblocks SIGBUS itself before it jumps.
  if (sigsetjmp(guard.resume, 0) == 0) {
    guard.active = 1;
    CopyFields(records, field, count, fields);
  }
  guard.active = 0;
  return guard.copied;
}

namespace {
[[gnu::noinline]] void FindFields(const uint8_t* records, const RecordField& field, size_t count,
                                  const uint8_t* value, uint32_t* matches) {
  const uint8_t* from = records + field.offset;
  if (field.size == 4) {
    FindFourBytes(from, field.recordSize, count, value, matches);
  } else {
    FindAnySize(from, field.recordSize, field.size, count, value, matches);
  }
}
}  // namespace

size_t FindFieldGuarded(const uint8_t* records, const RecordField& field, size_t count,
                        const uint8_t* value, uint32_t* matches, size_t* found) {
  ReadyOnce();
  guard.copied = 0;
  guard.found = 0;
  if (sigsetjmp(guard.resume, 0) == 0) {
    guard.active = 1;
    FindFields(records, field, count, value, matches);
  }
  guard.active = 0;
  *found = guard.found;
  return guard.copied;
}

namespace {
[[gnu::noinline]] void Store(uint8_t* to, const void* bytes, size_t count) {
  std::memcpy(to, bytes, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
}
}  // namespace

bool StoreGuarded(uint8_t* to, const void* bytes, size_t count) {
  ReadyOnce();
  volatile bool stored = false;
  if (sigsetjmp(guard.resume, 0) == 0) {
    guard.active = 1;
    Store(to, bytes, count);
    stored = true;
  }
  guard.active = 0;
  return stored;
}

void ResumeGuardedCopy(int signal, const siginfo_t* info) {
  // A SIGBUS that the kernel raised (si_code > 0; one sent by kill() has
  // none) while a copy runs comes from a page that the copy touched: the copy
  // touches nothing else that could raise it. The fault address is not
  // compared, since an emulator (qemu-user) may report it in its own terms.
  if (signal != SIGBUS || !guard.active || info == nullptr || info->si_code <= 0) return;
  guard.active = 0;
  guard.faults = guard.faults + 1;
  UnblockSigbus();  // the handler runs with it blocked, and the jump keeps that
  siglongjmp(guard.resume, 1);
}

size_t GuardedCopyFaultsForTesting() { return guard.faults; }

}  // namespace platform
