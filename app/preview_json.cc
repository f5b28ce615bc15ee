/*
 * Turns the findings of a finished preview or count run into text for scripts, as a JSON document
 * or as CSV rows. Small builders make one JSON object per struct; PreviewJson and CountsJson start
 * from the object CommonJson gives them, append the fields of their own report and hand the result
 * to Dumped. The JSON type is nlohmann's ordered_json, so keys come out in the order the code adds
 * them. Handles, LastOn texts and reasons are held in code page 437 and pass through Utf8OfCp437
 * on their way out. The functions return strings and leave the writing to their callers.
 */
#include "app/preview_json.h"

#include <nlohmann/json.hpp>

#include "app/call_date.h"
#include "app/cp437_text.h"
#include "app/ignored_words.h"
#include "app/options.h"
#include "app/preview_counts.h"
#include "app/preview_testing.h"
#include "platform/host.h"
#include "support/text.h"

#ifndef SIFTER_VERSION
#error "SIFTER_VERSION must name the project's version"
#endif

namespace app {

namespace {

using json = nlohmann::ordered_json;

// The user's ratio as the list rounds it, as a number; null where the list
// shows none.
json RatioValue(const std::optional<std::string>& text) {
  // A null pointer becomes JSON null, which keeps a user without a ratio apart from one whose
  // ratio is 0.
  if (!text) return nullptr;
  // Parsed back from the list's text instead of divided again, so that the number carries the same
  // rounding as the screen: "0.36" gives 0.36, not 0.3636.
  return std::stod(*text);
}

json OptionsJson(const purge::PurgeOptions& options) {
  // nlohmann's library reads a braced list as an object when every element is a pair led by a
  // string. An element of another shape would turn the whole into an array.
  return {
      {"prompt", options.prompt},
      {"maxSec", options.maxSec},
      {"minSec", options.minSec},
      {"notCalledDays", options.notCalledDays},
      {"uploadKLimit", options.uploadKLimit},
      {"downloadKLimit", options.downloadKLimit},
      // The float's exact value, which the ratios are compared with.
      {"postCallRatio", static_cast<double>(options.postCallRatio)},
      {"upDownRatio", static_cast<double>(options.upDownRatio)},
      {"flagLetters", Utf8OfCp437(options.flagLetters)},
  };
}

// Adds to the rule's text the raw value behind it, for the two rules where a script would
// otherwise have to take it out of the text. The rule names compared here are the ones ReasonsOf
// writes, so a name changed there must change here too.
json ReasonJson(const Reason& reason, const ListedUser& user) {
  json item = {
      {"rule", reason.rule}, {"option", reason.option}, {"text", Utf8OfCp437(reason.text)}};
  if (reason.rule == "notCalled") {
    // The clock can be dereferenced because ReasonsOf gives a "notCalled" reason only when
    // why.clock is set.
    item["days"] = purge::DaysSinceCall(*user.why.clock, user.lastCallTime);
  }
  if (reason.rule == "flags") item["letters"] = Utf8OfCp437(user.why.flags);
  return item;
}

json UserJson(const ListedUser& user) {
  // Started as an array so that a user without reasons gets [] and not null.
  json selectedBy = json::array();
  for (const Reason& reason : ReasonsOf(user)) selectedBy.push_back(ReasonJson(reason, user));
  return {
      {"userNumber", user.userNumber},
      {"handle", Utf8OfCp437(support::TrimTrailing(user.handle))},
      {"securityLevel", user.securityLevel},
      {"lastCall", CallDateText(user.lastCallTime)},
      {"lastCallTime", user.lastCallTime},
      {"lastOn", Utf8OfCp437(user.lastOnText)},
      {"calls", user.callCount},
      {"posts", user.postCount},
      {"uploadK", user.uploadK},
      {"downloadK", user.downloadK},
      {"postCallRatio", RatioValue(PostCallText(user))},
      {"upDownRatio", RatioValue(UpDownText(user))},
      {"flags", FlagLetters(user.flags)},
      {"selectedBy", selectedBy},
  };
}

// Describes one stop foreseen for sifter. The exit code is the probe's error number, and an empty
// DOS path becomes null, so that a script need not treat "" as a path.
json ForeseenStopJson(const bbsfiles::ForeseenStop& stop) {
  return {
      {"when", WhenItStops(stop.role)},
      {"line", stop.Line()},
      {"exitCode", stop.probe.error},
      {"dosPath", stop.dosPath.empty() ? json(nullptr) : json(Utf8OfCp437(stop.dosPath))},
      {"hostPath", stop.probe.hostPath},
      {"reason", stop.probe.reason},
  };
}

// The names are part of the report's format, since scripts compare them. The switch has no default
// label, so that a compiler can warn about an enumerator left out; kProgramStop and a value
// outside the list both end at "programStop".
const char* CauseName(platform::EndCause cause) {
  switch (cause) {
    case platform::EndCause::kNoSystemPaths:
      return "noSystemPaths";
    case platform::EndCause::kBadOption:
      return "badOption";
    case platform::EndCause::kNoUserFile:
      return "noUserFile";
    case platform::EndCause::kRuntimeError:
      return "runtimeError";
    case platform::EndCause::kBreak:
      return "break";
    case platform::EndCause::kNeighbour:
      return "neighbour";
    case platform::EndCause::kNotKept:
      return "notKept";
    case platform::EndCause::kProgramStop:
      break;
  }
  return "programStop";
}

// The line a stop of the preview's own showed: every stop writes one line
// last, but SYSPATHS.CFG's, whose message is the first of its four.
std::string StopLine(const std::string& screen, platform::EndCause cause) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < screen.size()) {
    // Without a further line feed, find gives npos and min cuts it to the text's size; start then
    // moves one past the size and the loop ends.
    size_t end = std::min(screen.find('\n', start), screen.size());
    std::string line = screen.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are passed over, so that an empty row before or after the message is not taken
    // for it. From "A\r\n\r\nB\r\n" the lines kept are "A" and "B": the result is "B", or "A" for
    // kNoSystemPaths.
    if (!support::TrimTrailing(line).empty()) lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty()) return "";
  return cause == platform::EndCause::kNoSystemPaths ? lines.front() : lines.back();
}

// sifter's stop at its start beside a DOSBox that holds the BBS's files.
json NeighbourStopJson(const console::NeighbourStop& stop) {
  std::string line = console::NeighbourHolding(stop);
  return {
      {"cause", "neighbour"},      {"program", stop.program},
      {"pid", stop.pid},           {"dosPath", Utf8OfCp437(stop.file)},
      {"line", Utf8OfCp437(line)}, {"exitCode", console::kNeighbourExitCode},
  };
}

json OwnStopJson(const platform::RunEnded& ended, const std::string& screen) {
  return {
      {"cause", CauseName(ended.cause)},
      {"line", StopLine(screen, ended.cause)},
      {"exitCode", ended.exitCode},
  };
}

// The command the screen shows below the list, as one text.
json CommandJson(const PreviewReport& report) {
  const PreviewFindings& found = report.findings;
  // Null when no user is listed, and also when a stop is foreseen, the preview itself ended early
  // or a neighbour holds the files: a script that finds a text here has a list with none of these
  // against it.
  if (found.listed.empty() || !found.stops.empty() || found.ended || found.neighbour) {
    return nullptr;
  }
  CommandPlace place = PreviewCommandPlace(found.sysPathsFile);
  std::string text;
  for (const std::string& line :
       PurgeCommandLines(report.args, place, platform::HostCommandShell())) {
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

// What the report shares whatever it counts: the program, the command
// line and how sifter reads it, the files read.
json CommonJson(const PreviewReport& report, const std::string& kind) {
  json ignored = json::array();
  for (const IgnoredWord& word : IgnoredWords(report.args)) {
    ignored.push_back(
        {{"word", word.word}, {"meant", word.meant.empty() ? json(nullptr) : json(word.meant)}});
  }
  json files = json::array();
  for (const FileRead& file : report.files) {
    files.push_back({{"dosPath", Utf8OfCp437(file.dosPath)}, {"hostPath", file.hostPath}});
  }
  const PreviewFindings& found = report.findings;
  return {
      {"program", "sifter-preview"},
      {"version", SIFTER_VERSION},
      {"report", kind},
      {"arguments", CommandLineWords(report.args)},
      {"options", found.options ? OptionsJson(*found.options) : json(nullptr)},
      {"optionWords", OptionWords(report.args)},
      {"ignoredWords", ignored},
      {"files", files},
  };
}

json CountRowJson(const CountSection& section, const CountRow& row) {
  // Stays null unless a case below sets it. Whole numbers and ratios go out as JSON numbers, flags
  // as text.
  json value;
  switch (section.criterion) {
    case Criterion::kDays:
    case Criterion::kUploads:
    case Criterion::kDownloads:
      value = row.whole;
      break;
    case Criterion::kPostCallRatio:
    case Criterion::kUpDownRatio:
      // The float widened, not the row's text: a ratio given as 0.3 appears as about 0.3000000119,
      // the value a user's ratio is compared with.
      value = static_cast<double>(row.ratio);
      break;
    case Criterion::kFlags:
      value = Utf8OfCp437(row.value);
      break;
  }
  return {
      {"value", value},           {"word", Utf8OfCp437(section.option + row.value)},
      {"given", row.given},       {"alone", row.alone},
      {"combined", row.combined}, {"sysop", row.sysop},
  };
}

std::string Dumped(const json& document) {
  // A word of the command line may hold bytes that are no UTF-8: they
  // become U+FFFD rather than stopping the report.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string OwnStopLine(const PreviewReport& report) {
  if (!report.findings.ended) return "";
  return StopLine(report.screen, report.findings.ended->cause);
}

std::string PreviewJson(const PreviewReport& report) {
  const PreviewFindings& found = report.findings;
  json users = json::array();
  for (const ListedUser& user : found.listed) users.push_back(UserJson(user));
  // The stops are listed in this order: a neighbour that holds the files, the stops foreseen for
  // sifter, then the preview's own.
  json stops = json::array();
  if (found.neighbour) stops.push_back(NeighbourStopJson(*found.neighbour));
  for (const bbsfiles::ForeseenStop& stop : found.stops) stops.push_back(ForeseenStopJson(stop));
  if (found.ended) stops.push_back(OwnStopJson(*found.ended, report.screen));
  json document = CommonJson(report, "list");
  // Both counts are null unless the pass over the user file came to its end, so that an unfinished
  // pass cannot be read as a count of 0. The users array is filled from the findings either way.
  document["records"] = found.passDone ? json(found.records) : json(nullptr);
  document["selected"] = found.passDone ? json(found.listed.size()) : json(nullptr);
  document["users"] = users;
  document["warnings"] = found.warnings;
  document["stops"] = stops;
  document["exitCode"] = report.exitCode;
  document["command"] = CommandJson(report);
  document["hints"] = report.hints;
  return Dumped(document);
}

std::string CountsJson(const CountsReport& report) {
  const PreviewReport& preview = report.preview;
  const Counts& counts = report.counts;
  json document = CommonJson(preview, "counts");
  json criteria = json::array();
  // Without a finished count the criteria stay an empty array and the four numbers below become
  // null; the reason then has to come from the stops and the exit code.
  if (report.counted) {
    for (const CountSection& section : counts.sections) {
      json rows = json::array();
      for (const CountRow& row : section.rows) rows.push_back(CountRowJson(section, row));
      criteria.push_back({{"option", section.option}, {"title", section.title}, {"rows", rows}});
    }
  }
  document["records"] = report.counted ? json(counts.records) : json(nullptr);
  document["inRange"] = report.counted ? json(counts.inRange) : json(nullptr);
  document["userOneInRange"] = report.counted ? json(counts.userOneInRange) : json(nullptr);
  document["level255InRange"] = report.counted ? json(counts.level255InRange) : json(nullptr);
  document["criteria"] = criteria;
  json stops = json::array();
  if (preview.findings.ended) stops.push_back(OwnStopJson(*preview.findings.ended, preview.screen));
  document["warnings"] = preview.findings.warnings;
  document["stops"] = stops;
  document["exitCode"] = preview.exitCode;
  document["hints"] = preview.hints;
  return Dumped(document);
}

// A field without a comma, quote, CR or LF is returned as it is. Otherwise it is wrapped in quotes
// and the inner ones are doubled: say "hi" becomes "say ""hi""".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string PreviewCsv(const std::vector<ListedUser>& users) {
  // Quotes the fields one by one before joining them, so that a comma inside a handle does not
  // split its column.
  auto row = [](const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + CsvField(fields[i]);
    return text + "\r\n";
  };
  // These thirteen titles and the thirteen fields in the loop below are matched by position alone;
  // a column added or moved in one must be added or moved in the other.
  std::string csv = row({"User number", "Handle", "Security level", "Last call", "LastOn", "Calls",
                         "Posts", "Uploaded KB", "Downloaded KB", "Posts per call",
                         "Upload/download ratio", "Flags", "Selected by"});
  for (const ListedUser& user : users) {
    std::string selectedBy;
    for (const Reason& reason : ReasonsOf(user)) {
      // Joined with "; " because a comma would force quotes around the field. The joined text is
      // still code page 437 and is converted once, when the row is built.
      selectedBy += (selectedBy.empty() ? "" : "; ") + reason.text;
    }
    std::string lastCall = CallDateText(user.lastCallTime);
    // Overwrites the eleventh character, the one after a ten-character date. This relies on
    // CallDateText giving a longer text than that, with a separator at this place.
    lastCall[10] = ' ';  // the form spreadsheets read as a date and time
    csv += row({std::to_string(user.userNumber), Utf8OfCp437(support::TrimTrailing(user.handle)),
                std::to_string(user.securityLevel), lastCall, Utf8OfCp437(user.lastOnText),
                std::to_string(user.callCount), std::to_string(user.postCount),
                std::to_string(user.uploadK), std::to_string(user.downloadK),
                PostCallText(user).value_or(""), UpDownText(user).value_or(""),
                FlagLetters(user.flags), Utf8OfCp437(selectedBy)});
  }
  return csv;
}

}  // namespace app
