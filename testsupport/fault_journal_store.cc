/*
 * Counts every call it intercepts and looks for a matching plan before the wrapped store sees
 * anything, so failed calls are counted too. FailCall and TearAppend queue plans, Begin does the
 * counting and matching, and the forwarding methods act on what it returns. Probe keeps its own
 * count and matching.
 */
#include "testsupport/fault_journal_store.h"

namespace testsupport {

void FaultJournalStore::FailCall(JournalCall kind, int k, platform::JournalStatus status) {
  plans_.push_back({kind, k, std::move(status), false, 0});
}

void FaultJournalStore::TearAppend(int k, size_t bytes) {
  plans_.push_back(
      {JournalCall::kAppend, k, {101, Folder(), "No space left on device"}, true, bytes});
}

int FaultJournalStore::Count(JournalCall kind) const {
  auto it = counts_.find(kind);
  return it == counts_.end() ? 0 : it->second;
}

// The first matching plan in the order added wins. The pointer is into plans_, so it holds only
// until another plan is added; callers copy the status out at once.
const FaultJournalStore::Plan* FaultJournalStore::Begin(JournalCall kind) {
  int all = ++counts_[JournalCall::kAny];
  int ofKind = ++counts_[kind];
  for (const Plan& plan : plans_) {
    // With FailCall(kAny, 3, s), the calls Create, Append, Append fail at the second Append, as
    // all is 3 while ofKind is 2.
    if (plan.kind == JournalCall::kAny ? plan.k == all : plan.kind == kind && plan.k == ofKind) {
      return &plan;
    }
  }
  return nullptr;
}

platform::JournalStatus FaultJournalStore::Create(const std::string& stem, std::string* name,
                                                  platform::JournalHandle* handle) {
  // A planned failure leaves name and handle as the caller set them.
  if (const Plan* plan = Begin(JournalCall::kCreate)) return plan->status;
  return wrapped().Create(stem, name, handle);
}

platform::JournalStatus FaultJournalStore::Append(platform::JournalHandle handle, const void* bytes,
                                                  size_t count) {
  const Plan* plan = Begin(JournalCall::kAppend);
  if (plan == nullptr) return wrapped().Append(handle, bytes, count);
  // The wrapped store's own result is dropped. A tear at 10 bytes passes 10 of 100, but all of a
  // 4-byte append.
  if (plan->tear) wrapped().Append(handle, bytes, plan->bytes < count ? plan->bytes : count);
  return plan->status;
}

platform::JournalStatus FaultJournalStore::Sync(platform::JournalHandle handle) {
  if (const Plan* plan = Begin(JournalCall::kSync)) return plan->status;
  return wrapped().Sync(handle);
}

platform::JournalStatus FaultJournalStore::Close(platform::JournalHandle handle) {
  const Plan* plan = Begin(JournalCall::kClose);
  platform::JournalStatus status = wrapped().Close(handle);
  return plan != nullptr ? plan->status : status;
}

platform::JournalStatus FaultJournalStore::List(std::vector<std::string>* names) {
  if (const Plan* plan = Begin(JournalCall::kList)) return plan->status;
  return wrapped().List(names);
}

platform::JournalStatus FaultJournalStore::Read(const std::string& name, std::string* bytes) {
  if (const Plan* plan = Begin(JournalCall::kRead)) return plan->status;
  return wrapped().Read(name, bytes);
}

platform::JournalStatus FaultJournalStore::Remove(const std::string& name) {
  if (const Plan* plan = Begin(JournalCall::kRemove)) return plan->status;
  return wrapped().Remove(name);
}

platform::JournalStatus FaultJournalStore::Probe() {
  // Bypasses Begin, which would also raise the kAny count and shift later kAny plans.
  int k = ++counts_[JournalCall::kProbe];
  for (const Plan& plan : plans_) {
    if (plan.kind == JournalCall::kProbe && plan.k == k) return plan.status;
  }
  return wrapped().Probe();
}

}  // namespace testsupport
