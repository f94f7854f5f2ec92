#!/usr/bin/env bash
# Requests an attacker would send, against the program under Wine: a body of
# 20 MB of commas, 300 000 header lines, a request for another host. Each is
# refused with its answer, no answer carries library internals, and the
# program goes on serving.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
work=$(mktemp -d)
trap 'wine_stop_all; rm -rf "$work"' EXIT

EXE=$WIN_BUILD/print_service/ORVIPrintService.exe
require_exe_and_prefix "$EXE"
wine_stop_all
wine "$EXE" >"$work/service.log" 2>&1 &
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

wine_stop_all
if [ "$failures" -gt 0 ]; then iconv -f CP936 -t UTF-8 "$work/service.log" | tail -20 | sed 's/^/    /'; fi
finish
