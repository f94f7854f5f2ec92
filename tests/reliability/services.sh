# Starting and stopping the service under test for scripts/reliability:
# the native and sanitize builds with the stand-in's demonstration queues,
# and the Windows program under Wine printing to cups-pdf. Sourced; uses
# $out, $port, $queues, $win_preset and campaign_steps.

service_pid=
wine_shell=  # under Wine: the shell that runs `wine`, whose child is the program
wine_used=

# The process's own port wait: up to 120 s, as under Wine the program binds
# again every 2 s while connections of an earlier run linger in TIME_WAIT.
wait_listening() {
  for _ in $(seq 600); do
    if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then return 0; fi
    kill -0 "$service_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

start_service() {  # name, phase (load, bad, decoder, slow or attacks)
  local name=$1 phase=$2
  if [ "$name" = wine ]; then
    wine "$WIN_BUILD/print_service/ORVIPrintService.exe" >"$out/wine-$phase.log" 2>"$out/wine-$phase.err" &
    wine_shell=$!
    service_pid=$wine_shell
    wait_listening || { echo "the Windows program did not start listening" >&2; return 1; }
    service_pid=$(pgrep -P "$wine_shell" | head -1)
    return 0
  else
    local jobs=() drive=$PWD/$out/$name-$phase-drive
    mkdir -p "$drive"
    if [ "$phase" = bad ] || [ "$phase" = decoder ] || [ "$phase" = attacks ]; then
      # Every job is kept and written out at the end, to be matched to the cases.
      mkdir -p "$out/$name-$phase-jobs"
      jobs=(STANDIN_JOB_DIR="$PWD/$out/$name-$phase-jobs")
    else
      jobs=(STANDIN_JOB_LIMIT=16)
    fi
    env -u STANDIN_JOB_DIR "${jobs[@]}" STANDIN_QUEUES="$queues" STANDIN_DRIVE_ROOT="$drive" \
      ASAN_OPTIONS=detect_leaks=1 "build/$name/print_service/ORVIPrintService" \
      >"$out/$name-$phase.log" 2>"$out/$name-$phase.err" &
    service_pid=$!
  fi
  wait_listening || { echo "the $name service did not start listening" >&2; return 1; }
}

stop_service() {  # name, phase: SIGTERM natively (the tray's quit path), bounded
  local name=$1 phase=$2 rc=0
  if [ "$name" = wine ]; then
    wine_stop_all
    wait "$wine_shell" 2>/dev/null || true
    echo "wineserver -k" >"$out/wine-$phase.exit"
    service_pid=
    return
  fi
  kill -TERM "$service_pid" 2>/dev/null || true
  for _ in $(seq 300); do kill -0 "$service_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$service_pid" 2>/dev/null; then
    kill -KILL "$service_pid"
    echo "timeout" >"$out/$name-$phase.exit"
  fi
  wait "$service_pid" || rc=$?
  [ -f "$out/$name-$phase.exit" ] || echo "$rc" >"$out/$name-$phase.exit"
  service_pid=
}

stop_any() {
  [ -n "$service_pid" ] && kill -KILL "$service_pid" 2>/dev/null
  [ -n "$wine_used" ] && wine_stop_all
  true
}

# The load's options: under Wine only the CUPS queue ORVI is asked for its
# resolution, a connection prints at most every 3 s (cups-pdf renders each
# page), and the wineserver's descriptors are sampled too: it holds one for
# every file, socket and other waitable handle the program has open.
load_options() {
  [ "$1" = wine ] && echo "--queues ORVI --print-every 3 --server-pid $(wineserver_pid)"
  true
}
spooler_of() { if [ "$1" = wine ]; then echo "pdf:$PDF_DIR"; else echo jobs; fi; }

# Where the service writes tempOV.JPG (the attacks plant things there), and
# the attacks' 999 copies of the largest label a queue takes: natively on
# ORVIC, whose driver makes copies, and ORVI, whose driver does not (1 m
# long and 104 mm wide, their printhead, at 306 dpi); under Wine 5000 x 5000
# dots (the most pixels a picture may have) on a cups-pdf queue kept
# stopped, whose held job shows what was spooled.
public_dir_of() {
  if [ "$1" = wine ]; then echo "$WINEPREFIX/drive_c/users/Public"; else echo "$PWD/$out/$1-attacks-drive/C/Users/Public"; fi
}
attack_options() {
  if [ "$1" = wine ]; then
    echo "--copies-queue ORVIHELD --cups-held --pdf-dir $PDF_DIR --server-pid $(wineserver_pid) --big-label 5000x5000"
  else
    echo "--copies-queue ORVIC --plain-queue ORVI --big-label 12000x1248"
  fi
}

# (wineserver_pid comes from tests/wine/lib.sh, sourced by wine_campaign.)

# Every print the soak answered must come out of cups-pdf: waits for them
# (up to 10 minutes, cups-pdf renders each page) and writes "came answered".
count_load_pdfs() {  # the PDF list before the soak
  local before=$1 answered count=0
  answered=$($PY -c "import json,sys; print(json.load(open(sys.argv[1])).get('prints_answered', 0))" \
    "$out/wine-load.json" 2>/dev/null || echo 0)
  for _ in $(seq 600); do
    count=$(comm -13 <(echo "$before") <(pdfs_now) | while read -r f; do [ -s "$f" ] && echo; done | wc -l)
    [ "$count" -ge "$answered" ] && break
    sleep 1
  done
  echo "$count $answered" >"$out/wine-load.pdfs"
}

# The Windows program's campaigns: Wine's lock, the prefix and CUPS of the
# Wine checks (tests/wine/lib.sh, which also takes the port's lock). The
# PDFs of the run are removed afterwards.
wine_campaign() {  # load seconds, connections
  exec 7>/tmp/orvi-wine.lock
  flock 7
  source tests/wine/lib.sh >/dev/null
  WIN_BUILD=build/$win_preset
  wine_used=1
  cups_ready ORVI
  cups_ready ORVIHELD 2>/dev/null
  cupsdisable ORVIHELD
  wine_prefix_ready
  wine_stop_all
  local before
  before=$(pdfs_now)
  campaign_steps wine "$1" "$2"
  comm -13 <(echo "$before") <(pdfs_now) | xargs -r rm -f
  wine_stop_all
  cancel -a ORVIHELD 2>/dev/null
  lpadmin -x ORVIHELD
  flock -u 8
  flock -u 7
}
