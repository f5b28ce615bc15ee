/*
 * Works on text and the drive table alone. The parse settles the drive first, then the starting
 * point (the root, or the current directory for a relative path on the current drive), then
 * applies the path's parts one by one to the component list. A drive with an empty root counts as
 * unmapped in both functions.
 */
#include "platform/dos_path.h"

#include <string_view>

#include "platform/dos_errors.h"

namespace platform {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperDrive(char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); }
}  // namespace

bool DriveCurrentDirectory(const DriveTable& drives, char drive, std::string* directory) {
  drive = UpperDrive(drive);
  if (drive < 'A' || drive > 'Z' || drives.roots[drive - 'A'].empty()) return false;
  directory->clear();
  // Only the current drive's directory is kept; another mapped drive counts as being at its root.
  if (drive != drives.currentDrive) return true;
  if (!drives.currentDirectoryKnown) return false;
  for (const std::string& part : drives.currentDirectory) {
    if (!directory->empty()) *directory += '\\';
    *directory += part;
  }
  return true;
}

int ParseDosPath(const DriveTable& drives, const std::string& dosPath, DosLocation* location) {
  std::string_view path(dosPath);
  path = path.substr(0, path.find('\0'));
  std::string_view rest = path;
  location->drive = drives.currentDrive;
  if (path.size() >= 2 && path[1] == ':') {
    char letter = UpperDrive(path[0]);
    if (letter < 'A' || letter > 'Z') return kPathNotFound;
    location->drive = letter;
    rest = path.substr(2);
  }
  if (drives.roots[location->drive - 'A'].empty()) return kPathNotFound;
  location->components.clear();
  if (rest.empty() || !IsSeparator(rest[0])) {
    if (location->drive == drives.currentDrive) {
      if (!drives.currentDirectoryKnown) return kPathNotFound;
      location->components = drives.currentDirectory;
    }
  }
  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view part = rest.substr(0, end);
    if (part == "..") {
      // At the root there is nothing to remove, so "\A\..\..\B" gives just "B".
      if (!location->components.empty()) location->components.pop_back();
    } else if (!part.empty() && part != ".") {
      location->components.emplace_back(part);
    }
    // Drops the separator along with the part; a doubled separator then leaves an empty part,
    // which is skipped above.
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
  }
  return 0;
}

}  // namespace platform
