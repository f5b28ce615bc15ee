// Test entry to the report lines: the log part of the title and of the
// column header. ShowTitle is ShowTitleOnScreen then LogTitle;
// ShowColumnHeader shows what ShowColumnHeaderOnScreen shows and logs what
// LogColumnHeader logs.
#pragma once

namespace console {

void LogTitle();
void LogColumnHeader();

}  // namespace console
