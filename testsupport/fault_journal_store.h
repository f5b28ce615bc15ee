// A journal store for tests that wraps another and fails chosen calls, as
// a full disk or a refused folder would.
//
// Calls are counted by kind, 1-based. FailCall(kind, k, status) makes the
// k-th call of that kind (of any kind with kAny) return status without
// reaching the wrapped store, except Close, which still closes the wrapped
// file and then reports status. TearAppend(k, bytes) hands only the first
// bytes of the k-th Append to the wrapped store and then fails it with
// disk full (101), as a disk that fills up in the middle of a write does.
// A probe makes nothing: it is counted only as JournalCall::kProbe (not in
// kAny), so a run's count of calls is the same whether or not it looked
// ahead; FailCall(kProbe, k, status) makes the k-th probe answer status.
// Folder() is forwarded uncounted.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/journal_store.h"

namespace testsupport {

enum class JournalCall { kAny, kCreate, kAppend, kSync, kClose, kList, kRead, kRemove, kProbe };

class FaultJournalStore : public platform::JournalStoreWrapper {
 public:
  explicit FaultJournalStore(platform::JournalStore& wrapped) : JournalStoreWrapper(wrapped) {}

  void FailCall(JournalCall kind, int k, platform::JournalStatus status);
  void TearAppend(int k, size_t bytes);
  int Count(JournalCall kind) const;

  platform::JournalStatus Create(const std::string& stem, std::string* name,
                                 platform::JournalHandle* handle) override;
  platform::JournalStatus Append(platform::JournalHandle handle, const void* bytes,
                                 size_t count) override;
  platform::JournalStatus Sync(platform::JournalHandle handle) override;
  platform::JournalStatus Close(platform::JournalHandle handle) override;
  platform::JournalStatus List(std::vector<std::string>* names) override;
  platform::JournalStatus Read(const std::string& name, std::string* bytes) override;
  platform::JournalStatus Remove(const std::string& name) override;
  platform::JournalStatus Probe() override;

 private:
  struct Plan {
    JournalCall kind;
    int k;
    platform::JournalStatus status;
    bool tear;
    size_t bytes;
  };
  const Plan* Begin(JournalCall kind);

  std::vector<Plan> plans_;
  std::map<JournalCall, int> counts_;
};

}  // namespace testsupport
