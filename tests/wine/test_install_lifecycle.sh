#!/usr/bin/env bash
# The package's life on one machine, under Wine in a fresh prefix: refused
# installs that change nothing; a DRIVERNAME with a typo, which installs
# with a warning; the install with its files, values, service, recovery
# and versions; a logon that starts the tray program, which reads the
# settings the detection service wrote and prints; values an administrator
# then sets by hand (a moved data directory, an origin list); silent
# upgrades without and with a property and a repair, after each of which
# the same session prints again without a logon and the hand-set values
# stand; a refused downgrade; the uninstall, which keeps the queues'
# settings files and the logs.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/install_lib.sh"

[ -f "$PACKAGE" ] || { echo "FAIL - $PACKAGE is missing (bash scripts/package.sh)"; exit 1; }
work=$(mktemp -d)
trap 'end_scenario; rm -rf "$work"' EXIT
write_config_block "$work/block.bin"
label=$(label_payload "$work/label.png")

fresh_prefix lifecycle
arrange_printer "$work/block.bin"
check "Wine lists the CUPS queue with a driver" test -n "$DRIVER"
package=$(stage_package "$PACKAGE")
values() {
  echo "$(reg_value "$INSTALL_KEY" PrinterName "$REG_VIEW")|$(reg_value "$INSTALL_KEY" DriverName "$REG_VIEW")|$(reg_value "$INSTALL_KEY" PrinterPort "$REG_VIEW")"
}
set_by_hand() {  # the data directory and the origin list an administrator set
  echo "$(reg_value "$ORVI_KEY" 'Data Directory' "$REG_VIEW")|$(reg_value "$ORVI_KEY" 'Allowed Origins' "$REG_VIEW")"
}
# After an upgrade or repair the tray program runs again in the session,
# without a logon, and serves what the administrator set.
prints_again_without_logon() {  # prints_again_without_logon WHAT
  check "$1: the log says the tray program is started in its session again" \
    log_has "The tray program is started in session [0-9]*\."
  check "$1: the tray program runs again, without a logon" tray_serves 30
  check "$1: the same session prints again" prints_label "$label" http://localhost:8080
  check "$1: the origin list set by hand is in force" \
    grep -q '"resultInfo":	"origin not allowed"' <<<"$(curl -s -H 'Origin: https://evil.example' -d '' "http://127.0.0.1:6780/ovapi/GetPrinters")"
}

# --- Values the detection service could not work with: refused, nothing changed.
msiexec_as refused-driver "/i $package /qn"
check_eq "without DRIVERNAME the install is refused (1603)" 67 $?
check "the log says DRIVERNAME is required" log_has "DRIVERNAME is required"
msiexec_as refused-name "/i $package /qn DRIVERNAME=\"$DRIVER\" PRINTERNAME=$(printf 'N%.0s' $(seq 221))"
check_eq "a printer name of 221 bytes is refused (1603)" 67 $?
check "the log says how long it may be" log_has "PRINTERNAME is 221 bytes long in this PC's code page; .* at most 220"
check_eq "a refused install leaves no product, program or value" "||||" \
  "$(installed_versions)|$(ls "$PROGRAM_DIR" 2>/dev/null)|$(values | tr -d '|')|$(reg_value "$RUN_KEY" ORVIPrintService "$REG_VIEW")|"

# --- A driver name with a typo: the driver may come later, so it installs, and says so.
msiexec_as typo "/i $package /qn DRIVERNAME=\"$DRIVER Lable\" PRINTERPORT=\"CUPS:$QUEUE\""
check_eq "a DRIVERNAME that names no installed driver installs" 0 $?
check "the log warns that it names no installed driver" \
  log_has "Warning: DRIVERNAME \"$DRIVER Lable\" names no printer driver installed on this PC"
msiexec_as typo-removed "/x $package /qn"
check_eq "and it uninstalls" 0 $?

# --- Install.
msiexec_as install "/i $package /qn DRIVERNAME=\"$DRIVER\" PRINTERNAME=\"$QUEUE\" PRINTERPORT=\"CUPS:$QUEUE\""
check_eq "the install succeeds" 0 $?
check "no driver warning when the driver is installed" bash -c '! tr -d "\0" <"$1" | grep -q "names no printer driver"' _ "$LOG"
check "both programs are in $PROGRAM_FILES\\ORVI" test -f "$PROGRAM_DIR/ORVIPrintService.exe" -a -f "$PROGRAM_DIR/ORVIDetectService.exe"
for exe in ORVIPrintService.exe ORVIDetectService.exe; do
  check "the installed $exe reports version $VERSION" grep -qx "FileVersion=$VERSION" \
    <<<"$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/version_info.py" "$PROGRAM_DIR/$exe" 2052)"
done
check_eq "the installation values, in the programs' registry view" "$QUEUE|$DRIVER|CUPS:$QUEUE" "$(values)"
check_eq "Data Directory, no trailing backslash" 'C:\ProgramData\ORVI' "$(reg_value "$ORVI_KEY" 'Data Directory' "$REG_VIEW")"
check "the data directory exists" test -d "$DATA_DIR"
check "and its Logs folder" test -d "$DATA_DIR/Logs"
check_eq "the Run value starts the installed tray program" "\"C:\\$PROGRAM_FILES\\ORVI\\ORVIPrintService.exe\"" \
  "$(reg_value "$RUN_KEY" ORVIPrintService "$REG_VIEW")"
check_eq "no allow-list without ALLOWEDORIGINS" "" "$(reg_value "$ORVI_KEY" 'Allowed Origins' "$REG_VIEW")"
services="HKLM\\System\\CurrentControlSet\\Services\\$SERVICE"
check_eq "the service: automatic start, LocalSystem, own process" "0x2|LocalSystem|0x10" \
  "$(reg_value "$services" Start)|$(reg_value "$services" ObjectName)|$(reg_value "$services" Type)"
# Wine accepts the failure actions but keeps none (Windows keeps them in the
# service's key, which goes with the service): the package's own record.
check "the package set the service's recovery" \
  log_has "USB Printer Service ORVI restarts 5 s after its first and second failure; the count starts again after a day"
check "the service is RUNNING" wait_for_state RUNNING 30
check_eq "one product registered" "$VERSION " "$(installed_versions)"
check_eq "the service wrote the queue's settings from the attached printer" \
  "$(printf '[Print Settings]\nResolution=306\nPrinttype=1\nThickness=2\nSpeed=3')" "$(tr -d '\r' <"$DATA_DIR/$QUEUE.ini" 2>/dev/null)"
check_eq "and the first 63 bytes of its configuration block" "$(head -c 63 "$work/block.bin" | od -An -tx1)" \
  "$(od -An -tx1 "$DATA_DIR/$QUEUE.bin" 2>/dev/null)"
check "the service logs its run in the Logs folder" \
  grep -q "Run: 1 printers attached, 1 valid" "$DATA_DIR/Logs/ORVIDetectService.log"

# --- A logon starts the tray program, which reads those settings and prints.
wait_port_free || echo "note: port 6780 still has connections in TIME_WAIT"
logon
for _ in $(seq 60); do tray_running && break; sleep 0.5; done
check_eq "a logon starts the tray program from the installed location" "C:\\$PROGRAM_FILES\\ORVI\\ORVIPrintService.exe" "$(tray_path)"
check "it serves 127.0.0.1:6780" wait_for_port 6780 60
answer=$(curl -s -d '' "http://127.0.0.1:6780/ovapi/GetPrinterResolution?printName=$QUEUE")
check "GetPrinterResolution answers with the recorded 306 dpi" \
  grep -qzP '(?s)"xDPI":\t306,\n\t\t"yDPI":\t306,.*"printQuality":\t306' <<<"$answer"
check "the logged-on session prints" prints_label "$label"
user_log() { find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/ORVI/Logs/ORVIPrintService.log' | head -1; }
for _ in $(seq 20); do grep -q GetPrinterResolution "$(user_log)" 2>/dev/null && break; sleep 0.5; done
check "the tray program logs the request in the user's own folder" \
  grep -q "POST /ovapi/GetPrinterResolution origin=none queue=\"$QUEUE\" copies=none body=0 answer=HTTP 200" "$(user_log)"

# --- What an administrator sets by hand after the install: the data
# directory moved to another folder, and the web pages that may print.
mkdir -p "$WINEPREFIX/drive_c/ORVI-Data"
wine reg add "$ORVI_KEY" /v 'Data Directory' /t REG_SZ /d 'C:\ORVI-Data' /f "$REG_VIEW" >/dev/null
wine reg add "$ORVI_KEY" /v 'Allowed Origins' /t REG_SZ /d 'http://localhost:8080' /f "$REG_VIEW" >/dev/null
# The queue's settings file moved along, with a section the service never writes.
printf '[Kept]\r\nMark=1\r\n' >"$WINEPREFIX/drive_c/ORVI-Data/$QUEUE.ini"
# The tray program reads the origin list when it starts.
wine taskkill /F /IM ORVIPrintService.exe >/dev/null 2>&1
for _ in $(seq 20); do tray_gone && break; sleep 0.5; done
wait_port_free || echo "note: port 6780 still has connections in TIME_WAIT"
logon
check "the tray program serves the hand-set origin list" tray_serves 60

# --- Silent upgrade without properties, the tray program running.
newer=$(later_version "$VERSION" 1)
build_package "$newer" >/dev/null
msiexec_as upgrade "/i C:\\orvi-test\\ORVI-$newer.msi /qn"
check_eq "an upgrade without properties succeeds" 0 $?
check_eq "one product registered, the newer one" "$newer " "$(installed_versions)"
check_eq "the installation values are kept" "$QUEUE|$DRIVER|CUPS:$QUEUE" "$(values)"
check_eq "the moved data directory and the origin list set by hand are kept" 'C:\ORVI-Data|http://localhost:8080' \
  "$(set_by_hand)"
check "the service is RUNNING again" wait_for_state RUNNING 30
check "it writes the settings in the moved data directory, beside what it did not write" \
  bash -c 'grep -q "^Resolution=306" "$1" && grep -q "^Mark=1" "$1" && test -s "${1%.ini}.bin"' _ "$WINEPREFIX/drive_c/ORVI-Data/$QUEUE.ini"
prints_again_without_logon "after the upgrade"

# --- Upgrade with one property: that value changes, the others stay.
newest=$(later_version "$VERSION" 2)
build_package "$newest" >/dev/null
msiexec_as upgrade-port "/i C:\\orvi-test\\ORVI-$newest.msi /qn PRINTERPORT=LPT1:"
check_eq "an upgrade with PRINTERPORT succeeds" 0 $?
check_eq "only the port changes" "$QUEUE|$DRIVER|LPT1:" "$(values)"
check_eq "  not what was set by hand" 'C:\ORVI-Data|http://localhost:8080' "$(set_by_hand)"
check_eq "one product registered, the newest" "$newest " "$(installed_versions)"
prints_again_without_logon "after the upgrade with a property"

# --- Repair: every file and registry value written again. Wine's msiexec
# /f fails before it starts; the properties it stands for repair the same.
msiexec_as repair "/i C:\\orvi-test\\ORVI-$newest.msi REINSTALL=ALL REINSTALLMODE=amus /qn"
check_eq "a repair succeeds" 0 $?
check_eq "it changes no installation value" "$QUEUE|$DRIVER|LPT1:" "$(values)"
check_eq "  nor what was set by hand" 'C:\ORVI-Data|http://localhost:8080' "$(set_by_hand)"
check "  nor the service's recovery, which an administrator may have changed" \
  bash -c '! tr -d "\0" <"$1" | grep -q "restarts 5 s after"' _ "$LOG"
prints_again_without_logon "after the repair"

# --- Downgrade.
msiexec_as downgrade "/i $package /qn"
check_eq "a downgrade is refused (1603)" 67 $?
# Wine does not log the launch condition's message; Windows logs and shows it.
check "it is refused at the launch conditions" log_has "LaunchConditions. Return value 0"
check_eq "the installed version is untouched" "$newest " "$(installed_versions)"
check "the service is still RUNNING" wait_for_state RUNNING 5

# --- Uninstall, with the tray program running.
check "the tray program runs" tray_running
msiexec_as uninstall "/x C:\\orvi-test\\ORVI-$newest.msi /qn"
check_eq "the uninstall succeeds" 0 $?
check "the tray program was closed" tray_gone
check_eq "both programs are removed" "" "$(ls "$PROGRAM_DIR" 2>/dev/null)"
check_eq "the installation values, Data Directory and Run are gone" "|||" \
  "$(values | tr -d '|')|$(reg_value "$ORVI_KEY" 'Data Directory' "$REG_VIEW")|$(reg_value "$RUN_KEY" ORVIPrintService "$REG_VIEW")|"
check "the service is gone, and its recovery with its key" \
  bash -c '! wine sc query "$1" >/dev/null 2>&1 && ! wine reg query "$2" >/dev/null 2>&1' _ "$SERVICE" "$services"
check_eq "no product registered" "" "$(installed_versions)"
check "the queue's settings files are kept in the moved data directory" \
  test -f "$WINEPREFIX/drive_c/ORVI-Data/$QUEUE.bin" -a -n "$(grep "Mark=1" "$WINEPREFIX/drive_c/ORVI-Data/$QUEUE.ini")"
check "the service's log is kept" bash -c 'cat "$@" 2>/dev/null | grep -q "The service stopped."' _ \
  "$DATA_DIR/Logs/ORVIDetectService.log" "$WINEPREFIX/drive_c/ORVI-Data/Logs/ORVIDetectService.log"
check "the user's log is kept" test -s "$(user_log)"
finish
