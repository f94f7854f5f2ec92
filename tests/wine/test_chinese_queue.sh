#!/usr/bin/env bash
# A queue named in Chinese under a Chinese-locale Wine (ANSI code page 936):
# GetPrinters lists it as its code page 936 bytes, and both those bytes and
# the UTF-8 bytes a page sends, percent-encoded, reach the queue and its
# settings file: resolved, and printed to a PDF.
WINEPREFIX=${WINEPREFIX_ZH:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/wineprefix-zh}
export WINEPREFIX
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
work=$(mktemp -d)
trap 'wine_stop_all; rm -rf "$work"' EXIT

QUEUE=标签机
CP936=%B1%EA%C7%A9%BB%FA
UTF8=%E6%A0%87%E7%AD%BE%E6%9C%BA
EXE=$WIN_BUILD/print_service/ORVIPrintService.exe
DATA_DIR=$WINEPREFIX/drive_c/ProgramData/ORVI

require_exe_and_prefix "$EXE"
cups_ready "$QUEUE"
wine_stop_all
wine "$EXE" >"$work/service.log" 2>&1 &
check "the service listens on 6780" wait_for_port 6780 90

listed=$(curl -s -X POST -d '' 'http://127.0.0.1:6780/ovapi/GetPrinters' | od -An -tx1 | tr -d ' \n')
check "the queue is listed as its code page 936 bytes" grep -q '226e616d65223a0922b1eac7a9bbfa22' <<<"$listed"

answer() {  # answer ENDPOINT NAME [BODY]
  curl -s -X POST -H 'Content-Type: text/plain' --data-binary "${3:-}" "http://127.0.0.1:6780/ovapi/$1?printName=$2"
}
mkdir -p "$DATA_DIR"
printf '[Print Settings]\r\nResolution=306\r\n' >"$DATA_DIR/$QUEUE.ini"
for form in CP936 UTF8; do
  resolution=$(answer GetPrinterResolution "${!form}")
  check "the $form bytes reach the queue and its settings file" \
    grep -qP '"xDPI":\t306,' <<<"$resolution"
  check "the $form bytes reach the queue's device" grep -qP '"physicalWidth":\t[1-9]' <<<"$resolution"
done

"$PY" - "$work/label.png" <<'PYEOF'
import sys
from PIL import Image, ImageDraw
img = Image.new("L", (240, 120), 255)
ImageDraw.Draw(img).rectangle([10, 10, 229, 109], outline=0, width=6)
img.save(sys.argv[1])
PYEOF
body="data:image/png;base64,$(base64 -w0 "$work/label.png")"
for form in CP936 UTF8; do
  before=$(pdfs_now)
  check_eq "a label sent with the $form bytes is printed" \
    $'{\n\t"statusCode":\t"10001",\n\t"resultInfo":\t"hahah"\n}' "$(answer PrintImage "${!form}" "$body")"
  check "its PDF comes out" test -n "$(new_pdf "$before")"
done
check_eq "a name that is no queue in either reading is refused" \
  $'{\n\t"statusCode":\t"10002",\n\t"resultInfo":\t"Failed to open printer"\n}' \
  "$(answer PrintImage %E6%97%A5 "$body")"

wine_stop_all
rm -f "$DATA_DIR/$QUEUE.ini"
if [ "$failures" -gt 0 ]; then iconv -f CP936 -t UTF-8 "$work/service.log" | tail -20 | sed 's/^/    /'; fi
finish
