// An upgrade or repair replaces the program's file while the program runs
// in users' sessions. Windows Installer has the Restart Manager close it
// (WM_QUERYENDSESSION and WM_ENDSESSION with ENDSESSION_CLOSEAPP, which the
// tray window answers by closing) and, once the files are in place, start
// again every program that registered for it, in the session where it ran.
#pragma once

namespace orvi {

// Registers for that restart only: not after a crash, a hang or a reboot
// (the Run entry starts the program at the next logon).
void RegisterForRestartAfterUpdate();

}  // namespace orvi
