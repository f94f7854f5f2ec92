# Writes the record of one scripts/bench run (Markdown, on standard output)
# from the figures in $work. Sourced by scripts/bench after the measures.

# Field N of a figure of several numbers, or what became of the figure.
part() {
  local value
  value=$(fig "$1")
  if failed "$1" || [ "$value" = "not measured" ]; then echo "$value"; else cut -d' ' -f"$2" <<<"$value"; fi
}
row() {
  local line="|" cell
  for cell in "$@"; do line+=" ${cell//|/\\|} |"; done
  echo "$line"
}
symbol() { if [ "$1" = ">=" ]; then echo "≥"; else echo "≤"; fi; }
# A goal row: MEASURE PRODUCT BASELINE_TEXT BASELINE OP LIMIT: the ratio
# product / baseline judged against the limit (OP "none": shown only).
ratio_row() {
  local r
  r=$(ratio "$2" "$4")
  if [ "$5" = none ]; then
    row "$1" "$2" "$3 $4" "$r" "none (beside the native goal)" ""
  else
    row "$1" "$2" "$3 $4" "$r" "$(symbol "$5") $6" "$(judge "$r" "$5" "$6")"
  fi
}
# Peak memory row: MEASURE RISE_KEY BODY_FILE PICTURE_KEY(or -): (rise -
# decoded picture) / body size, at most 2; the request's answer time beside.
memory_row() {
  local rise picture=0 body_kb beyond r picture_text="no picture decoded" answered
  rise=$(fig "$2")
  answered=$(fig "${2/_rise_/_answer_}")
  body_kb=$(( $(stat -c %s "$3") / 1024 ))
  if [ "$4" != - ]; then
    picture=$(fig "$4")
    picture_text="decoded picture (floor) $picture"
  fi
  if is_number "$rise" && is_number "$picture"; then
    beyond=$((rise - picture))
    r=$(ratio "$beyond" "$body_kb")
  else
    r=n/a
  fi
  is_number "$rise" && rise="$rise (answered in $answered ms)"
  row "$1 ($body_kb KiB body)" "$rise" "$picture_text" "$r × body beyond the picture" "≤ 2" "$(judge "$r" "<=" 2)"
}

results_table() {  # NAME: native or wine
  local n=$1 lat op=">="
  [ "$n" = wine ] && op=none
  row "Measure" "Product" "Baseline" "Ratio" "Goal" "Met"
  echo "|---|---|---|---|---|---|"
  if [ "$n" = native ]; then
    while read -r size ours theirs r; do
      [ "$size" = text_bytes ] && continue
      row "Base64Decode, $size bytes of text (ms, best of interleaved runs)" "$ours" \
        "OpenSSL EVP_DecodeBlock $theirs" "$r (OpenSSL / ours)" "≥ 1" "$(judge "$r" ">=" 1)"
    done <"$work/base64.txt"
  fi
  lat=$(fig "${n}_service_latency1")
  if [ "$n" = native ]; then
    row "GetPrinters, 1 kept-alive connection, mean latency (ms)" "$lat" \
      "bare cpp-httplib $(fig native_bare_latency1); before TCP_NODELAY $BEFORE_LATENCY_MS" \
      "$(ratio "$lat" "$(fig native_bare_latency1)") (ours / bare)" "≤ 1 ms" "$(judge "$lat" "<=" 1)"
  else
    row "GetPrinters, 1 kept-alive connection, mean latency (ms)" "$lat" \
      "bare cpp-httplib under Wine $(fig wine_bare_latency1)" \
      "$(ratio "$lat" "$(fig wine_bare_latency1)") (ours / bare)" "none (beside the native goal)" ""
  fi
  local idle
  idle=$(fig "${n}_idle_others")
  if [ "$n" = native ]; then
    row "Idle: wake-ups per minute of the threads other than the tray's message loop" "$idle" \
      "before the accepting thread slept $BEFORE_IDLE_WAKEUPS" "" "0" "$(judge "$idle" "<=" 0)"
  else
    row "Idle: wake-ups per minute of the threads other than the tray's message loop" "$idle" "" "" "0" \
      "$(judge "$idle" "<=" 0)"
  fi
  failed "${n}_idle_others" ||
    row "↳ the message loop's thread; the threads that woke (thread: per minute)" "$(fig "${n}_idle_loop")" \
      "$(fig "${n}_idle_threads")" "" "" ""
  ratio_row "GetPrinters, 8 connections (requests/s)" "$(fig "${n}_service_rps8")" "bare cpp-httplib" \
    "$(fig "${n}_bare_rps8")" "$op" 0.9
  [ "$n" = native ] && ratio_row "GetPrinters, 8 connections (requests/s), against the rate before TCP_NODELAY" \
    "$(fig native_service_rps8)" "recorded" "$BEFORE_RPS8" ">=" 20
  ratio_row "GetPrinters, 64 connections (requests/s)" "$(fig "${n}_service_rps64")" "bare cpp-httplib" \
    "$(fig "${n}_bare_rps64")" "$op" 0.9
  ratio_row "GetPrinters, 8 connections (requests/s), with the log file" "$(fig "${n}_logfile_rps8")" \
    "--no-log-file" "$(fig "${n}_nolog_rps8")" ">=" 0.95
  ratio_row "PrintImage PNG, median ms, with the log file" "$(fig "${n}_logfile_print")" "--no-log-file" \
    "$(fig "${n}_nolog_print")" "<=" 1.02
  local kind label bytes
  for kind in png jpg; do
    label=PNG bytes=$PNG_BYTES; [ $kind = jpg ] && label=JPEG bytes=$JPG_BYTES
    ratio_row "PrintImage $label ($bytes bytes), median ms" "$(part "${n}_print_$kind" 1)" "floor" \
      "$(part "${n}_floor_$kind" 1)" "<=" 1.2
    ratio_row "PrintImage $label, 99th percentile ms" "$(part "${n}_print_$kind" 2)" "floor" \
      "$(part "${n}_floor_$kind" 2)" "<=" 1.2
  done
  ratio_row "12000 x 12000 PNG refused ($(stat -c %s "$work/bomb.png") bytes), median answer ms" \
    "$(fig "${n}_refused_bomb")" "same body, signature broken" "$(fig "${n}_refused_badhead")" "<=" 1.2
  memory_row "12000 x 12000 PNG refused, peak memory rise KiB" "${n}_rise_bomb" "$work/body.bomb" -
  row "↳ beside it: the same body with its signature broken; a label PNG" \
    "" "$(fig "${n}_rise_badhead") KiB, $(fig "${n}_answer_badhead") ms; $(fig "${n}_rise_png") KiB, $(fig "${n}_answer_png") ms" "" "" ""
  memory_row "10 MB label body, peak memory rise KiB" "${n}_rise_big" "$work/body.big" "${n}_floor_peak_big"
  memory_row "20 MB of commas, peak memory rise KiB" "${n}_rise_commas20" "$work/body.commas20" -
  memory_row "60 MB of commas, peak memory rise KiB" "${n}_rise_commas60" "$work/body.commas60" -
  local rounds=$COPIES_ROUNDS; [ "$n" = wine ] && rounds=$WINE_COPIES_ROUNDS
  row "$COPIES copies of the PNG label: one request with copies=$COPIES (one job), answer ms summed over $rounds round(s)" \
    "$(fig "${n}_copies_one")" "$COPIES single requests, answers summed $(fig "${n}_copies_singles")" \
    "$(ratio "$(fig "${n}_copies_one")" "$(fig "${n}_copies_singles")") (one / singles)" "none (measured)" ""
  failed "${n}_copies_one" || row "↳ reached the spooler" "" "$(fig "${n}_copies_pages")" "" "" ""
}

documents_table() {
  local dpi
  row "Measure" "Product" "Baseline" "Ratio" "Goal" "Met"
  echo "|---|---|---|---|---|---|"
  for dpi in 203 300; do
    ratio_row "renderDocument of a 4 x 6 in PDF at $dpi dpi ($(fig "documents_canvas_$dpi") dots), median ms of $DOCUMENT_ROUNDS" \
      "$(fig "documents_render_$dpi")" "PDF.js alone, same page and canvas size" "$(fig "documents_pdfjs_$dpi")" "<=" 1.3
  done
  row "a 40-page PDF printed through printDocument (render, send, spooler), ms per label" \
    "$(fig documents_batch_print)" "renderDocument of the same 40 pages $(fig documents_batch_render)" \
    "$(ratio "$(fig documents_batch_print)" "$(fig documents_batch_render)") (printed / rendered)" "none (measured)" ""
  failed documents_batch_print || row "↳ reached the spooler" "" "$(fig documents_batch_jobs) jobs of one page, on the 203-dpi queue" "" "" ""
}

cpu=$(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)
mem=$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)
cat <<EOF
# Performance

What a request costs beyond the work it cannot avoid, measured by \`scripts/bench\` against
baselines taken in the same run, natively and with the Windows program under Wine. Regenerate
with \`bash scripts/bench\` (about fifteen minutes; it rewrites this file). A figure whose work
failed (a wrong answer, a socket error, a page that did not come out) is reported as failed,
with the reason, instead of a number.

## Machine and run

| | |
|---|---|
| date | $(date -u '+%Y-%m-%d %H:%M UTC') |
| CPU | $cpu, $(nproc) hardware threads (\`nproc\`) |
| load average | $load when the run began, $(cut -d' ' -f1-3 /proc/loadavg) when it ended (other builds and Wine checks share the machine; the measures take turns with their baselines so that such load falls on both) |
| memory | $mem |
| system | $(. /etc/os-release; echo "$PRETTY_NAME"), kernel $(uname -r) |
| compilers | native: $(c++ --version | head -1) with \`-O3\` (preset \`bench\`, Release); Windows: MinGW-w64, preset \`bench-$WIN_PRESET\` (the \`$WIN_PRESET\` build with the benchmark programs) |
| Wine | $("$WINE_LOADER" --version 2>/dev/null || echo unknown), $([ "$WIN_PRESET" = win64 ] && echo "64-bit loader: this kernel cannot execute 32-bit programs, so the 64-bit build of the same sources ran" || echo "32-bit loader: the 32-bit programs ran") |
| knobs | BENCH_SECONDS=$TURN BENCH_ROUNDS=$ROUNDS BENCH_PRINTS=$PRINTS BENCH_WINE_PRINTS=$WINE_PRINTS BENCH_REFUSALS=$REFUSALS BENCH_DOCUMENT_ROUNDS=$DOCUMENT_ROUNDS |

## Native results

The native \`ORVIPrintService\` (stand-in spooler, $NATIVE_QUEUES queues).

EOF
results_table native
cat <<EOF

## Carrier labels in chromium

The client library in Debian's headless chromium against the native service (\`-O3\`): a 4 × 6 inch
carrier PDF rendered as the label the printer gets (\`renderDocument\`: the printer's resolution and
capabilities asked of the service, the page drawn by PDF.js at the printer's dots, the threshold,
the turn for the printer) against PDF.js alone opening the same bytes and drawing the page on a
canvas of the same size; and a 40-page PDF printed through \`printDocument\`, one job per label.

EOF
documents_table
cat <<EOF

## Under Wine

The real \`ORVIPrintService.exe\` ($WIN_PRESET) under Wine, $(fig wine_queues) CUPS queues, printing with GDI+
and Wine's PostScript driver to a cups-pdf queue; the baselines are the Windows builds of the
bare server and of the floor program under the same Wine. PDFs that came out of cups-pdf for the
prints, floor runs and memory measures: $(fig wine_pdfs).

EOF
results_table wine
echo
