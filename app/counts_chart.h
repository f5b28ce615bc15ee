// The chart of sifter-preview --counts: the counts of every value of every
// criterion as bars, in the screen's colours.
#pragma once

#include "app/preview_counts.h"
#include "purge/purge_options.h"

namespace app {

// The counts as a bar chart at the cursor, each line ended: a line on the
// range and one on the sysop, then each criterion under its title, a row
// per value: the value (the given one marked), a bar of the users it
// selects alone out of those in the range, continued in a lighter shade to
// those it selects combined, and the two numbers (and the sysop's, when any
// such user lies in the range). At most 79 columns.
void ShowCounts(const Counts& counts, const purge::PurgeOptions& options);

}  // namespace app
