// Internal to the stand-in: what the C runtime's file calls need of the
// file table, so that they honour the share modes of open handles too, and
// the path rule the file and profile calls share.
#pragma once

#include <filesystem>
#include <string>

#include "standin/base.h"

namespace standin::files_internal {
// Whether opening `path` with `access` and `share` agrees with every handle
// open on it.
bool SharingAllows(const std::filesystem::path& path, DWORD access, DWORD share);
// Characters Windows refuses in a file or directory name, after "X:", in an
// ANSI (code page 936) path: the second byte of a double-byte character is
// part of that character, never "|" or "\\" on its own.
bool HasInvalidNameCharacters(const std::string& ansiPath);
}  // namespace standin::files_internal
