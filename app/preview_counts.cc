#include "app/preview_counts.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <memory>
#include <string_view>

#include "app/counts_chart.h"
#include "app/files_read_env.h"
#include "app/ignored_words.h"
#include "app/options.h"
#include "app/preview.h"
#include "app/preview_warnings.h"
#include "app/run.h"
#include "bbsfiles/find_file.h"
#include "bbsfiles/record_block.h"
#include "bbsfiles/record_file.h"
#include "console/colour.h"
#include "console/report.h"
#include "console/stop_messages.h"
#include "platform/env.h"
#include "platform/hints.h"
#include "platform/host.h"
#include "platform/read_only_env.h"
#include "platform/screen.h"
#include "purge/purge_pass.h"
#include "support/clock_seconds.h"

namespace app {

namespace {

const std::vector<int32_t> kDayValues = {30, 90, 180, 365, 730, 1095, 1825};
const std::vector<int32_t> kUploadValues = {0, 10, 100, 1000, 10000};
const std::vector<int32_t> kDownloadValues = {1000, 10000, 100000, 1000000};
const std::vector<std::string> kPostCallValues = {"0", "0.01", "0.1", "0.5", "1"};
const std::vector<std::string> kUpDownValues = {"0", "0.01", "0.05", "0.1", "0.5"};
// How many round values stand around a value given: at most two on either
// side, four in all.
constexpr size_t kAround = 4;

// 0, then 1, 2 and 5 times the powers of ten, as far as 32 bits go.
std::vector<int64_t> RoundWholeNumbers() {
  std::vector<int64_t> numbers = {0};
  for (int64_t power = 1; power <= 1000000000; power *= 10) {
    for (int64_t step : {1, 2, 5}) {
      if (step * power <= INT32_MAX) numbers.push_back(step * power);
    }
  }
  return numbers;
}

// 0, then 1, 2 and 5 times the powers of ten from a thousandth to a
// thousand, as texts.
const std::vector<std::string> kRoundRatios = {
    "0", "0.001", "0.002", "0.005", "0.01", "0.02", "0.05", "0.1", "0.2", "0.5",
    "1", "2",     "5",     "10",    "20",   "50",   "100",  "200", "500", "1000"};

// The ratio option's value as sifter reads the text.
float RatioOf(const std::string& text) { return ParseOptions({"/PCR=" + text}).postCallRatio; }

// The shortest text that reads back as the float.
std::string FloatText(float value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Of round, the kAround values nearest given on either side (two below and
// two above, the other side making up for one that has fewer), and given
// itself, in order.
template <typename T>
std::vector<T> Around(const std::vector<T>& round, T given) {
  std::vector<T> below, above;
  for (T value : round) {
    if (value < given) below.push_back(value);
    if (value > given) above.push_back(value);
  }
  std::reverse(below.begin(), below.end());  // nearest first
  size_t fromBelow = std::min(below.size(), kAround / 2);
  size_t fromAbove = std::min(above.size(), kAround - fromBelow);
  fromBelow = std::min(below.size(), kAround - fromAbove);
  std::vector<T> chosen(below.begin(), below.begin() + static_cast<long>(fromBelow));
  chosen.insert(chosen.end(), above.begin(), above.begin() + static_cast<long>(fromAbove));
  chosen.push_back(given);
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

CountSection WholeSection(const std::string& option, const std::string& title, Criterion criterion,
                          const std::vector<int32_t>& values, std::optional<int32_t> given) {
  CountSection section{option, title, criterion, {}};
  std::vector<int64_t> all(values.begin(), values.end());
  if (given) {
    std::vector<int64_t> round = RoundWholeNumbers();
    all = criterion == Criterion::kDays ? all : Around<int64_t>(round, *given);
    if (std::find(all.begin(), all.end(), *given) == all.end()) all.push_back(*given);
    std::sort(all.begin(), all.end());
  }
  for (int64_t value : all) {
    CountRow row;
    row.value = std::to_string(value);
    row.whole = static_cast<int32_t>(value);
    row.given = given && value == *given;
    section.rows.push_back(row);
  }
  return section;
}

CountSection RatioSection(const std::string& option, const std::string& title, Criterion criterion,
                          const std::vector<std::string>& values, std::optional<float> given) {
  CountSection section{option, title, criterion, {}};
  std::vector<std::pair<float, std::string>> all;
  if (given) {
    std::vector<float> round;
    for (const std::string& text : kRoundRatios) round.push_back(RatioOf(text));
    for (float value : Around<float>(round, *given)) {
      std::string text = value == *given ? FloatText(*given) : "";
      for (const std::string& candidate : kRoundRatios) {
        if (text.empty() && RatioOf(candidate) == value) text = candidate;
      }
      all.push_back({value, text});
    }
  } else {
    for (const std::string& text : values) all.push_back({RatioOf(text), text});
  }
  for (const auto& [value, text] : all) {
    CountRow row;
    row.value = text;
    row.ratio = value;
    row.given = given && value == *given;
    section.rows.push_back(row);
  }
  return section;
}

// Whether a rule other than the criterion matched.
bool OthersMatch(unsigned matched, Criterion criterion) {
  return (matched & ~(1u << static_cast<unsigned>(criterion))) != 0;
}

// A flag character that a /FLAG= value can hold: no blank or control byte
// (the command line splits there), no lower-case letter (it is upper-cased).
bool CanBeAsked(uint8_t c) { return c > 32 && !(c >= 'a' && c <= 'z'); }

// The counts of the flag characters, one slot per byte, made into rows
// once the walk has seen every user.
struct FlagTally {
  std::array<int32_t, 256> holders{};   // users in the range holding it
  std::array<int32_t, 256> alone{};     // of them, not selected by the others' defaults
  std::array<int32_t, 256> combined{};  // of them, not selected by the other options given
  std::array<int32_t, 256> sysop{};     // of those, sysop users
  int32_t othersDefault = 0;            // users the others' defaults select
  int32_t othersGiven = 0;              // users the other options given select
  int32_t othersGivenSysop = 0;
};

class Counter {
 public:
  explicit Counter(const purge::PurgeOptions& options)
      : options_(options), sections_(CountSections(options)) {
    rangeOnly_.minSec = options.minSec;
    rangeOnly_.maxSec = options.maxSec;
  }

  // One record of the user file, its bytes as read: the fields are read in
  // place, as bbsfiles::UserRecord's would be.
  void Count(int32_t userNumber, const uint8_t* user) {
    namespace field = bbsfiles::user;
    ++counts_.records;
    const int16_t level = bbsfiles::GetS16(user + field::kSecurityLevel);
    if (!purge::InSecurityRange(level, options_)) return;
    ++counts_.inRange;
    const bool sysop = userNumber == 1 || level == 255;
    if (userNumber == 1) counts_.userOneInRange = true;
    if (level == 255) ++counts_.level255InRange;
    // Every days test of the record at one reading of the clock, as the
    // pass reads it once for each record in the range.
    const int32_t clock = support::ClockSeconds();
    const Record record = RecordOf(user);
    const unsigned givenBits = MatchedBits(record, options_, clock);
    const unsigned defaultBits = MatchedBits(record, rangeOnly_, clock);
    for (CountSection& section : sections_) {
      bool othersDefault = OthersMatch(defaultBits, section.criterion);
      bool othersGiven = OthersMatch(givenBits, section.criterion);
      for (CountRow& row : section.rows) {
        bool match = Matches(section.criterion, row, record, clock);
        row.alone += match || othersDefault;
        if (match || othersGiven) {
          ++row.combined;
          row.sysop += sysop;
        }
      }
      if (section.criterion == Criterion::kFlags) {
        TallyFlags(record.flags, othersDefault, othersGiven, sysop);
      }
    }
  }

  Counts Finish() {
    for (CountSection& section : sections_) {
      if (section.criterion == Criterion::kFlags) AddFlagRows(section);
    }
    counts_.sections = sections_;
    return counts_;
  }

 private:
  // What the tests of the rows read of a record, each ratio divided once
  // for all the limits it is compared with.
  struct Record {
    int32_t lastCallTime;
    int32_t uploadK;
    int32_t downloadK;
    std::optional<support::Extended> postCall;  // with at least one call
    std::optional<support::Extended> upDown;    // with at least one K down
    std::string_view flags;                     // the 26 bytes, in the block read
  };

  // The rules of options that the record matches, one bit per criterion:
  // the tests purge::MatchRules makes, with the ratios divided once.
  static unsigned MatchedBits(const Record& record, const purge::PurgeOptions& options,
                              int32_t clock) {
    bool flags = false;
    for (char letter : options.flagLetters) flags = flags || purge::FlagMatch(record.flags, letter);
    auto bit = [](bool match, Criterion criterion) {
      return match ? 1u << static_cast<unsigned>(criterion) : 0u;
    };
    return bit(purge::UploadsMatch(record.uploadK, options.uploadKLimit), Criterion::kUploads) |
           bit(purge::DownloadsMatch(record.downloadK, options.downloadKLimit),
               Criterion::kDownloads) |
           bit(purge::NotCalledMatch(clock, options.notCalledDays, record.lastCallTime),
               Criterion::kDays) |
           bit(record.postCall && purge::RatioAtMost(*record.postCall, options.postCallRatio),
               Criterion::kPostCallRatio) |
           bit(record.upDown && purge::RatioAtMost(*record.upDown, options.upDownRatio),
               Criterion::kUpDownRatio) |
           bit(flags, Criterion::kFlags);
  }

  static Record RecordOf(const uint8_t* user) {
    namespace field = bbsfiles::user;
    Record record{
        bbsfiles::GetS32(user + field::kLastCallTime),
        bbsfiles::GetS32(user + field::kUploadK),
        bbsfiles::GetS32(user + field::kDownloadK),
        std::nullopt,
        std::nullopt,
        std::string_view(reinterpret_cast<const char*>(user + field::kFlags), field::kFlagsLength)};
    int32_t calls = bbsfiles::GetS32(user + field::kCallCount);
    if (calls > 0) {
      record.postCall = purge::CountsRatio(bbsfiles::GetS32(user + field::kPostCount), calls);
    }
    if (record.downloadK > 0) record.upDown = purge::CountsRatio(record.uploadK, record.downloadK);
    return record;
  }

  static bool Matches(Criterion criterion, const CountRow& row, const Record& record,
                      int32_t clock) {
    switch (criterion) {
      case Criterion::kDays:
        return purge::NotCalledMatch(clock, row.whole, record.lastCallTime);
      case Criterion::kUploads:
        return purge::UploadsMatch(record.uploadK, row.whole);
      case Criterion::kDownloads:
        return purge::DownloadsMatch(record.downloadK, row.whole);
      case Criterion::kPostCallRatio:
        return record.postCall && purge::RatioAtMost(*record.postCall, row.ratio);
      case Criterion::kUpDownRatio:
        return record.upDown && purge::RatioAtMost(*record.upDown, row.ratio);
      case Criterion::kFlags:
        for (char letter : row.value) {
          if (purge::FlagMatch(record.flags, letter)) return true;
        }
        return false;
    }
    return false;
  }

  void TallyFlags(std::string_view flags, bool othersDefault, bool othersGiven, bool sysop) {
    flags_.othersDefault += othersDefault;
    flags_.othersGiven += othersGiven;
    flags_.othersGivenSysop += othersGiven && sysop;
    std::bitset<256> seen;
    for (char c : flags) {
      auto b = static_cast<uint8_t>(c);
      if (!CanBeAsked(b) || seen[b]) continue;
      seen.set(b);
      ++flags_.holders[b];
      flags_.alone[b] += !othersDefault;
      if (!othersGiven) {
        ++flags_.combined[b];
        flags_.sysop[b] += sysop;
      }
    }
  }

  void AddFlagRows(CountSection& section) const {
    for (int b = 0; b < 256; ++b) {
      if (flags_.holders[b] == 0) continue;
      CountRow row;
      row.value = std::string(1, static_cast<char>(b));
      row.alone = flags_.othersDefault + flags_.alone[b];
      row.combined = flags_.othersGiven + flags_.combined[b];
      row.sysop = flags_.othersGivenSysop + flags_.sysop[b];
      section.rows.push_back(row);
    }
  }

  purge::PurgeOptions options_;
  purge::PurgeOptions rangeOnly_;
  std::vector<CountSection> sections_;
  FlagTally flags_;
  Counts counts_;
};

}  // namespace

std::vector<CountSection> CountSections(const purge::PurgeOptions& options) {
  const purge::PurgeOptions defaults;
  auto givenInt = [](int32_t value, int32_t byDefault) {
    return value != byDefault ? std::optional<int32_t>(value) : std::nullopt;
  };
  auto givenRatio = [](float value, float byDefault) {
    return value != byDefault ? std::optional<float>(value) : std::nullopt;
  };
  std::vector<CountSection> sections;
  sections.push_back(WholeSection(
      "/NOTCALLED=", "Days since the last call", Criterion::kDays, kDayValues,
      options.notCalledDays >= 0 ? std::optional<int32_t>(options.notCalledDays) : std::nullopt));
  sections.push_back(WholeSection("/ULK=", "Kilobytes uploaded, at most", Criterion::kUploads,
                                  kUploadValues,
                                  givenInt(options.uploadKLimit, defaults.uploadKLimit)));
  sections.push_back(WholeSection("/DLK=", "Kilobytes downloaded, at least", Criterion::kDownloads,
                                  kDownloadValues,
                                  givenInt(options.downloadKLimit, defaults.downloadKLimit)));
  sections.push_back(RatioSection("/PCR=", "Posts per call, at most", Criterion::kPostCallRatio,
                                  kPostCallValues,
                                  givenRatio(options.postCallRatio, defaults.postCallRatio)));
  sections.push_back(RatioSection("/UDR=", "Upload/download ratio, at most",
                                  Criterion::kUpDownRatio, kUpDownValues,
                                  givenRatio(options.upDownRatio, defaults.upDownRatio)));
  CountSection flags{"/FLAG=", "Flags, any of", Criterion::kFlags, {}};
  if (!options.flagLetters.empty()) {
    CountRow given;
    given.value = options.flagLetters;
    given.given = true;
    flags.rows.push_back(given);
  }
  sections.push_back(flags);
  return sections;
}

Counts CountThresholds(const bbsfiles::SystemPaths& paths, const purge::PurgeOptions& options) {
  // The user file as the pass finds it: the current directory, then dataDir.
  std::string found = bbsfiles::FindFile("USERFILE.DAT", bbsfiles::DataDirText(paths));
  if (found.empty()) {
    bbsfiles::HintAboutSearch("USERFILE.DAT", bbsfiles::DataDirText(paths));
    console::StopWithoutUserFile();
  }
  bbsfiles::RecordFile userFile{bbsfiles::FileRole::kUserFile};
  userFile.Open(bbsfiles::ExpandPath(found), bbsfiles::user::kSize);
  int32_t userCount = userFile.RecordCount();
  Counter counter(options);
  auto block = std::make_unique_for_overwrite<uint8_t[]>(
      static_cast<size_t>(std::min(purge::kUserBlockRecords, userCount)) * bbsfiles::user::kSize);
  for (int32_t first = 0; first < userCount; first += purge::kUserBlockRecords) {
    int32_t count = std::min(purge::kUserBlockRecords, userCount - first);
    int32_t got = bbsfiles::ReadRecordBlock(userFile, first, count, block.get());
    for (int32_t i = 0; i < got; ++i) {
      const uint8_t* record = block.get() + static_cast<size_t>(i) * bbsfiles::user::kSize;
      counter.Count(first + i + 1, record);
    }
    if (got < count) {
      bbsfiles::RuntimeErrorStop(100, bbsfiles::FileRole::kUserFile, bbsfiles::FileStep::kRead);
    }
  }
  userFile.Close();
  return counter.Finish();
}

namespace {

// The counts run's steps, as sifter's run would go up to its pass: the
// preview's stops are sifter's.
void RunCountsSteps(CountsReport& report) {
  PreviewReport& preview = report.preview;
  const bbsfiles::SystemPaths paths = LoadSystemPaths();
  console::ShowTitleOnScreen();
  const purge::PurgeOptions options = ParseOptions(preview.args);
  preview.findings.options = options;
  report.counts = CountThresholds(paths, options);
  report.counted = true;
  ShowCounts(report.counts, options);
  console::WriteCodedLine("");
  preview.findings.warnings = CommandLineWarnings(preview.args, support::ClockSeconds());
  ShowWarnings(preview.findings.warnings);
  std::string ignored = IgnoredOptionExitText(preview.args);
  if (!ignored.empty()) ShowWrapped(ignored);
}

// Reads only, as the preview does.
int RunCounts(CountsReport& report) {
  platform::ReadOnlyEnv readOnly(platform::CurrentEnv());
  platform::ScopedEnv scoped(readOnly);
  try {
    ResetRunState();
    RunCountsSteps(report);
    return IgnoredOptionLikeWords(report.preview.args).empty() ? 0 : kIgnoredOptionExitCode;
  } catch (const platform::RunEnded& ended) {
    report.preview.findings.ended = ended;
    return ended.exitCode;
  }
}

}  // namespace

CountsReport RunCountsReport(const std::vector<std::string>& args) {
  CountsReport report;
  report.preview.args = args;
  FilesReadEnv files(platform::CurrentEnv());
  platform::ScopedEnv scoped(files);
  platform::ScreenStartInto(&report.preview.screen);
  report.preview.exitCode = RunCounts(report);
  platform::ScreenFinish();
  report.preview.files = files.files();
  report.preview.hints = platform::TakeHints();
  return report;
}

int RunCountsProgram(const PreviewRequest& request) {
  if (request.json || request.csv) {
    CountsReport report = RunCountsReport(request.args);
    if (request.json) {
      platform::WriteHostOutput(CountsJson(report));
      return report.preview.exitCode;
    }
    // The CSV holds the counts alone: a stop, and the hints, go to
    // standard error.
    platform::WriteHostOutput(CountsCsv(report.counts));
    for (const std::string& warning : report.preview.findings.warnings) {
      platform::WriteHostErrorOutput("sifter-preview: warning: " + warning + "\n");
    }
    if (report.preview.exitCode == kIgnoredOptionExitCode) {
      platform::WriteHostErrorOutput(IgnoredOptionExitText(request.args) + "\n");
    }
    if (report.preview.findings.ended) {
      platform::WriteHostErrorOutput("sifter-preview: " + OwnStopLine(report.preview) + "\n");
    }
    for (const std::string& hint : report.preview.hints) {
      platform::WriteHostErrorOutput(hint + "\n");
    }
    return report.preview.exitCode;
  }
  platform::ScreenStartAsLines();
  CountsReport report;
  report.preview.args = request.args;
  int code = RunCounts(report);
  platform::ScreenFinish();
  return code;
}

std::string CountsCsv(const Counts& counts) {
  std::string csv = "Option,Value,Given,Alone,Combined,Sysop\r\n";
  for (const CountSection& section : counts.sections) {
    for (const CountRow& row : section.rows) {
      csv += section.option + "," + CsvField(Utf8OfCp437(row.value)) + "," +
             (row.given ? "yes" : "no") + "," + std::to_string(row.alone) + "," +
             std::to_string(row.combined) + "," + std::to_string(row.sysop) + "\r\n";
    }
  }
  return csv;
}

}  // namespace app
