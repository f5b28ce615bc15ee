// What the tests make and check on the host's own file system where the
// two hosts differ: links in the place of a folder, and who may open what.
#pragma once

#include <filesystem>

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

}  // namespace testsupport
