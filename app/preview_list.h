// The users sifter-preview lists and why: each listed user's fields and the
// selection rules that selected it, as the preview shows them below the
// user's line and hands them to its reports (--json, --csv).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/records.h"
#include "purge/purge_pass.h"

namespace app {

// What a report needs of one listed user, taken from its record as the
// pass read it.
struct ListedUser {
  int32_t userNumber = 0;
  std::string handle;      // the 40 bytes, code page 437
  std::string lastOnText;  // the 6 bytes
  std::string flags;       // the 26 bytes
  int16_t securityLevel = 0;
  int32_t callCount = 0;
  int32_t postCount = 0;
  int32_t uploadK = 0;
  int32_t downloadK = 0;
  int32_t lastCallTime = 0;
  purge::RuleMatches why;
};

ListedUser ListedUserOf(int32_t userNumber, const bbsfiles::UserRecord& user,
                        const purge::RuleMatches& why);

// The ratios as the list rounds them (two decimals, halves away from zero),
// without padding: "0.36". nullopt without a call, or without a K
// downloaded, where the list shows no ratio.
std::optional<std::string> PostCallText(const ListedUser& user);
std::optional<std::string> UpDownText(const ListedUser& user);

// The flag letters (A-Z, a-z) of the flags, in field order, as the list
// shows them.
std::string FlagLetters(const std::string& flags);

// One selection rule that selected a user.
struct Reason {
  std::string rule;    // "uploads", "downloads", "notCalled", "postCallRatio",
                       // "upDownRatio" or "flags"
  std::string option;  // the option that sets it: "/ULK=", ...
  std::string text;    // as the preview shows it: "/NOTCALLED: 812 days"
};

// The rules that selected the user, in the order the pass tests them, each
// with what it found: the K up or down, the days since the last call (at
// the clock the days test read), a ratio as the list rounds it, the flag
// characters that matched.
std::vector<Reason> ReasonsOf(const ListedUser& user);

// The screen rows that tell why the user is listed: from column 13, below
// the handle, a corner and the reasons' texts in rule order, separated by
// ", ", in rows of at most 79 columns, each further row indented to the
// first text.
std::vector<std::string> ReasonRows(const std::vector<Reason>& reasons);

// The rows written at the cursor (column 1 of the row below the user's
// line) in cyan, each with a line end.
void ShowReasons(const std::vector<Reason>& reasons);

}  // namespace app
