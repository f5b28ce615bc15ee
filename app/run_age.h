// How old a purge run is, for sifter-undo --forget-before: the start times
// that the journal writes ("YYYY-MM-DD HH:MM:SS", local time), which sort
// as text in the order of time, and the limit the sysop gives.
#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

namespace app {

// The limit --forget-before's value sets, as a start time: a date
// ("2026-11-24": that day's midnight, "2026-11-24 00:00:00") or a whole
// number of days ("30": the local time that many days before now, from
// today's date and the time now). nullopt for anything else, a date that
// is no calendar date included.
std::optional<std::string> ForgetLimit(const std::string& value, const platform::LocalDate& today,
                                       const platform::LocalTime& now);

// The start time that a run's name stands for when its journal holds no
// start: "20261224-090710" (or "20261224-090710-2", a later run of the same
// second) is "2026-12-24 09:07:10"; "" for a name of another form.
std::string StartTimeOfRunName(const std::string& id);

// "YYYY-MM-DD HH:MM:SS" of a date and a time.
std::string StartTimeText(const platform::LocalDate& date, const platform::LocalTime& time);

}  // namespace app
