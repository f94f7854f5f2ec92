#!/usr/bin/env bash
# The client library in headless chromium against the 32-bit print service
# under Wine, printing through CUPS to cups-pdf: probe states, listing (label
# printers by driver), resolution, a CUPS queue's capabilities, an upright
# 4 x 6 inch label and printLabel's pages rasterised from the PDF and
# compared with the canvas turned for the printer, copies as one PDF of N
# pages, and the status of a CUPS queue and of one set to work offline
# (tests/browser/sdk_wine_check.mjs).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

QUEUE=ORVI
OFFLINE=ORVIOff
exe="$WIN_BUILD/print_service/ORVIPrintService.exe"
require_exe_and_prefix "$exe"
trap 'wine_stop_all' EXIT

cups_ready "$QUEUE"
cups_ready "$OFFLINE"
wine_stop_all

# Wine takes the CUPS queues into its spooler when a program starts; then
# the second one is set to work offline there, as Windows' "Use printer
# offline" does (Wine keeps its own setting; CUPS has no such state).
wine "$exe" >/dev/null 2>&1 &
check "the service listens on 6780 (first start)" wait_for_port 6780 60
wine_stop_all
wine reg add "HKLM\\System\\CurrentControlSet\\Control\\Print\\Printers\\$OFFLINE" \
  /v Attributes /t REG_DWORD /d 0x400 /f >/dev/null 2>&1
# The label driver is the offline queue's (Wine names a CUPS queue's driver
# after the queue): label printers are then found by driver, not by name.
wine reg add "HKLM\\SOFTWARE\\USB Printer Service ORVI" /v DriverName /t REG_SZ /d "$OFFLINE" /f "$REG_VIEW" \
  >/dev/null 2>&1
wine "$exe" >/dev/null 2>&1 &
check "the service listens on 6780" wait_for_port 6780 60
mkdir -p "$PDF_DIR"

out=$(PDF_DIR=$PDF_DIR ORVI_QUEUE=$QUEUE ORVI_OFFLINE_QUEUE=$OFFLINE node "$ROOT/tests/browser/sdk_wine_check.mjs" 2>&1)
echo "$out" | grep -v '^client library under Wine:'
p=$(echo "$out" | sed -nE 's/^client library under Wine: ([0-9]+) passed, ([0-9]+) failed$/\1/p')
f=$(echo "$out" | sed -nE 's/^client library under Wine: ([0-9]+) passed, ([0-9]+) failed$/\2/p')
if [ -z "$p" ]; then p=0; f=1; fi
checks=$((checks + p + f)); failures=$((failures + f))
finish
