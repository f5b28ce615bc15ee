/*
 * Takes what the preview shows of a selected user out of the raw record and words the reasons for
 * the selection. ListedUserOf fills a ListedUser from the record and the pass's RuleMatches; the
 * other functions work from that struct, so screen, JSON and CSV share one set of values.
 * ReasonsOf turns the matches into texts, ReasonRows packs the texts into screen rows, and
 * ShowReasons writes those rows.
 */
#include "app/preview_list.h"

#include "console/colour.h"
#include "platform/screen.h"
#include "support/extended.h"
#include "support/numbers.h"
#include "support/text.h"

namespace app {

namespace {

// A line end right after column 80 would leave an empty row behind it.
constexpr size_t kRowColumns = 79;
// Twelve blanks put the corner in column 13; with the corner's two characters the first reason
// starts in column 15.
const std::string kIndent(12, ' ');
const std::string kCorner = "\xC0 ";  // code page 437's corner of a box

// The divisor must not be 0; PostCallText and UpDownText return before calling when it is. 4 by 11
// gives "0.36".
std::string RatioText(int32_t dividend, int32_t divisor) {
  return support::FormatFixed(support::Extended(dividend) / support::Extended(divisor), 0, 2);
}

// The words bring their own leading blank: 1 gives "1 day", 0 gives "0 days".
std::string Plural(int64_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace

ListedUser ListedUserOf(int32_t userNumber, const bbsfiles::UserRecord& user,
                        const purge::RuleMatches& why) {
  ListedUser listed;
  listed.userNumber = userNumber;
  listed.handle = bbsfiles::Handle(user);
  listed.lastOnText = bbsfiles::LastOnText(user);
  listed.flags = bbsfiles::Flags(user);
  listed.securityLevel = bbsfiles::SecurityLevel(user);
  listed.callCount = bbsfiles::CallCount(user);
  listed.postCount = bbsfiles::PostCount(user);
  listed.uploadK = bbsfiles::UploadK(user);
  listed.downloadK = bbsfiles::DownloadK(user);
  listed.lastCallTime = bbsfiles::LastCallTime(user);
  listed.why = why;
  return listed;
}

std::optional<std::string> PostCallText(const ListedUser& user) {
  // A count of 0 cannot divide, and a negative one in the record is treated the same way.
  if (user.callCount <= 0) return std::nullopt;
  return RatioText(user.postCount, user.callCount);
}

std::optional<std::string> UpDownText(const ListedUser& user) {
  if (user.downloadK <= 0) return std::nullopt;
  return RatioText(user.uploadK, user.downloadK);
}

std::string FlagLetters(const std::string& flags) {
  std::string letters;
  for (char c : flags) {
    // Plain ranges, independent of the locale: digits, signs and the code page's accented letters
    // drop out, so "xA!" gives "xA".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters += c;
  }
  return letters;
}

std::vector<Reason> ReasonsOf(const ListedUser& user) {
  const purge::RuleMatches& why = user.why;
  std::vector<Reason> reasons;
  if (why.uploads) {
    reasons.push_back({"uploads", "/ULK=", "/ULK: " + std::to_string(user.uploadK) + " KB up"});
  }
  if (why.downloads) {
    reasons.push_back(
        {"downloads", "/DLK=", "/DLK: " + std::to_string(user.downloadK) + " KB down"});
  }
  if (why.notCalled && why.clock) {
    // Counted from the clock kept with the match, not from a new reading, so that a run across
    // midnight still shows the days the rule was tested with.
    int64_t days = purge::DaysSinceCall(*why.clock, user.lastCallTime);
    reasons.push_back({"notCalled", "/NOTCALLED=", "/NOTCALLED: " + Plural(days, " day", " days")});
  }
  if (why.postCallRatio) {
    reasons.push_back({"postCallRatio", "/PCR=", "/PCR: " + PostCallText(user).value_or("")});
  }
  if (why.upDownRatio) {
    reasons.push_back({"upDownRatio", "/UDR=", "/UDR: " + UpDownText(user).value_or("")});
  }
  if (!why.flags.empty()) reasons.push_back({"flags", "/FLAG=", "/FLAG: " + why.flags});
  return reasons;
}

std::vector<std::string> ReasonRows(const std::vector<Reason>& reasons) {
  std::vector<std::string> rows;
  if (reasons.empty()) return rows;
  const std::string continued(kIndent.size() + 2, ' ');
  std::string row = kIndent + kCorner;
  size_t first = row.size();
  for (size_t i = 0; i < reasons.size(); ++i) {
    std::string item = reasons[i].text + (i + 1 < reasons.size() ? "," : "");
    // The comma belongs to the item and the 1 is the blank before it: on a row of 40 columns an
    // item of 38 still fits (79), one of 39 starts a new row. A row holding no reason yet takes
    // any item whole, however long.
    if (row.size() > first && row.size() + 1 + item.size() > kRowColumns) {
      rows.push_back(row);
      row = continued;
    } else if (row.size() > first) {
      row += " ";
    }
    row += item;
  }
  rows.push_back(row);
  return rows;
}

void ShowReasons(const std::vector<Reason>& reasons) {
  for (const std::string& row : ReasonRows(reasons)) {
    // An octal escape ends after three digits, so this is the byte 3 followed by the character 9.
    console::WriteCoded("\0039");
    // Written directly: a flag character may be any byte but a blank.
    platform::ScreenWrite(row);
    console::WriteCodedLine("");
  }
}

}  // namespace app
