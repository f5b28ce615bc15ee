#include "testsupport/fault_journal_store.h"

#include <gtest/gtest.h>

#include "testsupport/journal_store_contract.h"

namespace testsupport {

// Without faults, a FaultJournalStore is the store it wraps: a journal
// store's contract over one in memory through it.
using FaultJournalWorld = WrappedJournalWorld<FaultJournalStore, MemoryJournalWorld>;
INSTANTIATE_TYPED_TEST_SUITE_P(FaultJournalStoreContract, JournalStoreContract, FaultJournalWorld);

}  // namespace testsupport
