/*
 * Gives the restore its access to the BBS's files and turns what goes wrong into outcome lines
 * with matching counts. A path is first built from a journaled host folder, and an empty string
 * means there is none to use. BbsFiles then opens that path once and hands out its handle for
 * reading, writing, sizing and cutting back. Errors of these calls pass through Check, which finds
 * the file's name by its handle, so a handle must come from Open.
 */
#include "undo/bbs_files.h"

#include <algorithm>

#include "platform/dos_errors.h"
#include "platform/host.h"

namespace undo {

std::string ErrorText(int error) {
  const char* what = "file error";
  switch (error) {
    case 2:
      what = "file not found";
      break;
    case 3:
      what = "path not found";
      break;
    case 4:
      what = "too many open files";
      break;
    case 5:
      what = "access denied";
      break;
    case 101:
      what = "disk full";
      break;
    case 162:
      what = "device failure";
      break;
  }
  return std::string(what) + " (" + std::to_string(error) + ")";
}

void ReportFailure(RestoreOutcome& out, const std::string& name, const std::string& dosPath,
                   const std::string& doing, int error) {
  out.lines.push_back("error: " + doing + " " + name + " (" + dosPath + "): " + ErrorText(error));
  ++out.failures;
}

void ReportConflict(RestoreOutcome& out, const std::string& text) {
  out.lines.push_back("conflict: " + text + ": kept");
  ++out.conflicts;
}

void ReportTakenNumber(RestoreOutcome& out, const std::string& text) {
  out.lines.push_back("conflict: " + text);
  ++out.conflicts;
}

void ReportSkip(RestoreOutcome& out, const std::string& text) {
  out.lines.push_back("skipped: " + text);
  ++out.skipped;
}

namespace {

std::string FileInHostFolder(const std::string& hostFolder, const std::string& name) {
  if (!platform::IsPlainHostPath(hostFolder)) return "";
  // The host folder is turned into a DOS path before the name is added, so an empty result is
  // caught before back() reads its last character. A folder ending in a backslash, such as a
  // drive's root, gets no second one.
  std::string dos = platform::DosPathOfHostPath(hostFolder);
  if (dos.empty()) return "";
  return dos.back() == '\\' ? dos + name : dos + "\\" + name;
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  // The sizes are compared first because std::equal reads as many characters of b as a has. Only A
  // to Z are folded ('A' is 65, plus 32 gives 'a', 97); other bytes must match exactly, whatever
  // the locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string FileInFolder(const journal::Folder* folder, const std::string& name) {
  if (folder == nullptr) return "";
  return FileInHostFolder(folder->hostFolder, name);
}

std::string UserFileInFolder(const JournaledRun& run) {
  const std::string kName = "USERFILE.DAT";
  if (!run.userFile || !platform::IsPlainHostPath(run.userFile->hostPath)) return "";
  const std::string& hostPath = run.userFile->hostPath;
  if (!SameIgnoringAsciiCase(platform::HostNameOf(hostPath), kName)) return "";
  std::string folder = platform::HostFolderOf(hostPath);
  // The data folder is tried first, then the start folder; an entry the journal lacks gives a null
  // pointer and is passed over.
  for (const std::string* place : {run.folders ? &run.folders->data.hostFolder : nullptr,
                                   run.start ? &run.start->hostFolder : nullptr}) {
    if (place != nullptr && !place->empty() && platform::SameHostPath(folder, *place)) {
      return FileInHostFolder(*place, kName);
    }
  }
  return "";
}

std::optional<platform::FileHandle> BbsFiles::Open(const std::string& name,
                                                   const std::string& dosPath) {
  if (auto it = open_.find(dosPath); it != open_.end()) return it->second;
  // A path that failed once stays failed as long as this object lives, so asking again adds
  // neither a line nor a count.
  if (failed_.count(dosPath) != 0) return std::nullopt;
  platform::FileHandle handle = -1;
  int error = platform::CurrentEnv().OpenExisting(dosPath, &handle);
  if (error != 0) {
    ReportFailure(out_, name, dosPath, "can't open", error);
    failed_.insert(dosPath);
    return std::nullopt;
  }
  open_[dosPath] = handle;
  names_[handle] = {name, dosPath};
  return handle;
}

bool BbsFiles::Size(platform::FileHandle handle, int32_t* size) {
  return Check(handle, "can't take the size of", platform::CurrentEnv().FileSize(handle, size));
}

bool BbsFiles::ReadAt(platform::FileHandle handle, int32_t position, uint8_t* bytes, size_t count,
                      size_t* got) {
  platform::Env& env = platform::CurrentEnv();
  *got = 0;
  if (!Check(handle, "can't seek in", env.Seek(handle, position))) return false;
  return Check(handle, "can't read", env.Read(handle, bytes, count, got));
}

bool BbsFiles::WriteAt(platform::FileHandle handle, int32_t position, const uint8_t* bytes,
                       size_t count) {
  platform::Env& env = platform::CurrentEnv();
  if (!Check(handle, "can't seek in", env.Seek(handle, position))) return false;
  size_t written = 0;
  int error = env.Write(handle, bytes, count, &written);
  // A short write can come back without an error: 100 of 128 bytes written with error 0 would
  // otherwise pass as success.
  if (error == 0 && written != count) error = platform::kDiskFull;
  return Check(handle, "can't write", error);
}

bool BbsFiles::Truncate(platform::FileHandle handle, int32_t size) {
  return Check(handle, "can't cut back", platform::CurrentEnv().Truncate(handle, size));
}

// Close failures are reported too, and the destructor calls this, so the outcome must outlive the
// object. Clearing open_ keeps a second call from closing a handle twice.
void BbsFiles::CloseAll() {
  for (const auto& [dosPath, handle] : open_) {
    Check(handle, "can't close", platform::CurrentEnv().Close(handle));
  }
  open_.clear();
}

bool BbsFiles::Check(platform::FileHandle handle, const std::string& doing, int error) {
  if (error == 0) return true;
  const auto& [name, dosPath] = names_[handle];
  ReportFailure(out_, name, dosPath, doing, error);
  return false;
}

}  // namespace undo
