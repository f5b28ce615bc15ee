/*
 * Rebases the host paths in a copy of a decoded journal after the run's start folder has moved.
 * The journal's first start entry yields a list of old and new folder pairs: the start folder
 * itself, then the drive folders above it that can be matched. Each path is then looked up in that
 * list and rebuilt under the closest old folder that holds it. A data, mail, system or user file
 * path that fits no pair ends the work with an error.
 */
#include "undo/moved_run.h"

#include <utility>
#include <variant>
#include <vector>

#include "platform/host.h"

namespace undo {

namespace j = journal;

std::optional<std::string> RestBelow(const std::string& hostPath, const std::string& folder) {
  std::string at = platform::OneSeparatorPath(hostPath);
  std::string rest;
  // Climbs from the path towards the root, putting each name passed in front of rest, so
  // C:\VBBS\DATA\X against C:\VBBS collects X, then DATA\X. A parent that is empty or equal to the
  // path itself means the top was reached without meeting folder.
  while (!platform::SameHostPath(at, folder)) {
    std::string up = platform::HostFolderOf(at);
    if (up.empty() || up == at) return std::nullopt;
    std::string name = platform::HostNameOf(at);
    rest = rest.empty() ? name : platform::HostPathIn(name, rest);
    at = up;
  }
  return rest;
}

namespace {

// Where the old places are now, the deepest first.
using Moves = std::vector<std::pair<std::string, std::string>>;

Moves MovesOf(const j::StartEntry& start, const std::string& newFolder) {
  Moves moves = {{start.hostFolder, newFolder}};
  for (const auto& [letter, driveFolder] : start.drives) {
    std::optional<std::string> below = RestBelow(start.hostFolder, driveFolder);
    // An empty rest means the drive's folder is the start folder, which the first pair already
    // covers.
    if (!below || below->empty()) continue;
    // The new folder's ancestor as many steps up, when those steps have the
    // same names.
    std::string moved = platform::OneSeparatorPath(newFolder);
    std::string steps = *below;
    bool same = true;
    // Compares names from the last one up: with VBBS below /old/c, a new folder /new/c/VBBS
    // matches and gives /new/c, while /new/c/BBS2 gives the drive no pair.
    while (!steps.empty()) {
      std::string up = platform::HostFolderOf(steps);
      std::string name = up.empty() ? steps : platform::HostNameOf(steps);
      if (!platform::SameHostPath(platform::HostNameOf(moved), name)) same = false;
      std::string movedUp = platform::HostFolderOf(moved);
      if (movedUp.empty() || movedUp == moved) same = false;
      if (!same) break;
      moved = movedUp;
      steps = up;
    }
    if (same) moves.push_back({driveFolder, moved});
  }
  return moves;
}

std::optional<std::string> Moved(const Moves& moves, const std::string& hostPath) {
  std::optional<std::string> best;
  size_t bestDepth = 0;
  for (const auto& [from, to] : moves) {
    std::optional<std::string> rest = RestBelow(hostPath, from);
    if (!rest) continue;
    // The fewer steps below, the nearer the place that moved.
    size_t depth = rest->size();
    // Folders that hold the same path lie on one line of ancestors, so the shortest rest in
    // characters belongs to the deepest of them.
    if (!best || depth < bestDepth) {
      best = rest->empty() ? to : platform::HostPathIn(to, *rest);
      bestDepth = depth;
    }
  }
  return best;
}

}  // namespace

std::optional<j::DecodedJournal> MovedRun(const j::DecodedJournal& journal,
                                          const std::string& newFolder, std::string* error) {
  const j::StartEntry* start = nullptr;
  for (const j::FoundEntry& found : journal.entries) {
    if (start == nullptr) start = std::get_if<j::StartEntry>(&found.entry);
  }
  if (start == nullptr || start->hostFolder.empty()) {
    *error = "the journal does not say which folder the run started in";
    return std::nullopt;
  }
  const Moves moves = MovesOf(*start, newFolder);
  // Only the copy is rewritten; start still points into the caller's journal, so the error text
  // names the old start folder.
  j::DecodedJournal moved = journal;
  auto place = [&](std::string& hostPath, const std::string& what) {
    if (hostPath.empty()) return true;  // unknown to the run too
    std::optional<std::string> now = Moved(moves, hostPath);
    if (!now) {
      *error = what + " " + platform::OneSeparatorPath(hostPath) +
               " is neither in the folder the run started in (" +
               platform::OneSeparatorPath(start->hostFolder) +
               ") nor on a drive whose folder held that one, so it has no place in " +
               platform::OneSeparatorPath(newFolder);
      return false;
    }
    hostPath = *now;
    return true;
  };
  for (j::FoundEntry& found : moved.entries) {
    if (auto* e = std::get_if<j::StartEntry>(&found.entry)) {
      e->hostFolder = Moved(moves, e->hostFolder).value_or("");
      e->sysPathsHostPath = Moved(moves, e->sysPathsHostPath).value_or("");
      std::vector<std::pair<char, std::string>> drives;
      for (auto& [letter, folder] : e->drives) {
        if (auto now = Moved(moves, folder)) drives.push_back({letter, *now});
      }
      e->drives = drives;
    } else if (auto* folders = std::get_if<j::FoldersEntry>(&found.entry)) {
      if (!place(folders->data.hostFolder, "its data folder") ||
          !place(folders->mail.hostFolder, "its mail folder") ||
          !place(folders->system.hostFolder, "its system folder")) {
        return std::nullopt;
      }
    } else if (auto* file = std::get_if<j::UserFileEntry>(&found.entry)) {
      if (!place(file->hostPath, "its user file")) return std::nullopt;
    }
  }
  return moved;
}

}  // namespace undo
