#!/usr/bin/env bash
# Requests an attacker would send, against the program under Wine: a body of
# 20 MB of commas, 300 000 header lines, a request for another host. Each is
# refused with its answer, no answer carries library internals, and the
# program goes on serving. Then the attacks of the reliability campaign
# (tests/reliability/attacks.py), briefly: floods of 64 kept-alive,
# half-sent, slow-body and idle connections while a new client lists, a body
# without a length, an endless chunk line, 999 copies of a page-sized label
# with a second client printing, tempOV.JPG planted as a folder and as a
# read-only file, pipelined requests, a burst of connections and requests
# whose length is not certain.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
HELD=ORVIHELD  # a CUPS queue kept stopped: the job spooled for it stays to be looked at
trap 'wine_stop_all; cancel -a "$HELD" 2>/dev/null; lpadmin -x "$HELD" 2>/dev/null; rm -rf "$work"' EXIT

EXE=$WIN_BUILD/print_service/ORVIPrintService.exe
require_exe_and_prefix "$EXE"
cups_ready ORVI
cups_ready "$HELD" 2>/dev/null
cupsdisable "$HELD"
wine_stop_all
wine "$EXE" >"$work/service.log" 2>&1 &
wine_shell=$!
check "the service listens on 6780" wait_for_port 6780 90

serves() {  # the preflight is answered as always
  [[ "$(curl -s -o /dev/null -w '%{http_code}' -X OPTIONS http://127.0.0.1:6780/ovapi/GetPrinters)" == 204 ]]
}

{ printf 'h,'; head -c 20000000 /dev/zero | tr '\0' ','; } >"$work/commas.txt"
curl -s -m 120 -D "$work/commas.head" -o "$work/commas.body" -X POST -H 'Content-Type: text/plain' \
  -H 'Expect:' -T "$work/commas.txt" 'http://127.0.0.1:6780/ovapi/PrintImage?printName=ORVI'
check "a 20 MB body of commas is answered, not with 500" grep -q '^HTTP/1.1 200 OK' "$work/commas.head"
check_eq "it carries no image" $'{\n\t"statusCode":\t"10002",\n\t"resultInfo":\t"Image is required"\n}' \
  "$(cat "$work/commas.body")"
check "no answer carries library internals" bash -c "! grep -qi EXCEPTION_WHAT '$work/commas.head'"

"$PY" - >"$work/flood.txt" <<'PYEOF'
import socket
s = socket.create_connection(("127.0.0.1", 6780))
s.sendall(b"POST /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\n")
line = b"X-Flood: " + b"a" * 90 + b"\r\n"
answer = b""
try:
    for _ in range(300000 // 1000):
        s.sendall(line * 1000)
except OSError:
    pass  # the service stopped reading after its limit and closed
s.settimeout(10)
try:
    while True:
        data = s.recv(65536)
        if not data:
            break
        answer += data
except OSError:
    pass
print(answer.split(b"\r\n", 1)[0].decode())
PYEOF
check_eq "300 000 header lines are refused" "HTTP/1.1 431 Request Header Fields Too Large" "$(head -1 "$work/flood.txt")"
check "the service serves after the flood" serves

check_eq "a request for another host is refused" 403 \
  "$(curl -s -o /dev/null -w '%{http_code}' -X POST -d '' -H 'Host: evil.example:6780' http://127.0.0.1:6780/ovapi/GetPrinters)"
check "and the list was not made for it" bash -c "! grep -q '===' '$work/service.log'"
check "the service serves after it" serves

"$PY" "$ROOT/tests/reliability/attacks.py" 6780 "$(pgrep -P "$wine_shell" | head -1)" 3 \
  "$WINEPREFIX/drive_c/users/Public" "$work/service.log" --copies-queue "$HELD" --cups-held \
  --pdf-dir "$PDF_DIR" --server-pid "$(wineserver_pid)" >"$work/attacks.json"
while IFS=$'\t' read -r ok what why; do
  check "$what${why:+ ($why)}" [ "$ok" = True ]
done < <("$PY" -c '
import json, sys
for r in json.load(open(sys.argv[1])):
    l = r["latency"]
    print("%s\t%s: a new client listed within %.2f s (99th percentile of %d)\t%s" % (
        r["ok"], r["attack"], l["p99"], l["n"], "; ".join(r["problems"])))' "$work/attacks.json")
check "the attacks ran" test -s "$work/attacks.json"

wine_stop_all
if [ "$failures" -gt 0 ]; then iconv -f CP936 -t UTF-8 "$work/service.log" | tail -20 | sed 's/^/    /'; fi
finish
