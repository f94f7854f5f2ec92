#!/usr/bin/env bash
# The allowed-origins policy as the package sets it, under Wine, each case
# in a fresh prefix. With ALLOWEDORIGINS: a listed origin gets its answers
# and prints, an unlisted one gets 403 and nothing is printed, a request
# without an Origin header is served; an uninstall with REMOVEDATA=1 takes
# the settings files too; a machine policy from Group Policy beats the
# installer's value. Without it, installed interactively on a display: the
# closing dialog, in the display's language, starts the tray program when
# its box is checked, and it serves any origin.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/install_lib.sh"

[ -f "$PACKAGE" ] || { echo "FAIL - $PACKAGE is missing (bash scripts/package.sh)"; exit 1; }
PDF_DIR=/root/PDF
URL=http://127.0.0.1:6780/ovapi
work=$(mktemp -d)
trap 'end_scenario; stop_display; rm -rf "$work"' EXIT
write_config_block "$work/block.bin"
label=$(label_payload "$work/label.png")

# curl closes its connections itself, so none lingers on the server's side.
call() {  # call ORIGIN METHOD PATH [BODY]: status line, the CORS origin header and the body
  local origin=()
  [ -n "$1" ] && origin=(-H "Origin: $1")
  curl -s -i -X "$2" "${origin[@]}" -H "Content-Type: text/plain" ${4:+--data-binary "$4"} "$URL/$3" |
    tr -d '\r' | sed -n '1p; /^Access-Control-Allow-Origin/p; /^$/,$p' | sed '/^$/d'
}
pdfs() { ls "$PDF_DIR"/*.pdf 2>/dev/null | sort; }
new_pdf_within() {  # new_pdf_within SECONDS BEFORE: true when a PDF not in BEFORE appears
  local i
  for ((i = 0; i < $1 * 2; i++)); do
    [ -n "$(comm -13 <(echo "$2") <(pdfs))" ] && return 0
    sleep 0.5
  done
  return 1
}
no_new_pdf_within() { ! new_pdf_within "$@"; }
refused=$'HTTP/1.1 403 Forbidden\nAccess-Control-Allow-Origin: *\n{\n\t"statusCode":\t"10002",\n\t"resultInfo":\t"origin not allowed"\n}'

# --- With a policy.
fresh_prefix origins
arrange_printer "$work/block.bin"
package=$(stage_package "$PACKAGE")
msiexec_as install "/i $package /qn DRIVERNAME=\"$DRIVER\" PRINTERPORT=\"CUPS:$QUEUE\" ALLOWEDORIGINS=\"https://shop.example.com http://localhost:8080\""
check_eq "the install with ALLOWEDORIGINS succeeds" 0 $?
check_eq "it writes Allowed Origins in the programs' view" "https://shop.example.com http://localhost:8080" \
  "$(reg_value "$ORVI_KEY" 'Allowed Origins' "$REG_VIEW")"
wait_port_free || echo "note: port 6780 still has connections in TIME_WAIT"
logon
check "the tray program serves 127.0.0.1:6780" wait_for_port 6780 60

check_eq "an unlisted origin's preflight gets 403" "$refused" "$(call https://evil.example OPTIONS PrintImage)"
check_eq "an unlisted origin's GetPrinters gets 403" "$refused" "$(call https://evil.example POST GetPrinters '{}')"
check_eq "an unlisted port's GetPrinterResolution gets 403" "$refused" \
  "$(call http://localhost:8081 POST "GetPrinterResolution?printName=$QUEUE" '{}')"
before=$(pdfs)
check_eq "an unlisted origin's PrintImage gets 403" "$refused" \
  "$(call https://shop.example.com:8443 POST "PrintImage?printName=$QUEUE" "$label")"
check "and nothing is printed" no_new_pdf_within 5 "$before"

check_eq "a listed origin's preflight gets 204" $'HTTP/1.1 204 No Content\nAccess-Control-Allow-Origin: *' \
  "$(call http://localhost:8080 OPTIONS PrintImage)"
check "a listed origin's GetPrinters lists the queue" grep -qzP "^HTTP/1.1 200 OK\n(?s).*\"name\":\t\"$QUEUE\"" \
  <<<"$(call https://shop.example.com POST GetPrinters '{}')"
check "a request without Origin is served" grep -qP "\"name\":\t\"$QUEUE\"" <<<"$(call "" POST GetPrinters '{}')"
answer=$(call http://localhost:8080 POST "PrintImage?printName=$QUEUE" "$label")
check "a listed origin's PrintImage is answered" grep -q '"resultInfo":	"hahah"' <<<"$answer"
check "and printed" new_pdf_within 60 "$before"

# A Group Policy for the machine, written where Group Policy writes it
# (the native view), beats the installer's value once the program starts again.
wine reg add 'HKLM\Software\Policies\ORVI' /v 'Allowed Origins' /t REG_SZ /d 'https://policy.example' /f /reg:64 >/dev/null
wine taskkill /F /IM ORVIPrintService.exe >/dev/null 2>&1
for _ in $(seq 20); do tray_gone && break; sleep 0.5; done
wait_port_free || echo "note: port 6780 still has connections in TIME_WAIT"
logon
check "the tray program serves again" wait_for_port 6780 60
check_eq "the policy's origin is served" $'HTTP/1.1 204 No Content\nAccess-Control-Allow-Origin: *' \
  "$(call https://policy.example OPTIONS PrintImage)"
check_eq "an origin only the installer's value lists is refused" "$refused" "$(call https://shop.example.com POST GetPrinters '{}')"
check_eq "the installer's value is still there, for when the policy goes" "https://shop.example.com http://localhost:8080" \
  "$(reg_value "$ORVI_KEY" 'Allowed Origins' "$REG_VIEW")"

check "the detection service wrote the queue's settings files" test -f "$DATA_DIR/$QUEUE.ini" -a -f "$DATA_DIR/$QUEUE.bin"
msiexec_as uninstall "/x $package /qn REMOVEDATA=1"
check_eq "an uninstall with REMOVEDATA=1 succeeds" 0 $?
check "it removes the settings files and the data directory" test ! -e "$DATA_DIR"
check "and the Allowed Origins value" value_absent "$ORVI_KEY" 'Allowed Origins' "$REG_VIEW"

# --- Without a policy, installed interactively (full user interface) on a
# display: the closing dialog offers to start the tray program, in the
# display's language.
start_display || { echo "FAIL - no X display (Xvfb) for the package's dialog"; exit 1; }
fresh_prefix any-origin
arrange_printer "$work/block.bin"
package=$(stage_package "$PACKAGE")
wait_port_free || echo "note: port 6780 still has connections in TIME_WAIT"
msiexec_as install-ui "/i $package DRIVERNAME=\"$DRIVER\" PRINTERPORT=\"CUPS:$QUEUE\"" &
ui=$!
window=$(wait_for_window "ORVI Label Printing Setup" 90)
check "an interactive install ends with its dialog, in English on an English display" test -n "$window"
xdotool key --window "$window" Return  # Finish, "Start the print service now" checked as it comes
wait "$ui"
check_eq "an interactive install succeeds" 0 $?
check "the tray program is started at its end" wait_for_port 6780 60
check_eq "from the installed location" "C:\\$PROGRAM_FILES\\ORVI\\ORVIPrintService.exe" "$(tray_path)"
check_eq "no allow-list" "" "$(reg_value "$ORVI_KEY" 'Allowed Origins' "$REG_VIEW")"
check_eq "any origin's preflight gets 204" $'HTTP/1.1 204 No Content\nAccess-Control-Allow-Origin: *' \
  "$(call https://evil.example OPTIONS GetPrinters)"
check "any origin's GetPrinters is answered" grep -q '"statusCode":	"10001"' <<<"$(call https://evil.example POST GetPrinters '{}')"

# A repair on a Chinese display, the program not running and the box unchecked.
wine taskkill /F /IM ORVIPrintService.exe >/dev/null 2>&1
for _ in $(seq 20); do tray_gone && break; sleep 0.5; done
(export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8; msiexec_as repair-ui "/i $package REINSTALL=ALL REINSTALLMODE=amus") &
ui=$!
window=$(wait_for_window "ORVI 标签打印安装程序" 90)
check "on a Chinese display the dialog is in Chinese" test -n "$window"
xdotool key --window "$window" space Return  # the check box has the focus
wait "$ui"
check_eq "an interactive repair succeeds" 0 $?
check "with the box unchecked the tray program is not started" bash -c 'sleep 5; ! (exec 3<>/dev/tcp/127.0.0.1/6780) 2>/dev/null'
end_scenario
stop_display
finish
