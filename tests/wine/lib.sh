# Shared by the Wine checks: a prefix of the build's own, headless, and small
# assertion helpers. Source it from a test_*.sh script.
set -u

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$ROOT/build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY

failures=0
checks=0

# Creates the prefix once; later runs reuse it. Fails when Wine cannot.
wine_prefix_ready() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  [ -f "$WINEPREFIX/system.reg" ]
}

# Ends the script when the program under test is not built or Wine cannot
# make its prefix; those are failures of the set-up, not of the program.
require_exe_and_prefix() {  # require_exe_and_prefix EXE
  [ -f "$1" ] || { echo "FAIL - $1 is missing (build the win32 or win64 preset)"; exit 1; }
  wine_prefix_ready || { echo "FAIL - Wine could not create its prefix"; exit 1; }
}

# False where Wine's 32-bit loader cannot run (a kernel without 32-bit ELF
# support): no 32-bit Windows program starts there.
wine_runs_32bit() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

# The programs under test: the 32-bit build where this machine can run it.
# Where the kernel cannot execute 32-bit programs, the same sources built
# for 64-bit Windows run under Wine's 64-bit loader instead, so the Windows
# code paths are still exercised; the 32-bit build is then only inspected.
if wine_runs_32bit; then
  WIN_BUILD=${WIN_BUILD:-$ROOT/build/win32}
  WINE_LOADER_PATH=/usr/lib/wine/wine
  REG_VIEW=/reg:32  # what a 32-bit program sees under HKLM\Software
else
  WIN_BUILD=${WIN_BUILD:-$ROOT/build/win64}
  WINE_LOADER_PATH=/usr/lib/wine/wine64
  REG_VIEW=/reg:64
  export WINELOADER=$WINE_LOADER_PATH
  echo "note: this kernel cannot execute 32-bit programs; running the 64-bit build under Wine"
fi
WIN32_BUILD=${WIN32_BUILD:-$ROOT/build/win32}
wine() { "$WINE_LOADER_PATH" "$@"; }
wineboot() { "$WINE_LOADER_PATH" wineboot "$@"; }

wine_stop_all() { wineserver -k >/dev/null 2>&1 || true; }

# The Windows programs of this prefix whose command line matches the
# extended regular expression $1, one "PID COMMAND LINE" a line. Other
# prefixes on the machine (other checks, other worktrees) run the same
# programs: a Wine process carries its prefix in its environment, and runs
# Wine's loader (which leaves out the shells that merely name the program).
prefix_processes() {
  local pid
  for pid in $(pgrep -f -- "$1"); do
    [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == */wine* ]] || continue
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    echo "$pid $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | sed 's/ *$//')"
  done
}
prefix_process_count() { prefix_processes "$1" | grep -c .; }

# The wineserver of this prefix (0 when none runs). It holds the Unix side
# of every socket, file and other waitable handle of the prefix's programs.
wineserver_pid() {
  local pid
  for pid in $(pgrep wineserver); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && { echo "$pid"; return; }
  done
  echo 0
}

check() {  # check "what" command...
  local what=$1; shift
  checks=$((checks + 1))
  if "$@"; then
    echo "ok   - $what"
  else
    echo "FAIL - $what"
    failures=$((failures + 1))
  fi
}

check_eq() {  # check_eq "what" expected actual
  checks=$((checks + 1))
  if [ "$2" == "$3" ]; then
    echo "ok   - $1"
  else
    echo "FAIL - $1"
    echo "  expected: $(printf '%q' "$2")"
    echo "  actual:   $(printf '%q' "$3")"
    failures=$((failures + 1))
  fi
}

# Waits until something listens on 127.0.0.1:$1 (at most $2 seconds).
wait_for_port() {
  local port=$1 limit=${2:-60} i
  for ((i = 0; i < limit * 5; i++)); do
    if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then return 0; fi
    sleep 0.2
  done
  return 1
}

# Ends a test script: one summary line the runner adds up.
finish() {
  echo "wine: $((checks - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# Starts CUPS (once) with a cups-pdf queue named $1 (default ORVI) whose
# PDFs land in /root/PDF (the cups-pdf default for root's jobs).
cups_ready() {
  local queue=${1:-ORVI}
  if ! pgrep -x cupsd >/dev/null; then
    /usr/sbin/cupsd
    for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.2; done
  fi
  if ! lpstat -p "$queue" >/dev/null 2>&1; then
    lpadmin -p "$queue" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  fi
}

# cups-pdf writes root's jobs here.
PDF_DIR=/root/PDF
PY=/usr/bin/python3  # Debian's, with numpy and Pillow
pdfs_now() { ls "$PDF_DIR"/*.pdf 2>/dev/null | sort; }
# The newest PDF that is not in the list $1 (from pdfs_now), once cups-pdf
# has finished it; waits up to $2 seconds (default 60). Empty when none.
new_pdf() {
  local before=$1 limit=${2:-60} pdf= i
  for ((i = 0; i < limit * 2; i++)); do
    pdf=$(comm -13 <(echo "$before") <(pdfs_now) | tail -1)
    [ -n "$pdf" ] && [ -s "$pdf" ] && break
    sleep 0.5
  done
  [ -n "$pdf" ] && sleep 1  # cups-pdf finishes the file after creating it
  echo "$pdf"
}
# Prints nothing and succeeds when no PDF other than those of the list $1
# appears within $2 seconds (default 5).
no_new_pdf() {
  sleep "${2:-5}"
  [ -z "$(comm -13 <(echo "$1") <(pdfs_now))" ]
}

# The registry and the detection service as Wine's own tools show them.
SERVICE="USB Printer Service ORVI"
reg_value() {  # reg_value KEY NAME [VIEW]: the data of one value, empty when absent (VIEW e.g. /reg:32)
  wine reg query "$1" /v "$2" ${3:+$3} 2>/dev/null | tr -d '\r' |
    sed -n "s/^[[:space:]]*$2[[:space:]]\{1,\}REG_[A-Z_]*[[:space:]]*//p"
}
service_state() {
  wine sc query "$SERVICE" 2>/dev/null | tr -d '\r' |
    sed -n 's/.*STATE[[:space:]]*:[[:space:]]*[0-9]*[[:space:]]*//p' | awk '{print $1}'
}
wait_for_state() {  # wait_for_state STATE SECONDS
  local i
  for ((i = 0; i < $2 * 2; i++)); do
    [ "$(service_state)" == "$1" ] && return 0
    sleep 0.5
  done
  return 1
}

# attach_printer INSTANCE FILE: interface 2 of a label printer, as SetupAPI
# lists it (Wine has no USB devices); CreateFile on its device path opens
# FILE, which the prefix's dosdevices entry points to.
attach_printer() {
  local instance=$1 file=$2 class='{28d78fad-5a12-11d1-ae5b-0000f803a8c2}' hardware='VID_8888&PID_0026&MI_02'
  local link="usb#vid_8888&pid_0026&mi_02#$instance#$class"
  local iface="HKLM\\System\\CurrentControlSet\\Control\\DeviceClasses\\$class\\##?#USB#$hardware#$instance#$class"
  local device="HKLM\\System\\CurrentControlSet\\Enum\\USB\\$hardware\\$instance"
  wine reg add "$iface" /v DeviceInstance /t REG_SZ /d "USB\\$hardware\\$instance" /f /reg:64 >/dev/null
  wine reg add "$iface\\#" /v SymbolicLink /t REG_SZ /d "\\\\?\\$link" /f /reg:64 >/dev/null
  wine reg add "$iface\\#\\Control" /v Linked /t REG_DWORD /d 1 /f /reg:64 >/dev/null
  wine reg add "$device" /v ClassGUID /t REG_SZ /d '{36fc9e60-c465-11cf-8056-444553540000}' /f /reg:64 >/dev/null
  wine reg add "$device\\Control" /f /reg:64 >/dev/null
  ln -sfn "$(realpath "$file")" "$WINEPREFIX/dosdevices/$link"
}

# The real program's port 6780 is also used by native tests that run the
# built program; they take the same lock.
exec 8>/tmp/orvi-6780.lock
flock 8
