#include "bbsfiles/file_check.h"

#include <algorithm>
#include <vector>

#include "bbsfiles/find_file.h"
#include "bbsfiles/record_file.h"
#include "platform/hints.h"
#include "platform/host.h"

namespace bbsfiles {

namespace {

std::optional<ForeseenStop> Foresee(const std::string& path, platform::FileAccess access,
                                    FileRole role, FileStep step) {
  std::string name = CutFileName(path);
  platform::PathProbe probe = platform::CurrentEnv().Probe(name, access);
  // Error 0 means the operation would succeed, so there is nothing to foresee.
  if (probe.error == 0) return std::nullopt;
  return ForeseenStop{name, role, step, probe};
}

// What the DOS error numbers of the file layer mean.
std::string ErrorMeaning(int error) {
  switch (error) {
    case 2:
      return "file not found";
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case 5:
      return "access denied";
    case 100:
      return "a record could not be read whole";
    case 101:
      return "the disk is full";
    default:
      return "the host failed the operation";
  }
}

}  // namespace

std::optional<ForeseenStop> ForeseeOpen(const std::string& path, FileRole role) {
  return Foresee(path, platform::FileAccess::kOpenReadWrite, role, FileStep::kOpen);
}

std::optional<ForeseenStop> ForeseeCreate(const std::string& path, FileRole role) {
  return Foresee(path, platform::FileAccess::kCreate, role, FileStep::kCreate);
}

std::optional<ForeseenStop> ForeseeDelete(const std::string& path, FileRole role) {
  return Foresee(path, platform::FileAccess::kDelete, role, FileStep::kDelete);
}

std::string FailureText(const std::string& dosPath, const platform::PathProbe& probe, int error) {
  std::string text = dosPath;
  if (!probe.hostPath.empty()) text += ", on the host " + probe.hostPath;
  // The probe's own reason wins when it has one. Otherwise the error passed in is spelled out: 5
  // gives "access denied (error 5)".
  std::string reason = probe.error != 0 && !probe.reason.empty()
                           ? probe.reason
                           : ErrorMeaning(error) + " (error " + std::to_string(error) + ")";
  return text + ": " + reason;
}

void StopAsForeseen(const ForeseenStop& stop) {
  platform::AddHint(FailureText(stop.dosPath, stop.probe, stop.probe.error));
  RuntimeErrorStop(stop.probe.error, stop.role, stop.step);
}

void HintAboutFailure(const std::string& path, platform::FileAccess access, int error) {
  std::string name = CutFileName(path);
  platform::AddHint(FailureText(name, platform::CurrentEnv().Probe(name, access), error));
  if (error == platform::kPathNotFound) HintAboutDrive(name);
}

void HintAboutSearch(const std::string& name, const std::string& directoryList) {
  constexpr size_t kPlacesOneByOne = 2;
  platform::Env& env = platform::CurrentEnv();
  // Each place searched once (the bare name and "." are both the current
  // folder), with why the first candidate there was no hit.
  struct Place {
    std::string folder;
    std::string failure;
  };
  std::vector<Place> places;
  for (const std::string& candidate : SearchCandidates(name, directoryList)) {
    std::string cut = CutFileName(candidate);
    platform::PathProbe probe = env.Probe(cut, platform::FileAccess::kOpenReadWrite);
    // The folder is the host path without its last component, the name.
    const std::string& host = probe.hostPath;
    size_t slash = host.find_last_of("/\\");
    std::string folder = host.empty() || slash == std::string::npos ? cut
                         : slash == 0                               ? host.substr(0, 1)
                                                                    : host.substr(0, slash);
    bool seen = false;
    for (const Place& place : places) seen = seen || place.folder == folder;
    if (!seen)
      places.push_back({folder, FailureText(cut, probe, probe.error == 0 ? 2 : probe.error)});
  }
  if (places.size() <= kPlacesOneByOne) {
    for (const Place& place : places) platform::AddHint(place.failure);
  } else {
    std::string line = name + " is in none of the folders searched:";
    for (size_t i = 0; i < places.size(); ++i) line += (i == 0 ? " " : ", ") + places[i].folder;
    platform::AddHint(line);
  }
  // Started from the folder above the BBS's own: the BBS's folder is VBBS.
  bool isDirectory = false;
  if (name == "SYSPATHS.CFG" && env.QueryAttributes("VBBS\\" + name, &isDirectory) == 0 &&
      !isDirectory) {
    platform::AddHint(name + " is in the folder VBBS here: run from there (cd VBBS)");
  }
}

namespace {

bool IsHostSeparator(char c) { return c == '/' || c == '\\'; }

char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerLetter(a[i]) != LowerLetter(b[i])) return false;
  }
  return true;
}

// Windows' names have no letter case; a POSIX host's have.
bool SameHostFolder(const std::string& a, const std::string& b) {
  return platform::HostCommandShell() == platform::HostShell::kWindowsCmd ? SameName(a, b) : a == b;
}

// The names of a host path's components; a Windows drive ("C:") counts as
// one.
std::vector<std::string> HostParts(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (IsHostSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The host path without trailing separators, a root ("/", "C:\\") kept whole.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && IsHostSeparator(path.back())) path.pop_back();
  if (path.size() == 2 && path[1] == ':') path += '\\';
  return path;
}

// The folder k levels above a host folder; "" when it is not that deep (a
// Windows drive is never taken away).
std::string HostAncestor(std::string path, size_t k) {
  path = WithoutTrailingSeparators(path);
  for (size_t i = 0; i < k; ++i) {
    size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos || cut + 1 == path.size()) return "";
    path = path.substr(0, cut);
    if (path.empty()) path = "/";
    path = WithoutTrailingSeparators(path);
  }
  return path;
}

// A full DOS folder's drive letter and folders: "C:\\VBBS\\DATA" is C and
// VBBS, DATA.
bool SplitDosFolder(const std::string& dosFolder, char* letter, std::vector<std::string>* folders) {
  if (dosFolder.size() < 2 || dosFolder[1] != ':') return false;
  *letter = dosFolder[0];
  folders->clear();
  size_t start = 2;
  while (start < dosFolder.size()) {
    size_t end = dosFolder.find_first_of("\\/", start);
    if (end == std::string::npos) end = dosFolder.size();
    if (end > start) folders->push_back(dosFolder.substr(start, end - start));
    start = end + 1;
  }
  return !folders->empty();
}

// Whether the host folder holds the DOS folders below it, as the file
// services find them (any letter case).
bool HoldsFolders(const std::string& hostFolder, const std::vector<std::string>& folders) {
  std::string dos = platform::DosPathOfHostPath(hostFolder);
  if (dos.empty()) return false;
  for (const std::string& folder : folders) dos += (dos.back() == '\\' ? "" : "\\") + folder;
  bool isDirectory = false;
  return platform::CurrentEnv().QueryAttributes(dos, &isDirectory) == 0 && isDirectory;
}

// The host folder a drive letter stands for now; "" when it has none.
std::string DriveFolder(char letter) {
  std::string host;
  if (platform::CurrentEnv().HostPathOf(std::string(1, letter) + ":\\", &host) != 0) return "";
  return WithoutTrailingSeparators(host);
}

// The host folder that holds the SYSPATHS.CFG a run finds (through the
// current folder and PATH, as the run searches); "" when there is none.
std::string SystemPathsFolder() {
  std::string found = FindFile("SYSPATHS.CFG", ".;" + platform::HostSearchList());
  std::string host;
  // The name as found, not expanded: the letter case of PATH's element is
  // kept where the host keeps none of its own.
  if (found.empty() || platform::CurrentEnv().HostPathOf(found, &host) != 0) return "";
  return platform::HostFolderOf(host);
}

char UpperDrive(char letter) {
  return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
}

struct DriveGuess {
  std::string folder;  // "" when there is none
  std::string from;    // where it was worked out from
};

DriveGuess GuessDriveFolder(const std::string& dosFolder) {
  char letter = 0;
  std::vector<std::string> folders;
  if (!SplitDosFolder(dosFolder, &letter, &folders)) return {};
  std::string drive = DriveFolder(letter);
  struct Base {
    std::string folder;
    const char* name;
  };
  bool agrees = false;
  std::vector<DriveGuess> guesses;
  // The working folder first: the host's own spelling of it.
  for (const Base& base :
       {Base{platform::HostWorkingFolder(), "the current folder lies in it"},
        Base{SystemPathsFolder(), "SYSPATHS.CFG was read from a folder in it"}}) {
    if (base.folder.empty()) continue;
    std::vector<std::string> parts = HostParts(base.folder);
    for (size_t k = std::min(folders.size(), parts.size()); k >= 1; --k) {
      bool ends = true;
      for (size_t i = 0; i < k && ends; ++i)
        ends = SameName(parts[parts.size() - k + i], folders[i]);
      if (!ends) continue;
      std::string above = HostAncestor(base.folder, k);
      if (above.empty()) continue;
      if (!drive.empty() && SameHostFolder(above, drive)) agrees = true;
      guesses.push_back({above, base.name});
    }
  }
  // Where the BBS lies says the drive is right as it is.
  if (agrees) return {};
  if (!drive.empty()) {
    guesses.push_back(
        {HostAncestor(drive, 1),
         "it holds SIFTER_DRIVE_" + std::string(1, UpperDrive(letter)) + "'s folder"});
  }
  for (const DriveGuess& guess : guesses) {
    if (guess.folder.empty() || (!drive.empty() && SameHostFolder(guess.folder, drive))) continue;
    if (HoldsFolders(guess.folder, folders)) return guess;
  }
  return {};
}

// The DOS folders below the drive, as the hints name them: "VBBS\\DATA".
std::string FoldersText(const std::string& dosFolder) {
  char letter = 0;
  std::vector<std::string> folders;
  SplitDosFolder(dosFolder, &letter, &folders);
  std::string text;
  for (const std::string& folder : folders) text += (text.empty() ? "" : "\\") + folder;
  return text;
}

}  // namespace

std::string ProbableDriveFolder(const std::string& dosFolder) {
  return GuessDriveFolder(dosFolder).folder;
}

std::string DriveSettingCommand(char letter, const std::string& hostFolder) {
  std::string name = std::string("SIFTER_DRIVE_") + UpperDrive(letter);
  bool cmd = platform::HostCommandShell() == platform::HostShell::kWindowsCmd;
  bool plain = !hostFolder.empty();
  for (char c : hostFolder) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::string("/._,:+-").find(c) != std::string::npos || (cmd && c == '\\');
    plain = plain && safe;
  }
  if (cmd)
    return plain ? "set " + name + "=" + hostFolder : "set \"" + name + "=" + hostFolder + "\"";
  if (plain) return "export " + name + "=" + hostFolder;
  std::string quoted = "'";
  for (char c : hostFolder) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "export " + name + "=" + quoted + "'";
}

void HintAboutDrive(const std::string& path) {
  // The folder the name lies in, in full.
  std::string expanded = ExpandPath(CutFileName(path));
  size_t cut = expanded.rfind('\\');
  if (cut == std::string::npos || cut < 3) return;
  std::string folder = expanded.substr(0, cut);
  DriveGuess guess = GuessDriveFolder(folder);
  if (guess.folder.empty()) return;
  char letter = UpperDrive(folder[0]);
  platform::AddHint(std::string("drive ") + letter + ": is probably the folder " + guess.folder +
                    ", which holds " + FoldersText(folder) + " (" + guess.from +
                    "): " + DriveSettingCommand(letter, guess.folder));
}

void HintAboutDriveChoice(const std::string& dosFolder) {
  DriveGuess guess = GuessDriveFolder(dosFolder);
  if (guess.folder.empty()) return;
  char letter = UpperDrive(dosFolder[0]);
  std::string name = std::string("SIFTER_DRIVE_") + letter;
  bool mapped = false;
  for (const platform::HostDriveSetting& setting : platform::HostDriveSettings()) {
    mapped = mapped || setting.name == name;
  }
  std::string drive = std::string("drive ") + letter + ":";
  std::string is = mapped
                       ? drive + " is the folder " + DriveFolder(letter) + " (" + name + ")"
                       : drive + " is this machine's own " + drive + " (" + name + " is not set)";
  platform::AddHint(is + ", but " + guess.folder + " holds " + FoldersText(dosFolder) + " too (" +
                    guess.from + "): if that is the BBS's " + drive + ", " +
                    DriveSettingCommand(letter, guess.folder));
}

}  // namespace bbsfiles
