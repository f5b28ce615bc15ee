// The host's PATH as a DOS directory list for the file search: the POSIX
// form of HostSearchList() (platform/host.h).
#pragma once

#include <string>

namespace platform {

// PATH's value split at ":", each element in DOS form joined with ";": an
// absolute directory goes on drive Z: ("/usr/local/bin" is
// "Z:\usr\local\bin"), a relative one stays relative with "\" separators,
// an empty element is ".". An element holding ";" can't be written in a DOS
// list without searching places PATH never named, so it is left out.
// nullptr or "" gives "" (no element). The caller adds ".;" in front and
// applies the text length rule.
std::string SearchListFromHostPath(const char* pathValue);

}  // namespace platform
