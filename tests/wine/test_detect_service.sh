#!/usr/bin/env bash
# ORVIDetectService under Wine's service manager.
# 1. No USB printer attached. A CUPS queue stands for the driver's queue; it
#    is already named as the service names it, since Wine's renames and
#    non-CUPS queues on CUPS ports do not survive. With Position 1 and no
#    printer, the service keeps it, writes its settings from an all-zero
#    block and marks it offline; STOP ends in STOPPED; started from a console
#    the program exits with 0.
# 2. Two label printers attached, the first one silent: its device path is
#    a FIFO nobody writes, so a read on it never returns. The service still
#    reaches RUNNING, counts the silent printer with an all-zero block, adds
#    the second printer's queue (on the FILE: port, which Wine keeps) with
#    that printer's settings, and stops on STOP. Its log file shows the
#    run: the silent printer cut off after 2 s, the queue it added.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

QUEUE=ORVI
EXE=$WIN_BUILD/detect_service/ORVIDetectService.exe
INSTALL_DIR=$WINEPREFIX/drive_c/orvi
DATA_DIR=$WINEPREFIX/drive_c/ProgramData/ORVI
PRINTER_KEY="HKLM\\System\\CurrentControlSet\\Control\\Print\\Printers\\$QUEUE"
keeper=""
keep_dir=$(mktemp -d)

cleanup() {
  exec 7>&- 2>/dev/null  # end of input ends the keeper
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  detach_printers
  wine_stop_all
  rm -rf "$keep_dir"
}
trap cleanup EXIT

INTERFACE_CLASS="{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"
DEVICE_CLASSES="HKLM\\System\\CurrentControlSet\\Control\\DeviceClasses\\$INTERFACE_CLASS"
USB_DEVICES="HKLM\\System\\CurrentControlSet\\Enum\\USB\\VID_8888&PID_0026&MI_02"
ADDED_QUEUE="$QUEUE #1"
ADDED_KEY="HKLM\\System\\CurrentControlSet\\Control\\Print\\Printers\\$ADDED_QUEUE"

# Leaves the prefix as the other checks expect it: no printer attached, no
# queue but the CUPS one.
detach_printers() {
  wine reg delete "$DEVICE_CLASSES" /f /reg:64 >/dev/null 2>&1
  wine reg delete "$USB_DEVICES" /f /reg:64 >/dev/null 2>&1
  wine reg delete "$ADDED_KEY" /f >/dev/null 2>&1
  rm -f "$WINEPREFIX"/dosdevices/usb#*
}

require_exe_and_prefix "$EXE"
cups_ready "$QUEUE"
detach_printers
mkdir -p "$INSTALL_DIR"
cp "$EXE" "$INSTALL_DIR/"
rm -rf "$DATA_DIR"
wine reg delete 'HKLM\Software\ORVI' /f "$REG_VIEW" >/dev/null 2>&1

# One Wine process stays alive for the whole script: the service lives as
# long as the prefix's wineserver.
# It reads a pipe that this script holds open; it must not inherit the
# script's output or its locks, or the runner would wait for it.
mkfifo "$keep_dir/input"
wine cmd <"$keep_dir/input" >/dev/null 2>&1 7>&- 8>&- 9>&- &
keeper=$!
exec 7>"$keep_dir/input"

# Started from a console, the dispatcher fails and the program returns 0.
# This first start also lets Wine's spooler take in the CUPS queue.
wine "C:\\orvi\\ORVIDetectService.exe" >/dev/null 2>&1
check_eq "started from a console the program exits with 0" 0 "$?"

driver=$(reg_value "$PRINTER_KEY" "Printer Driver")
check "Wine lists the CUPS queue with a driver" test -n "$driver"

key="HKLM\\SOFTWARE\\$SERVICE"
wine reg add "$key" /v PrinterName /t REG_SZ /d "$QUEUE" /f "$REG_VIEW" >/dev/null
wine reg add "$key" /v DriverName /t REG_SZ /d "$driver" /f "$REG_VIEW" >/dev/null
wine reg add "$key" /v PrinterPort /t REG_SZ /d "CUPS:$QUEUE" /f "$REG_VIEW" >/dev/null
# Position 1: the queue stands for the first printer, which is not attached.
wine reg add "$PRINTER_KEY\\PrinterDriverData" /v Position /t REG_DWORD /d 1 /f >/dev/null
attributes=$(reg_value "$PRINTER_KEY" Attributes)
wine reg add "$PRINTER_KEY" /v Attributes /t REG_DWORD /d $((${attributes:-0} & ~0x400)) /f >/dev/null

wine sc create "$SERVICE" binpath= "C:\\orvi\\ORVIDetectService.exe" >/dev/null 2>&1
wine net start "$SERVICE" >/dev/null 2>&1
check "the service reaches RUNNING after its first reconciliation" wait_for_state RUNNING 60

check "the queue of the driver is kept under its name" test -n "$(reg_value "$PRINTER_KEY" "Printer Driver")"
check_eq "its Position stays 1" 0x1 "$(reg_value "$PRINTER_KEY\\PrinterDriverData" Position)"
ini=$(tr -d '\r' <"$DATA_DIR/$QUEUE.ini" 2>/dev/null)
check_eq "its settings file is written from an all-zero block" \
  "$(printf '[Print Settings]\nResolution=203\nPrinttype=0\nThickness=0\nSpeed=0')" "$ini"
check_eq "its configuration file holds 63 zero bytes" \
  "$(head -c 63 /dev/zero | od -An -tx1)" "$(od -An -tx1 "$DATA_DIR/$QUEUE.bin" 2>/dev/null)"
check_eq "the data directory is the default, in the programs' registry view" 'C:\ProgramData\ORVI' \
  "$(reg_value 'HKLM\Software\ORVI' 'Data Directory' "$REG_VIEW")"
attributes=$(reg_value "$PRINTER_KEY" Attributes)
check "the queue without a printer is marked offline" test $((${attributes:-0} & 0x400)) -ne 0

wine net stop "$SERVICE" >/dev/null 2>&1
check "STOP ends in STOPPED" wait_for_state STOPPED 30

# --- 2. A printer that never answers, and one that does.
mkfifo "$keep_dir/silent"
printf '\x5a\0\0\0\0\0\0\0\x07\x08\x09\x01' >"$keep_dir/answering"
attach_printer "7&1a2b3c&0&0001" "$keep_dir/silent"
attach_printer "7&1a2b3c&0&0002" "$keep_dir/answering"
wine reg add "$key" /v PrinterPort /t REG_SZ /d "FILE:" /f "$REG_VIEW" >/dev/null
rm -f "$DATA_DIR"/*.ini "$DATA_DIR"/*.bin  # the directory stays: the registry names it

started=$SECONDS
wine net start "$SERVICE" >/dev/null 2>&1
check "with a silent printer the service reaches RUNNING within 30 s" wait_for_state RUNNING 30
echo "  ($(service_state) after $((SECONDS - started)) s)"
check_eq "the silent printer's queue keeps Position 1" 0x1 "$(reg_value "$PRINTER_KEY\\PrinterDriverData" Position)"
ini=$(tr -d '\r' <"$DATA_DIR/$QUEUE.ini" 2>/dev/null)
check_eq "the silent printer counts with an all-zero block" \
  "$(printf '[Print Settings]\nResolution=203\nPrinttype=0\nThickness=0\nSpeed=0')" "$ini"
check_eq "the other printer's queue is added on the driver with Position 2" "$driver 0x2" \
  "$(reg_value "$ADDED_KEY" "Printer Driver") $(reg_value "$ADDED_KEY\\PrinterDriverData" Position)"
ini=$(tr -d '\r' <"$DATA_DIR/$ADDED_QUEUE.ini" 2>/dev/null)
check_eq "its settings come from its own block" \
  "$(printf '[Print Settings]\nResolution=203\nPrinttype=7\nThickness=8\nSpeed=9')" "$ini"
attributes=$(reg_value "$PRINTER_KEY" Attributes)
check "with its printer attached the first queue is online again" test $((${attributes:-0} & 0x400)) -eq 0

wine net stop "$SERVICE" >/dev/null 2>&1
check "STOP ends in STOPPED" wait_for_state STOPPED 30
LOG=$DATA_DIR/Logs/ORVIDetectService.log
check "the service's log shows the silent printer cut off in the run's summary" grep -q \
  "Run: 2 printers attached, 2 valid (printer 1: no answer in 2000 ms, cut off and taken as an all-zero block, byte 11 = 0, valid; printer 2: byte 11 = 1, valid); queues of the driver: 1 before, 1 added" "$LOG"
check "and the trace of the cancelled read" grep -q "GetPrinterConfig ReadFile .*: no answer in 2000 ms, read cancelled" "$LOG"
check "the traces are in UTF-8" grep -q "enablePrinterNum有效的打印机数量=2" "$LOG"
check "start and stop are in it too" grep -q "The service stopped." "$LOG"

wine sc delete "$SERVICE" >/dev/null 2>&1
finish
