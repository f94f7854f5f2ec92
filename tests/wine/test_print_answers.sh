#!/usr/bin/env bash
# What PrintImage answers, against a real spooler (CUPS, cups-pdf): a label
# prints and answers 10001; a request without an image of its own answers
# 10002 and prints nothing (not the earlier label); pictures that declare too
# many pixels are refused at once; a body over the limit gets 413 before it
# is read; and the label does not stay behind in the all-users folder. The
# user's log file has each request's summary with its answer and reason.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'wine_stop_all; rm -rf "$work"' EXIT

QUEUE=ORVI
EXE=$WIN_BUILD/print_service/ORVIPrintService.exe
TEMP_IMAGE=$WINEPREFIX/drive_c/users/Public/tempOV.JPG
PRINTED=$'{\n\t"statusCode":\t"10001",\n\t"resultInfo":\t"hahah"\n}'
refused() { printf '{\n\t"statusCode":\t"10002",\n\t"resultInfo":\t"%s"\n}' "$1"; }

require_exe_and_prefix "$EXE"
cups_ready "$QUEUE"
wine_stop_all
wine "$EXE" >"$work/service.log" 2>&1 &
check "the service listens on 6780" wait_for_port 6780 90

print() {  # print CONTENT-TYPE BODY-FILE: the answer
  curl -s -m 60 -X POST -H "Content-Type: $1" -H 'Expect:' --data-binary @"$2" \
    "http://127.0.0.1:6780/ovapi/PrintImage?printName=$QUEUE"
}

"$PY" - "$work" <<'PYEOF'
import base64, struct, sys, zlib
from PIL import Image, ImageDraw
out = sys.argv[1]
img = Image.new("L", (240, 120), 255)
ImageDraw.Draw(img).rectangle([10, 10, 229, 109], outline=0, width=6)
img.save(out + "/label.png")
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
def declared_png(w, h):  # a header that declares w x h, over data of a few bytes
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))
def body(name, data):
    open(out + "/" + name, "wb").write(b"data:image/png;base64," + base64.b64encode(data))
body("label.txt", open(out + "/label.png", "rb").read())
body("png12000.txt", declared_png(12000, 12000))
body("gif23000.txt", b"GIF89a" + struct.pack("<HH", 23000, 23000) + b"\0\0\0;")
open(out + "/nocomma.txt", "wb").write(base64.b64encode(open(out + "/label.png", "rb").read()))
open(out + "/empty.txt", "wb").write(b"")
open(out + "/multipart.txt", "wb").write(
    b"--XyZ\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n"
    + open(out + "/label.txt", "rb").read() + b"\r\n--XyZ--\r\n")
PYEOF

before=$(pdfs_now)
check_eq "a label answers 10001" "$PRINTED" "$(print text/plain "$work/label.txt")"
check "its PDF comes out" test -n "$(new_pdf "$before")"
check "the label does not stay behind in the all-users folder" test ! -e "$TEMP_IMAGE"

before=$(pdfs_now)
check_eq "an empty body answers 10002" "$(refused 'Image is required')" "$(print text/plain "$work/empty.txt")"
check_eq "a body without a comma answers 10002" "$(refused 'Image is required')" \
  "$(print text/plain "$work/nocomma.txt")"
check_eq "a multipart body answers 10002" "$(refused 'Image is required')" \
  "$(print 'multipart/form-data; boundary=XyZ' "$work/multipart.txt")"
for bomb in png12000 gif23000; do
  start=$(date +%s%N)
  answer=$(print text/plain "$work/$bomb.txt")
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  check_eq "the $bomb picture is refused" "$(refused 'Image is too large')" "$answer"
  check "the $bomb picture is refused at once, not decoded (took $took ms)" test "$took" -lt 3000
done
check "none of them printed anything" no_new_pdf "$before"

head -c $((64 * 1024 * 1024 + 1)) /dev/zero >"$work/huge.txt"
status=$(curl -s -m 60 -o "$work/huge.answer" -D "$work/huge.head" -w '%{http_code}' -X POST \
  -H 'Expect:' -T "$work/huge.txt" "http://127.0.0.1:6780/ovapi/PrintImage?printName=$QUEUE")
check_eq "a body over 64 MiB gets 413" 413 "$status"
check "the 413 carries the CORS headers" grep -qi '^Access-Control-Allow-Origin: \*' "$work/huge.head"
before=$(pdfs_now)
check_eq "the service prints normally afterwards" "$PRINTED" "$(print text/plain "$work/label.txt")"
check "and its PDF comes out" test -n "$(new_pdf "$before")"

LOG=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/ORVI/Logs/ORVIPrintService.log' | head -1)
for _ in $(seq 20); do grep -q "answer=10001.*time=" "$LOG" 2>/dev/null && break; sleep 0.5; done
summary='\] POST /ovapi/PrintImage origin=none queue="ORVI" copies=none body=[0-9]+ answer='
check "the user's log has the printed label with its answer" grep -qE "${summary}10001 time=[0-9]+ms" "$LOG"
check "and the refused picture with its reason" grep -qE "${summary}10002 \"Image is too large\" time=" "$LOG"
check "and the body over the limit with its status" \
  grep -qE '\] POST /ovapi/PrintImage origin=none queue=[^ ]+ copies=none body=67108865 answer=HTTP 413 time=' "$LOG"
check "the spooler's lines are in UTF-8 under the print's request number" \
  grep -qE '\[req [0-9]+\] 作业编号：[0-9]+' "$LOG"

wine_stop_all
if [ "$failures" -gt 0 ]; then iconv -f CP936 -t UTF-8 "$work/service.log" | tail -30 | sed 's/^/    /'; fi
finish
