// What the package's custom actions share: reading a property and writing
// to the installation's log or user interface. The installer's API is not
// one the programs use, so these files include the SDK headers themselves.
#pragma once

#include <windows.h>
// The installer's headers need windows.h first.
#include <msi.h>
#include <msiquery.h>

#include <string>

namespace orvi {

// A property's value; in a deferred action, "CustomActionData" is its data.
std::wstring Property(MSIHANDLE install, const wchar_t* name);

// `kind` INSTALLMESSAGE_ERROR or _WARNING: a message box in an interactive
// install, a line in the log of a silent one; INSTALLMESSAGE_INFO: a line
// in the log only. The text goes in as a field, so brackets in it stay text.
void Report(MSIHANDLE install, INSTALLMESSAGE kind, const std::wstring& message);

}  // namespace orvi
