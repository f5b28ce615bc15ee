#include "bbsfiles/file_check.h"

#include <vector>

#include "bbsfiles/find_file.h"
#include "bbsfiles/record_file.h"
#include "platform/hints.h"

namespace bbsfiles {

namespace {

std::optional<ForeseenStop> Foresee(const std::string& path, platform::FileAccess access,
                                    FileRole role, FileStep step) {
  std::string name = CutFileName(path);
  platform::PathProbe probe = platform::CurrentEnv().Probe(name, access);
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
    return;
  }
  std::string line = name + " is in none of the folders searched:";
  for (size_t i = 0; i < places.size(); ++i) line += (i == 0 ? " " : ", ") + places[i].folder;
  platform::AddHint(line);
}

}  // namespace bbsfiles
