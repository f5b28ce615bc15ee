// Name parts of the synthetic BBS's handles, real names and places.
#include "tools/mkbbs/synthetic_parts.h"

namespace mkbbs::synthetic {

namespace {

// Builds handles, real names and home towns by picking entries from fixed word lists. The
// functions keep no state: each advances the Random its caller passes in, so a result depends on
// everything drawn from that stream before. Pick uses a list's size as its modulus, so no list may
// be empty, and changing a list's length changes what existing seeds produce. Nothing here
// prevents repeats; UniqueHandle deals with those for handles.
const std::vector<std::string> kFirstNames = {
    "Mike",  "Dave",   "Steve", "John",   "Chris",  "Mark",  "Paul",  "Brian", "Kevin", "Scott",
    "Jeff",  "Gary",   "Tom",   "Rick",   "Larry",  "Dan",   "Tim",   "Greg",  "Jim",   "Bob",
    "Karen", "Lisa",   "Susan", "Linda",  "Donna",  "Nancy", "Julie", "Amy",   "Kim",   "Laura",
    "Ed",    "Frank",  "Ray",   "Carl",   "Wayne",  "Ron",   "Joe",   "Bill",  "Ken",   "Doug",
    "Tracy", "Dawn",   "Tina",  "Wendy",  "Heidi",  "Jason", "Eric",  "Todd",  "Sean",  "Matt",
    "Keith", "Curtis", "Glenn", "Arnold", "Dennis", "Roger", "Marty", "Stan",  "Phil",  "Neil"};

// With 60 first and 60 last names there are 3600 full names, so a large user file will repeat some
// of them.
const std::vector<std::string> kLastNames = {
    "Smith",  "Johnson",  "Miller",   "Davis",  "Wilson", "Moore",    "Taylor",   "Anderson",
    "Thomas", "Jackson",  "White",    "Harris", "Martin", "Thompson", "Garcia",   "Clark",
    "Lewis",  "Walker",   "Hall",     "Allen",  "Young",  "King",     "Wright",   "Hill",
    "Scott",  "Green",    "Adams",    "Baker",  "Nelson", "Carter",   "Mitchell", "Roberts",
    "Turner", "Phillips", "Campbell", "Parker", "Evans",  "Edwards",  "Collins",  "Stewart",
    "Morris", "Murphy",   "Cook",     "Rogers", "Morgan", "Cooper",   "Reed",     "Bailey",
    "Bell",   "Kelly",    "Howard",   "Ward",   "Cox",    "Brooks",   "Gray",     "Hughes",
    "Price",  "Myers",    "Foster",   "Sanders"};

// Combined with the 30 nouns below, these give 900 pairs, each of which can appear with or without
// a space.
const std::vector<std::string> kAliasWords = {
    "Dark",     "Silent",  "Iron",    "Night",  "Chrome",  "Neon",    "Shadow", "Cyber",
    "Electric", "Crimson", "Frozen",  "Lone",   "Mad",     "Phantom", "Rogue",  "Static",
    "Turbo",    "Acid",    "Binary",  "Cosmic", "Digital", "Hyper",   "Lunar",  "Quantum",
    "Sonic",    "Stealth", "Thunder", "Toxic",  "Vapor",   "Wild"};

const std::vector<std::string> kAliasNouns = {
    "Phoenix", "Wizard", "Raven",   "Knight", "Hacker", "Rider",   "Falcon", "Viper",
    "Ghost",   "Dragon", "Warlock", "Ranger", "Pirate", "Samurai", "Cowboy", "Reaper",
    "Modem",   "Byte",   "Pixel",   "Wolf",   "Tiger",  "Hawk",    "Cobra",  "Jester",
    "Nomad",   "Monk",   "Baron",   "Bandit", "Druid",  "Sphinx"};

const std::vector<std::string> kTitles = {"The", "Captain", "Doctor", "Lord", "Major", "Mister"};

// Town and region form one string, so a region is never paired with the wrong town.
const std::vector<std::string> kPlaces = {
    "Portland, OR", "Tulsa, OK",   "Dayton, OH",  "Fresno, CA",  "Akron, OH",
    "Boise, ID",    "Austin, TX",  "Tacoma, WA",  "Madison, WI", "Omaha, NE",
    "Mesa, AZ",     "Raleigh, NC", "Spokane, WA", "Toledo, OH",  "Reno, NV",
    "Wichita, KS",  "Lansing, MI", "Albany, NY",  "Peoria, IL",  "Provo, UT",
    "Hamilton, ON", "Halifax, NS", "Regina, SK",  "Erie, PA",    "Macon, GA"};

}  // namespace

// The case labels act as weights out of ten: four for a plain name, one for a title with a noun,
// one for a joined alias, and the remaining four (6 to 9) for a spaced alias. A draw of 5 may give
// "NeonWolf", a draw of 7 "Neon Wolf".
std::string MakeHandle(Random& random) {
  switch (random.Below(10)) {
    case 0:
    case 1:
    case 2:
    case 3:
      return random.Pick(kFirstNames) + " " + random.Pick(kLastNames);
    case 4:
      return random.Pick(kTitles) + " " + random.Pick(kAliasNouns);
    case 5:
      return random.Pick(kAliasWords) + random.Pick(kAliasNouns);
    default:
      return random.Pick(kAliasWords) + " " + random.Pick(kAliasNouns);
  }
}

// Drawn independently of the handle, so a user whose handle looks like a real name will usually
// have a different one here.
std::string MakeRealName(Random& random) {
  return random.Pick(kFirstNames) + " " + random.Pick(kLastNames);
}

std::string MakePlace(Random& random) { return random.Pick(kPlaces); }

}  // namespace mkbbs::synthetic
