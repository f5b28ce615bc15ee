// What the tests make and check on the host's own file system where the
// two hosts differ: links in the place of a folder, who may open what, and
// how a host path is written as a DOS path. Each host half
// (testsupport/posix/host_files.cc, testsupport/windows/host_files.cc)
// defines them.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// Makes link a link to the folder target, as the host shows links: a
// symbolic link on POSIX; on Windows a reparse point (a symbolic link; Wine
// makes it a link of the host's, which it shows as a reparse point). False
// when the host made none.
bool MakeFolderLink(const std::filesystem::path& link, const std::filesystem::path& target);

// Whether nobody but the user may open path: on POSIX no permission bit for
// group or others; on Windows an access list in which every entry that
// allows anything names the user or the system itself (Wine adds the
// system to every list it shows).
bool OnlyTheUserMayOpen(const std::filesystem::path& path);

// The host folder that DOS drive Z: is when no variable maps it: the host
// root "/" on POSIX, the drive Z:\ on Windows (under Wine the same root).
std::filesystem::path HostRootOfZ();

// A host path in the DOS form that reaches it without a drive variable:
// "Z:" and the path with "\" separators on POSIX ("/tmp/a" is "Z:\tmp\a"),
// the path itself on Windows.
std::string DosPathOf(const std::filesystem::path& host);

}  // namespace testsupport
