// Test entry to the search list on POSIX: how HostSearchList()
// (platform/host.h) turns PATH into a DOS directory list.
#pragma once

#include <string>

namespace platform {

// PATH's value split at ":", each element in DOS form joined with ";": an
// absolute directory goes on drive Z: ("/usr/local/bin" is
// "Z:\usr\local\bin"), a relative one stays relative with "\" separators,
// an empty element is ".". An element holding ";" can't be written in a DOS
// list without searching places PATH never named, so it is left out.
// nullptr or "" gives "" (no element). The caller adds ".;" in front; the
// list is not cut, however long PATH is.
std::string SearchListFromHostPath(const char* pathValue);

}  // namespace platform
