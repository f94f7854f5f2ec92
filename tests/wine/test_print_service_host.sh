#!/usr/bin/env bash
# ORVIPrintService.exe under Wine, headless: it serves the preflights, the
# redirect and the error page on 127.0.0.1:6780 only, and carries its
# resources (icon group 107 with three images, manifest, and menu 109 and
# the tray's texts in Chinese (PRC) and English).
source "$(dirname "$0")/lib.sh"
trap wine_stop_all EXIT

exe=$WIN32_BUILD/print_service/ORVIPrintService.exe
[ -f "$exe" ] || { echo "FAIL - $exe missing (cmake --build --preset win32)"; exit 1; }

# Resources, read from the file without running it.
resources=$(wrestool -l "$exe" 2>/dev/null)
check "icon group 107 in language 2052" grep -q -- '--type=14 --name=107 --language=2052' <<<"$resources"
check "manifest 1 in language 2052" grep -q -- '--type=24 --name=1 --language=2052' <<<"$resources"
# Menu and texts in Chinese (PRC) and English (United States): Windows loads
# those of the user's display language, English where there are none.
for language in 2052 1033; do
  check "menu 109 in language $language" grep -q -- "--type=4 --name=109 --language=$language" <<<"$resources"
done
check_eq "the tray's texts in Chinese, as they always were" \
  "201=ORVI打印服务
202=ORVI打印服务 - 正在 127.0.0.1:6780 上服务
203=ORVI打印服务 - 端口 6780 被占用，正在重试
204=端口 6780 已被其他程序占用。打印服务每 2 秒重试一次，端口空闲后即开始服务。" \
  "$(/usr/bin/python3 "$(dirname "$0")/string_table.py" "$exe" 2052)"
check_eq "and in English" \
  "201=ORVI Print Service
202=ORVI Print Service - serving on 127.0.0.1:6780
203=ORVI Print Service - port 6780 is in use, retrying
204=Port 6780 is in use by another program. The print service tries again every 2 seconds and serves as soon as the port is free." \
  "$(/usr/bin/python3 "$(dirname "$0")/string_table.py" "$exe" 1033)"
icons=$(grep -c -- '--type=3 ' <<<"$resources")
check_eq "three icon images" 3 "$icons"
tmp=$(mktemp -d)
trap 'wine_stop_all; rm -rf "$tmp"' EXIT
wrestool -x --type=14 --name=107 "$exe" -o "$tmp/tray.ico" 2>/dev/null
sizes=$(icotool -l "$tmp/tray.ico" 2>/dev/null |
  sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2@\3/' | tr '\n' ' ')
check_eq "icon sizes" "48x48@32 32x32@32 16x16@32 " "$sizes"
wrestool -x --raw --type=24 --name=1 "$exe" -o "$tmp/manifest.xml" 2>/dev/null
check "manifest asks for asInvoker without uiAccess" \
  grep -q 'requestedExecutionLevel level="asInvoker" uiAccess="false"' "$tmp/manifest.xml"
check "manifest declares DPI awareness" grep -q '<dpiAware[^>]*>true</dpiAware>' "$tmp/manifest.xml"
menu_text() {  # menu_text LANGUAGE: the menu's texts, decoded
  wrestool -x --raw --type=4 --name=109 --language="$1" "$exe" 2>/dev/null |
    /usr/bin/python3 -c 'import sys; print(sys.stdin.buffer.read().decode("utf-16-le", "replace"))' | tr -d '\0'
}
check "the Chinese menu holds 文件(&F) and 退出(&X)" bash -c '[[ "$1" == *"文件(&F)"* && "$1" == *"退出(&X)"* ]]' _ "$(menu_text 2052)"
check "the English menu holds &File and E&xit" bash -c '[[ "$1" == *"&File"* && "$1" == *"E&xit"* ]]' _ "$(menu_text 1033)"

# The running program.
exe=$WIN_BUILD/print_service/ORVIPrintService.exe
wine_prefix_ready
if (exec 3<>/dev/tcp/127.0.0.1/6780) 2>/dev/null; then
  echo "FAIL - port 6780 is already taken"; finish; exit 1
fi
wine "$exe" >"$tmp/stdout.txt" 2>/dev/null &
check "listens on 127.0.0.1:6780" wait_for_port 6780 60

request() {  # request METHOD PATH: the raw answer, then "|" (keeps trailing line ends)
  exec 3<>/dev/tcp/127.0.0.1/6780
  printf '%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$1" "$2" >&3
  timeout 10 cat <&3
  exec 3<&-
  printf '|'
}
# True once an HTTP answer of ours comes from 6780, within $1 seconds.
wait_for_answer() {
  local i
  for ((i = 0; i < $1 * 5; i++)); do
    [[ "$(request OPTIONS /ovapi/GetPrinters 2>/dev/null)" == "HTTP/1.1 204 No Content"* ]] && return 0
    sleep 0.2
  done
  return 1
}
cors=$'Access-Control-Allow-Headers: Origin, X-Requested-With, Content-Type, Accept\r\nAccess-Control-Allow-Methods: GET, OPTIONS, POST, HEAD\r\nAccess-Control-Allow-Origin: *\r\n'
for path in /ovapi/GetPrinters /ovapi/PrintImage /ovapi/GetPrinterResolution; do
  check_eq "preflight $path" $'HTTP/1.1 204 No Content\r\n'"$cors"$'Connection: close\r\nContent-Length: 0\r\n\r\n|' \
    "$(request OPTIONS "$path")"
done
check_eq "GET / redirects to /hi" $'HTTP/1.1 302 Found\r\nConnection: close\r\nContent-Length: 0\r\nLocation: /hi\r\n\r\n|' \
  "$(request GET /)"
page="<p>Error Status: <span style='color:red;'>404</span></p>|"
check_eq "GET /hi is the 404 page" $'HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 56\r\nContent-Type: text/html\r\n\r\n'"$page" \
  "$(request GET /hi)"
check_eq "preflight elsewhere is the 404 page" $'HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 56\r\nContent-Type: text/html\r\n\r\n'"$page" \
  "$(request OPTIONS /ovapi/Other)"
check "no connection on [::1]:6780" bash -c '! (exec 3<>/dev/tcp/::1/6780) 2>/dev/null'

# A second copy in the same session leaves at once with 0; the first serves on.
timeout 30 "$WINE_LOADER_PATH" "$exe" >/dev/null 2>&1
check_eq "a second copy exits with 0" 0 "$?"
check_eq "one copy runs in this prefix" 1 "$(prefix_process_count 'ORVIPrintService\.exe')"
check_eq "the first copy still serves" $'HTTP/1.1 204 No Content\r\n'"$cors"$'Connection: close\r\nContent-Length: 0\r\n\r\n|' \
  "$(request OPTIONS /ovapi/PrintImage)"
wine_stop_all

# Another program holds 127.0.0.1:6780 when the service starts: the service
# says why in its log, and serves once the other program has let go.
"$PY" -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # over the TIME_WAIT of the last run
for _ in range(100):  # the socket of the last copy goes with its process
    try:
        s.bind(("127.0.0.1", 6780)); break
    except OSError:
        time.sleep(0.1)
s.listen(1)
open(sys.argv[1], "w").write("held")
time.sleep(6)' "$tmp/held" &
holder=$!
for _ in $(seq 150); do [ -s "$tmp/held" ] && break; sleep 0.1; done
wine "$exe" >"$tmp/taken.txt" 2>/dev/null &
sleep 4
check "while the port is held the service says why" \
  grep -q '^Cannot listen on 127.0.0.1:6780: socket error 100[0-9][0-9]; trying again every 2000 ms' "$tmp/taken.txt"
wait "$holder"
check "once the other program quits the service answers within the retry time" wait_for_answer 5
check "and says it serves" grep -q '^Serving on 127.0.0.1:6780.' "$tmp/taken.txt"

wine_stop_all
finish
