/*
 * Draws the counts as rows of coloured bars. One pass over all the sections fixes the column
 * widths, and that one layout is handed to each section so that their columns line up. Headings
 * and numbers go through the coded writer, where \003 and the character after it set the colour;
 * values and bars go straight to the screen, so their colour code has to be written just before
 * them.
 */
#include "app/counts_chart.h"

#include <algorithm>

#include "console/colour.h"
#include "platform/screen.h"
#include "support/text.h"

namespace app {

namespace {

constexpr int kChartColumns = 79;
const std::string kFull = "\xDB";    // a full block
const std::string kHalf = "\xDD";    // its left half
const std::string kShade = "\xB1";   // a medium shade
const std::string kMarker = "\x10";  // a triangle pointing right

// Commas go in from the right, so an insertion doesn't shift the places still to come: 1234567
// gets one at 4, then one at 1, giving 1,234,567. The sign is added last, or -123 would be counted
// as four digits.
std::string Grouped(int64_t number) {
  std::string digits = std::to_string(number < 0 ? -number : number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return (number < 0 ? "-" : "") + digits;
}

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string PadRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

struct ChartLayout {
  size_t label = 5;   // the values' column
  size_t number = 9;  // each count's column, a blank in front included
  bool sysop = false;
  size_t bar = 0;
};

// Fixed, unlike the other columns: LayoutOf doesn't measure the sysop counts.
constexpr size_t kSysopColumn = 6;

size_t NumbersWidth(const ChartLayout& layout) {
  return 2 * layout.number + (layout.sysop ? kSysopColumn : 0);
}

// The widths start at their minimums and grow to the widest value and number of any section; the 2
// added to a number keeps blanks in front of it. A value longer than 26 is cut when its row is
// drawn.
ChartLayout LayoutOf(const Counts& counts) {
  ChartLayout layout;
  for (const CountSection& section : counts.sections) {
    for (const CountRow& row : section.rows) {
      layout.label = std::max(layout.label, row.value.size());
      layout.number = std::max(layout.number, Grouped(row.combined).size() + 2);
      layout.number = std::max(layout.number, Grouped(row.alone).size() + 2);
    }
  }
  layout.label = std::min<size_t>(layout.label, 26);
  // Set before NumbersWidth is called, which adds the sysop's column only if this is true.
  layout.sysop = counts.userOneInRange || counts.level255InRange > 0;
  // The marker and the label, a blank, the bar, the numbers.
  size_t used = 2 + layout.label + 1 + NumbersWidth(layout);
  // Compared as a sum because the difference is unsigned and would wrap if used were the larger.
  // With the smallest columns and no sysop, used is 2 + 5 + 1 + 18 = 26 and the bar gets 53.
  layout.bar = used + 10 <= kChartColumns ? kChartColumns - used : 10;
  return layout;
}

// The bar's cells for a count of the users in the range: half cells for
// those selected alone, a shade on to those selected combined. A count
// above 0 shows at least half a cell.
std::string Bar(int32_t alone, int32_t combined, int32_t inRange, size_t width) {
  // Rounds to the nearest half cell: 1 user of 4 at width 53 gives 26.5 + 0.5 = 27 halves. The
  // clamp keeps a count above the range's total inside the bar, and an empty range gives 0 instead
  // of a division by zero.
  auto halves = [&](int32_t count) {
    if (count <= 0 || inRange <= 0) return size_t{0};
    auto h = static_cast<size_t>(
        (static_cast<double>(count) * 2 * static_cast<double>(width)) / inRange + 0.5);
    return std::clamp<size_t>(h, 1, 2 * width);
  };
  size_t a = halves(alone);
  // At least as long as the solid part, so the shade can only extend it.
  size_t c = std::max(a, halves(combined));
  std::string bar;
  for (size_t i = 0; i < a / 2; ++i) bar += kFull;
  size_t cells = a / 2;
  if (a % 2 == 1) {
    bar += kHalf;
    ++cells;
  }
  // The shade has no half cell, so an odd end is rounded up. With a = 27 and c = 40, 13 full cells
  // and a half are followed by 6 shaded ones, up to cell 20. As c is at most twice the width, the
  // padding below can't go negative.
  for (size_t end = (c + 1) / 2; cells < end; ++cells) bar += kShade;
  return bar + std::string(width - cells, ' ');
}

void Line(const std::string& coded) { console::WriteCodedLine(coded); }

void ShowSection(const CountSection& section, const Counts& counts, const ChartLayout& layout) {
  std::string head = section.title + " (" + section.option + ")";
  std::string columns = PadLeft("alone", layout.number) + PadLeft("combined", layout.number) +
                        (layout.sysop ? PadLeft("sysop", kSysopColumn) : "");
  console::WriteCoded("\003U" + PadRight(head, kChartColumns - columns.size()));
  Line("\003-" + columns);
  if (section.rows.empty()) {
    Line("\0030  (no user in the range holds one)");
    return;
  }
  for (const CountRow& row : section.rows) {
    // The value is written directly: a flag character may be any byte but a blank.
    console::WriteCoded(row.given ? "\0032" : "\0030");
    platform::ScreenWrite(
        (row.given ? kMarker + " " : "  ") +
        PadLeft(support::LeftText(row.value, static_cast<int>(layout.label)), layout.label) + " ");
    std::string bar = Bar(row.alone, row.combined, counts.inRange, layout.bar);
    console::WriteCoded("\0035");
    // Split at the first shade cell because the two parts differ in colour. Without one, find
    // gives npos and substr takes the whole bar.
    platform::ScreenWrite(bar.substr(0, bar.find(kShade)));
    if (bar.find(kShade) != std::string::npos) {
      console::WriteCoded("\003A");
      platform::ScreenWrite(bar.substr(bar.find(kShade)));
    }
    console::WriteCoded("\0035" + PadLeft(Grouped(row.alone), layout.number) + "\003U" +
                        PadLeft(Grouped(row.combined), layout.number));
    if (layout.sysop) {
      console::WriteCoded((row.sysop > 0 ? "\0036" : "\003-") +
                          PadLeft(Grouped(row.sysop), kSysopColumn));
    }
    Line("");
  }
}

// The first test is the opposite of the one that sets layout.sysop, so the sysop column is
// mentioned just when it is drawn. User 1 and 1200 others read "user 1 and 1,200 users of level
// 255".
std::string SysopLine(const Counts& counts) {
  if (!counts.userOneInRange && counts.level255InRange == 0) {
    return "User 1 and the users of level 255 lie outside the range: no count takes them.";
  }
  std::string who = counts.userOneInRange ? "user 1" : "";
  int32_t others = counts.level255InRange;
  if (others > 0) {
    who += (who.empty() ? "" : " and ") + Grouped(others) +
           (others == 1 ? " user of level 255" : " users of level 255");
  }
  return "In the range: " + who + " (the sysop column counts them).";
}

}  // namespace

void ShowCounts(const Counts& counts, const purge::PurgeOptions& options) {
  ChartLayout layout = LayoutOf(counts);
  Line("");
  Line("\0030" + Grouped(counts.inRange) + " of " + Grouped(counts.records) +
       " users lie in the security range " + support::IntText(options.minSec) + " to " +
       support::IntText(options.maxSec) + ".");
  Line("\0030" + SysopLine(counts));
  // The legend's colour codes, 5 for solid and A for shade, are those ShowSection gives the bars;
  // change them together.
  Line("\0035" + kFull + kFull + "\0030 selected by the value alone (with the range), \003A" +
       kShade + kShade + "\0030 with the other");
  Line("\0030   options given too (combined). The bars count out of the users in the range.");
  for (const CountSection& section : counts.sections) {
    Line("");
    ShowSection(section, counts, layout);
  }
}

}  // namespace app
