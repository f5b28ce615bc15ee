#include "testsupport/memory_journal_store.h"

#include <gtest/gtest.h>

#include "testsupport/journal_store_contract.h"

namespace testsupport {

// A journal store's contract, in memory. MemoryJournalStore has no folder,
// holds only the journals it made and always has its place, so the
// contract's cases about those are skipped for it.
INSTANTIATE_TYPED_TEST_SUITE_P(MemoryJournalStoreContract, JournalStoreContract,
                               MemoryJournalWorld);

}  // namespace testsupport
