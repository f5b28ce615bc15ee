// Test entry to the search list on Windows: how HostSearchList()
// (platform/host.h) turns PATH into a DOS directory list.
#pragma once

#include <string>

namespace platform {

// PATH's value split at ";", each element as it stands, as Windows paths
// are DOS paths already (quotes around an element, which Windows allows,
// taken off). An empty element is "." (the current directory), as on
// POSIX. An element with a character that code page 437 lacks can't be
// written in DOS form and is left out. nullptr or "" gives "" (no element).
// The caller adds ".;" in front and applies the text length rule.
std::string SearchListFromHostPath(const wchar_t* pathValue);

}  // namespace platform
