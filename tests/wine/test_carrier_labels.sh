#!/usr/bin/env bash
# Carrier labels through the 32-bit print service under Wine: the client
# library's printDocument in headless chromium prints a 4 x 6 inch PDF, a
# Letter page holding a label and a sideways GIF through CUPS to cups-pdf;
# each PDF, rasterised at the queue's dots, must hold one upright label
# whose every barcode scans (tests/browser/document_wine_check.mjs).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

QUEUE=ORVI
exe="$WIN_BUILD/print_service/ORVIPrintService.exe"
require_exe_and_prefix "$exe"
trap 'wine_stop_all' EXIT

cups_ready "$QUEUE"
wine_stop_all
wine "$exe" >/dev/null 2>&1 &
check "the service listens on 6780" wait_for_port 6780 60
mkdir -p "$PDF_DIR"

out=$(PDF_DIR=$PDF_DIR ORVI_QUEUE=$QUEUE node "$ROOT/tests/browser/document_wine_check.mjs" 2>&1)
echo "$out" | grep -v '^carrier labels under Wine:'
summary='^carrier labels under Wine: ([0-9]+) passed, ([0-9]+) failed$'
p=$(echo "$out" | sed -nE "s/$summary/\1/p")
f=$(echo "$out" | sed -nE "s/$summary/\2/p")
if [ -z "$p" ]; then p=0; f=1; fi
checks=$((checks + p + f)); failures=$((failures + f))
finish
