# The Windows part of scripts/bench: the same measures against the Windows
# program under Wine (WIN_BIN, the 32-bit build where the kernel runs it),
# printing through CUPS to cups-pdf queues, beside the Windows floor program
# and the Windows build of the bare server. A print counts only when its
# PDF came out of cups-pdf.

WINE_QUEUE_TOTAL=10  # queues listed, as natively
wine_bench_queues=()
wine_pdfs_before=

# Z:\ is the root of the Linux file system under Wine.
windows_path() { echo "Z:${1//\//\\}"; }
floor_wine() { wine "$WIN_BIN/bench/bench_print_floor.exe" --turns "$1" "$(windows_path "$2")"; }
floor_wine_peak() { wine "$WIN_BIN/bench/bench_print_floor.exe" --peak ORVI "$(windows_path "$1")"; }

start_wine() {  # [--no-log-file]
  wine "$WIN_BIN/print_service/ORVIPrintService.exe" "$@" >"$work/wine_service.log" 2>&1 &
  service_pid=$!
  wait_port "$PORT"
}
stop_wine() { wine_stop_all; wait "$service_pid" 2>/dev/null || true; }
# The Windows process of the program: the child of the shell that ran
# `wine` (the loader becomes the program's process).
wine_pid() {
  local pid
  pid=$(pgrep -P "$service_pid" | head -1)
  [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q 'ORVIPrintService.exe' && echo "$pid"
}

# Waits for the pages sent to cups-pdf since the Wine part began; prints
# how many came out.
pdfs_out() {
  local expected=$1 count=0
  for _ in $(seq 300); do
    count=$(comm -13 <(echo "$wine_pdfs_before") <(pdfs_now) | while read -r f; do [ -s "$f" ] && echo; done | wc -l)
    [ "$count" -ge "$expected" ] && break
    sleep 1
  done
  echo "$count"
}

# Temporary cups-pdf queues up to WINE_QUEUE_TOTAL in all, and the PDFs of
# the run, are removed at the end (scripts/bench's clean-up calls this).
wine_cleanup() {
  wine_stop_all
  for q in "${wine_bench_queues[@]+"${wine_bench_queues[@]}"}"; do lpadmin -x "$q" 2>/dev/null || true; done
  [ -n "$wine_pdfs_before" ] && comm -13 <(echo "$wine_pdfs_before") <(pdfs_now) | xargs -r rm -f
  return 0
}

# Copies under Wine: the PDFs of a round are those that came out of
# cups-pdf since it began.
start_wine_copies() { copies_mark=$(pdfs_now); start_wine; }
# One PDF of COPIES pages and COPIES PDFs of one page (pdfinfo), once
# COPIES + 1 have come out (up to 5 minutes: cups-pdf renders each job).
check_wine_copies() {
  local want=$((COPIES + 1)) new=() sizes pdf p _
  for _ in $(seq 300); do
    mapfile -t new < <(comm -13 <(echo "$copies_mark") <(pdfs_now))
    [ "${#new[@]}" -ge "$want" ] && break
    sleep 1
  done
  sleep 2  # cups-pdf finishes a file after creating it
  sizes=$(for pdf in "${new[@]}"; do
    p=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
    echo "${p:-unreadable}"
  done | sort | uniq -c | sort -k2n | awk '{printf "%s%d x %s", (NR > 1 ? ", " : ""), $1, $2}')
  [ "$sizes" = "$COPIES x 1, 1 x $COPIES" ] ||
    { echo "PDFs out of cups-pdf (count x pages): ${sizes:-none}, expected $COPIES x 1, 1 x $COPIES"; return 1; }
  echo "1 PDF of $COPIES pages and $COPIES PDFs of 1 page out of cups-pdf"
}

wine_part() {
  exec 7>/tmp/orvi-wine.lock
  flock 7
  source "$ROOT/tests/wine/lib.sh" >/dev/null  # the prefix, CUPS; also takes the port's lock
  cups_ready ORVI || { echo "CUPS is not ready"; return 1; }
  local have n pages out image kind floor_kb floor_pages=0 pid
  have=$(lpstat -p 2>/dev/null | grep -c '^printer' || true)
  for ((n = 1; n <= WINE_QUEUE_TOTAL - have; n++)); do
    lpadmin -p "ORVIBench$n" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd && wine_bench_queues+=("ORVIBench$n")
  done
  wine_prefix_ready || { echo "Wine could not make its prefix"; return 1; }
  wine_stop_all
  wine_pdfs_before=$(pdfs_now)

  memory_and_refusals wine start_wine stop_wine wine_pid
  for kind in png big; do
    image=$work/label.png; [ $kind = big ] && image=$work/label_big.png
    if floor_kb=$(floor_wine_peak "$image" 2>/dev/null | tr -d '\r') && is_number "$floor_kb"; then
      set_fig "wine_floor_peak_$kind" "$floor_kb"
      floor_pages=$((floor_pages + 1))
    else
      fail_fig "wine_floor_peak_$kind" "the floor program could not print $(basename "$image")"
    fi
  done

  if start_wine; then
    printing wine "$WINE_PRINTS" floor_wine "$work/label.png" "$work/label.jpg"
  else
    fail_fig wine_print_png "the program did not listen"
  fi
  stop_wine
  pages=$floor_pages
  for f in wine_pages wine_memory_pages; do is_number "$(fig $f)" && pages=$((pages + $(fig $f))); done
  out=$(pdfs_out "$pages")
  set_fig wine_pdfs "$out of $pages"
  if [ "$out" -lt "$pages" ]; then
    for f in print_png print_jpg floor_png floor_jpg rise_png rise_big floor_peak_png floor_peak_big; do
      fail_fig "wine_$f" "$out of $pages pages came out of cups-pdf"
    done
  fi

  copies wine "$WINE_COPIES_ROUNDS" start_wine_copies stop_wine check_wine_copies

  if start_wine; then
    curl -s --data "" "http://127.0.0.1:$PORT/ovapi/GetPrinters" >"$work/wine_printers.json" || true
    set_fig wine_queues "$(grep -c '"name"' "$work/wine_printers.json" || true)"
    wine "$WIN_BIN/bench/bench_bare_server.exe" "$BARE_PORT" "$(windows_path "$work/wine_printers.json")" \
      >/dev/null 2>&1 &
    if wait_port "$BARE_PORT"; then
      listing wine "$work/wine_printers.json" "$BARE_PORT"
    else
      fail_listing wine "the bare server did not listen under Wine"
    fi
    if pid=$(wine_pid); then idle_wakeups wine "$pid"; else fail_fig wine_idle_others "no process to watch"; fi
  else
    fail_listing wine "the program did not listen"
  fi
  stop_wine

  log_cost wine "$WINE_LOG_ROUNDS" start_wine stop_wine "$work/wine_printers.json"
}
