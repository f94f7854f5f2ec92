// Internal to the stand-in: what the C runtime's file calls need of the
// file table, so that they honour the share modes of open handles too.
#pragma once

#include <filesystem>

#include "standin/base.h"

namespace standin::files_internal {
// Whether opening `path` with `access` and `share` agrees with every handle
// open on it.
bool SharingAllows(const std::filesystem::path& path, DWORD access, DWORD share);
}  // namespace standin::files_internal
