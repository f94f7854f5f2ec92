# Shared by the installer's checks (test_install_*.sh), sourced after
# lib.sh: the package under test, a fresh prefix per scenario, msiexec run
# from a .bat, and what the checks read back from Wine.

VERSION=$(sed -n 's/^project(ORVI VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
QUEUE=ORVI
PRINTER_KEY="HKLM\\System\\CurrentControlSet\\Control\\Print\\Printers\\$QUEUE"
INSTALL_KEY="HKLM\\SOFTWARE\\$SERVICE"
ORVI_KEY='HKLM\Software\ORVI'
RUN_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The deliverable from dist/ wherever the 32-bit programs run; elsewhere a
# package built the same way from the 64-bit programs, which writes the
# 64-bit view that those programs read.
if wine_runs_32bit; then
  PACKAGE=$ROOT/dist/ORVI-$VERSION.msi
  PACKAGE_ARCH=x86
  PACKAGE_BIN=$ROOT/build/win32/installer/bin
  PROGRAM_FILES="Program Files (x86)"
else
  PACKAGE=$ROOT/build/win64/installer/ORVI-$VERSION-x64.msi
  PACKAGE_ARCH=x64
  PACKAGE_BIN=$ROOT/build/win64/installer/bin
  PROGRAM_FILES="Program Files"
  echo "note: installing the x64 package built from the 64-bit programs, not dist/ORVI-$VERSION.msi"
fi

keeper=""
scenario_dir=""

# A new prefix for one scenario, with one Wine process that keeps its
# server (and so the installed service) alive until the scenario ends.
fresh_prefix() {  # fresh_prefix NAME
  end_scenario
  export WINEPREFIX=$ROOT/build/wine-install-$1
  wine_stop_all  # a server left from an earlier run of this scenario
  rm -rf "$WINEPREFIX"
  wine_prefix_ready || { echo "FAIL - Wine could not create its prefix"; exit 1; }
  PROGRAM_DIR=$WINEPREFIX/drive_c/$PROGRAM_FILES/ORVI
  DATA_DIR=$WINEPREFIX/drive_c/ProgramData/ORVI
  scenario_dir=$(mktemp -d)
  mkdir -p "$WINEPREFIX/drive_c/orvi-test"
  # The keeper reads a pipe this script holds open; it must not inherit the
  # script's output or its locks, or the runner would wait for it.
  mkfifo "$scenario_dir/keep"
  wine cmd <"$scenario_dir/keep" >/dev/null 2>&1 7>&- 8>&- 9>&- &
  keeper=$!
  exec 7>"$scenario_dir/keep"
}

# A prefix takes over a gigabyte: it is kept only when a check failed.
end_scenario() {
  [ -n "$scenario_dir" ] || return 0
  exec 7>&- 2>/dev/null  # end of input ends the keeper
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  keeper=""
  wine_stop_all
  rm -rf "$scenario_dir"
  scenario_dir=""
  if [ "$failures" -eq 0 ]; then
    rm -rf "$WINEPREFIX"
  else
    echo "note: $WINEPREFIX is kept for a look at what failed"
  fi
}

# An X display of the check's own (Xvfb), for the package's dialog:
# headless, Wine shows none. Started before the prefix, whose desktop
# then lives on it; a display number another program holds is skipped.
# The check stops it (its exit trap too).
display_pid=""
start_display() {
  local n
  for n in $(seq 90 130); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    display_pid=$!
    for _ in $(seq 50); do
      kill -0 "$display_pid" 2>/dev/null || break
      if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$display_pid" 2>/dev/null
  done
  display_pid=""
  return 1
}
stop_display() {
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null
  display_pid=""
  unset DISPLAY
}
# The id of the window titled TITLE once it shows (within SECONDS); empty if it does not.
wait_for_window() {  # wait_for_window TITLE SECONDS
  local i id
  for ((i = 0; i < $2 * 2; i++)); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.5
  done
  return 1
}

# A package of another version, built the same way from the same programs.
build_package() {  # build_package VERSION: prints the package's path
  local out=$WINEPREFIX/drive_c/orvi-test/ORVI-$1.msi
  bash "$ROOT/installer/build_msi.sh" --version "$1" --arch "$PACKAGE_ARCH" --bin "$PACKAGE_BIN" --out "$out" >&2
  echo "$out"
}

# The version with its last number raised by $2.
later_version() { awk -F. -v n="$2" -v OFS=. '{$NF += n; print}' <<<"$1"; }

# Runs "msiexec ARGUMENTS" exactly as written, as Windows would, from a
# .bat (Wine quotes a whole argument that holds a space), with a verbose
# log in $LOG. Returns msiexec's exit code, of which Wine keeps only the
# low 8 bits (1603 is 67).
LOG=
msiexec_as() {  # msiexec_as NAME ARGUMENTS
  local name=$1; shift
  LOG=$WINEPREFIX/drive_c/orvi-test/$name.log
  printf 'msiexec %s /l*v C:\\orvi-test\\%s.log\r\nexit %%ERRORLEVEL%%\r\n' "$*" "$name" \
    >"$WINEPREFIX/drive_c/orvi-test/$name.bat"
  wine cmd /c "C:\\orvi-test\\$name.bat" >/dev/null 2>&1
  local rc=$?
  # An interactive install may hand its last steps to a process of its own.
  for _ in $(seq 60); do [ "$(prefix_process_count 'msiexec\.exe')" -eq 0 ] && break; sleep 0.5; done
  return $rc
}

# Copies a package into the prefix: the command lines name it as C:\orvi-test\FILE.
stage_package() { cp "$1" "$WINEPREFIX/drive_c/orvi-test/"; echo "C:\\orvi-test\\$(basename "$1")"; }

log_has() { tr -d '\0' <"$LOG" | grep -q -- "$1"; }

value_absent() { ! wine reg query "$1" /v "$2" ${3:+$3} >/dev/null 2>&1; }

# The versions of the package registered as installed products.
installed_versions() {
  wine reg query "$UNINSTALL_KEY" /s 2>/dev/null | tr -d '\r' | awk '
    /^HKEY/ {name = ""; version = ""}
    /DisplayName/ {sub(/.*REG_SZ[[:space:]]*/, ""); name = $0}
    /DisplayVersion/ {sub(/.*REG_SZ[[:space:]]*/, ""); version = $0}
    name == "ORVI Label Printing" && version != "" {print version; name = ""}' | sort -u | tr '\n' ' '
}

# The tray program as Wine runs it: a process named by its Windows path.
tray_pattern='^[A-Z]:\\.*ORVIPrintService\.exe$'
tray_running() { [ "$(prefix_process_count "$tray_pattern")" -gt 0 ]; }
tray_gone() { ! tray_running; }
tray_path() { prefix_processes "$tray_pattern" | head -1 | cut -d' ' -f2-; }

# Under Wine the print service's exclusive bind fails while connections
# that an earlier server on the port closed itself linger in TIME_WAIT (up
# to a minute); Windows refuses the bind only while they are active. The
# checks' own requests let curl close first, so they leave none.
wait_port_free() {
  local i
  for ((i = 0; i < 90; i++)); do
    [ -z "$(ss -Htan state time-wait '( sport = :6780 )')" ] && return 0
    sleep 1
  done
  return 1
}

# A simulated logon: wineboot starts the HKLM Run entries, which a fresh
# Wine server does not; Windows starts them at every logon.
logon() { wine wineboot >/dev/null 2>&1; }

# The arrangement the detection service needs to have something to do:
# a CUPS queue standing for the driver's queue, already named as the
# service names a single queue (Wine drops renamed and non-CUPS queues on
# CUPS ports), with Position 1, and one attached label printer.
# Sets DRIVER to the driver Wine gives the CUPS queue.
arrange_printer() {  # arrange_printer CONFIG_BLOCK_FILE
  cups_ready "$QUEUE"
  # Any start of a program that uses the spooler lets Wine take in the
  # CUPS queue; the detection service started from a console just returns.
  wine "$PACKAGE_BIN/ORVIDetectService.exe" >/dev/null 2>&1
  DRIVER=$(reg_value "$PRINTER_KEY" "Printer Driver")
  wine reg add "$PRINTER_KEY\\PrinterDriverData" /v Position /t REG_DWORD /d 1 /f >/dev/null
  attach_label_printer "$1"
}

# attach_label_printer CONFIG_BLOCK_FILE: an attached USB label printer
# whose one read returns the block.
attach_label_printer() { attach_printer '1&orvi&0&0001' "$1"; }

# A configuration block of a 300-dpi-class printer (byte 11 = 2) with
# print type 1, thickness 2 and speed 3 in bytes 8 to 10.
write_config_block() {  # write_config_block FILE
  /usr/bin/python3 -c '
import sys
block = bytearray(range(64))
block[8:12] = bytes([1, 2, 3, 2])
open(sys.argv[1], "wb").write(bytes(block))' "$1"
}

# A small label picture as a page sends it to PrintImage: a black frame.
label_payload() {  # label_payload PNG_FILE: writes the picture, prints the request body
  "$PY" -c '
import sys
from PIL import Image, ImageDraw
img = Image.new("L", (96, 48), 255)
ImageDraw.Draw(img).rectangle([8, 8, 87, 39], fill=0)
img.save(sys.argv[1])' "$1"
  echo "data:image/png;base64,$(base64 -w0 "$1")"
}

# Prints a label on $QUEUE as a page of ORIGIN would (none: a local
# program); true when the answer is the service's success and cups-pdf
# writes a new PDF within a minute.
prints_label() {  # prints_label BODY [ORIGIN]
  local before answer
  before=$(pdfs_now)
  answer=$(curl -s ${2:+-H "Origin: $2"} -H "Content-Type: text/plain" --data-binary "$1" \
    "http://127.0.0.1:6780/ovapi/PrintImage?printName=$QUEUE")
  grep -q '"statusCode":	"10001"' <<<"$answer" && [ -n "$(new_pdf "$before" 60)" ]
}

# True once the tray program of this prefix serves on 6780 (within $1 s).
tray_serves() { wait_for_port 6780 "$1" && tray_running; }

trap end_scenario EXIT
