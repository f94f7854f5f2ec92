# The measures of scripts/bench, the same for the native service and the
# Windows program under Wine: listing with wrk against the bare server,
# printing against the floor program, refusals and peak memory. Each answer
# is checked; a measure whose work failed gets its reason instead of a
# figure (figures.sh).

wait_port() {  # wait_port PORT: up to 120 s (under Wine the bind is retried while TIME_WAIT lasts)
  for _ in $(seq 600); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.2; done
  return 1
}
stop_pid() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
# Peak resident memory (VmHWM, KiB) of a process.
hwm_kb() { awk '/VmHWM/ {print $2}' "/proc/$1/status"; }

# One wrk turn of TURN seconds: wrk_turn PORT CONNECTIONS EXPECTED_BODY FILE
# appends "answers seconds" to FILE; on any answer that is
# not a 200 with the expected bytes, or any socket error, prints why and
# fails.
wrk_turn() {
  local port=$1 connections=$2 expected=$3 file=$4 threads=2 out
  [ "$connections" -eq 1 ] && threads=1
  out=$(BENCH_EXPECTED_BODY=$expected wrk -t$threads -c"$connections" -d"${TURN}s" --timeout 10s \
    -s "$ROOT/bench/get_printers.lua" "http://127.0.0.1:$port/ovapi/GetPrinters" 2>&1) || {
    echo "wrk failed: $(tail -1 <<<"$out")"; return 1; }
  awk -v file="$file" '
    $1 == "answers" {answers = $2} $1 == "wrong" {wrong = $2} $1 == "seconds" {seconds = $2}
$1 == "errors" {errors = $0; sub(/^errors /, "", errors); n = $3 + $5 + $7 + $9 + $11}
    END {
      if (answers == "") {print "wrk reported nothing"; exit 1}
      if (answers == 0) {print "no answer in " seconds " s"; exit 1}
      if (wrong > 0) {print wrong " of " answers " answers were not a 200 with the expected list"; exit 1}
      if (n > 0) {print "socket errors: " errors; exit 1}
      print answers, seconds >>file
    }' <<<"$out"
}

# Requests per second over the turns in FILE; and the mean latency (ms) of
# turns on one connection, where requests follow each other: the time of the
# turns over their answers.
turns_rps() { awk '{a += $1; s += $2} END {printf "%.2f\n", a / s}' "$1"; }
turns_latency_ms() { awk '{a += $1; s += $2} END {printf "%.3f\n", s * 1000 / a}' "$1"; }

# listing NAME EXPECTED_BODY BARE_PORT: wrk with 8, 64 and 1 connections
# against the service on PORT and the bare server on BARE_PORT, in turns
# (ROUNDS of each), so that load from other work falls on both alike.
# Figures NAME_{service,bare}_{rps8,rps64,latency1}.
listing() {
  local name=$1 expected=$2 bare_port=$3 round side port c why
  for ((round = 0; round < ROUNDS; round++)); do
    for side in service bare; do
      port=$PORT; [ $side = bare ] && port=$bare_port
      for c in 8 64 1; do
        failed "${name}_${side}_c$c" && continue
        why=$(wrk_turn "$port" $c "$expected" "$work/turns/${name}_${side}_c$c") ||
          fail_fig "${name}_${side}_c$c" "$why"
      done
    done
  done
  for side in service bare; do
    for c in 8 64 1; do
      local turns=$work/turns/${name}_${side}_c$c
      if failed "${name}_${side}_c$c"; then
        cp "$work/why/${name}_${side}_c$c" "$work/why/${name}_${side}_$([ $c = 1 ] && echo latency1 || echo rps$c)"
      elif [ $c = 1 ]; then
        set_fig "${name}_${side}_latency1" "$(turns_latency_ms "$turns")"
      else
        set_fig "${name}_${side}_rps$c" "$(turns_rps "$turns")"
      fi
    done
  done
}

fail_listing() {  # NAME REASON: every listing figure of NAME
  local side figure
  for side in service bare; do
    for figure in rps8 rps64 latency1; do fail_fig "${1}_${side}_$figure" "$2"; done
  done
}

# One PrintImage request: post BODY_FILE [QUEUE]; prints the time in ms.
# Fails, saying why, unless the answer is a 200 with the bytes of
# EXPECTED_FILE.
# A third argument is added to the query (the queue is always ORVI).
post_print() {
  local body=$1 expected=$2 query=printName=ORVI${3:+&$3} answer
  answer=$(curl -s -m 300 -o "$work/answer" -w '%{http_code} %{time_total}' -H "Content-Type: text/plain" \
    -H 'Expect:' --data-binary @"$body" "http://127.0.0.1:$PORT/ovapi/PrintImage?$query") || true
  if [ "${answer%% *}" != 200 ] || ! cmp -s "$work/answer" "$expected"; then
    echo "PrintImage of $(basename "$body") answered ${answer%% *} $(head -c 80 "$work/answer" | tr -d '\n\t')"
    return 1
  fi
  awk -v t="${answer#* }" 'BEGIN {printf "%.2f\n", t * 1000}'
}

# printing NAME PRINTS FLOOR... PNG JPG: PrintImage of both labels against the
# floor command (FLOOR QUEUE IMAGE: the floor program in its turns mode), one
# print of each in turn, PRINTS times per label. Both stay up between their
# turns, and each print runs while the spooler still renders the one before
# it, whichever side made that one. One untimed request first, as the floor
# makes one untimed print. Figures NAME_{print,floor}_{png,jpg} (median and
# 99th percentile) and NAME_pages: pages sent to the queue by both.
printing() {
  local name=$1 prints=$2 png=${@: -2:1} jpg=${@: -1} i kind why t image side
  local floor=("${@:3:$#-4}")
  local pages=0
  for kind in png jpg; do
    : >"$work/turns/${name}_print_$kind"
    : >"$work/turns/${name}_floor_$kind"
    why=$(post_print "$work/body.$kind" "$work/printed.answer" 2>&1) || fail_fig "${name}_print_$kind" "$why"
    pages=$((pages + 1))
  done
  for kind in png jpg; do
    image=$png; [ $kind = jpg ] && image=$jpg
    coproc FLOOR { "${floor[@]}" ORVI "$image" 2>"$work/floor.err"; }
    # Its pipes as plain descriptors: a coprocess's own are closed in the
    # subshell that asks for a turn.
    local floor_in floor_out floor_pid=$FLOOR_PID
    exec {floor_in}>&"${FLOOR[1]}" {floor_out}<&"${FLOOR[0]}"
    eval "exec ${FLOOR[1]}>&- ${FLOOR[0]}<&-"
    pages=$((pages + 1))  # its untimed print
    for ((i = 0; i < prints; i++)); do
      if ! failed "${name}_floor_$kind"; then
        # The turn is asked for in a subshell: a floor that has ended takes
        # it down with SIGPIPE, not the script.
        if (echo >&"$floor_in") 2>/dev/null && read -r -t 300 t <&"$floor_out" && is_number "${t%$'\r'}"; then
          echo "${t%$'\r'}" >>"$work/turns/${name}_floor_$kind"
          pages=$((pages + 1))
        else
          fail_fig "${name}_floor_$kind" "the floor program failed: $(tr -d '\r' <"$work/floor.err" | tail -1)"
        fi
      fi
      failed "${name}_print_$kind" && continue
      if t=$(post_print "$work/body.$kind" "$work/printed.answer"); then
        echo "$t" >>"$work/turns/${name}_print_$kind"
        pages=$((pages + 1))
      else
        fail_fig "${name}_print_$kind" "$t"
      fi
    done
    exec {floor_in}>&- {floor_out}<&-
    wait "$floor_pid" 2>/dev/null || true
  done
  set_fig "${name}_pages" "$pages"
  for kind in png jpg; do
    for side in print floor; do
      failed "${name}_${side}_$kind" || set_fig "${name}_${side}_$kind" "$(percentiles "$work/turns/${name}_${side}_$kind")"
    done
  done
}

# memory_and_refusals NAME START STOP PID: each body in a process of its
# own (START starts it and sets service_pid, STOP ends it, PID prints the
# process to read): the rise of its peak memory over the one request, and
# its answer checked. Then, in the process of the 12000 x 12000 picture,
# that picture and a body refused at its first bytes take turns,
# REFUSALS times each. Figures NAME_rise_BODY (KiB), NAME_answer_BODY (ms),
# NAME_refused_{bomb,badhead} (median ms), NAME_memory_pages.
memory_and_refusals() {
  local name=$1 start=$2 stop=$3 pid_of=$4 body expected before after t pid i kind pages=0
  for body in png big commas20 commas60 bomb badhead; do
    case $body in
      png | big) expected=$work/printed.answer ;;
      commas*) expected=$work/commas.answer ;;
      *) expected=$work/$body.answer ;;
    esac
    if ! $start; then fail_fig "${name}_rise_$body" "the program did not listen"; continue; fi
    if ! pid=$($pid_of); then
      fail_fig "${name}_rise_$body" "no process to read its peak memory from"
      $stop
      continue
    fi
    curl -s -o /dev/null --data "" "http://127.0.0.1:$PORT/ovapi/GetPrinters" || true
    before=$(hwm_kb "$pid")
    if t=$(post_print "$work/body.$body" "$expected"); then
      after=$(hwm_kb "$pid")
      set_fig "${name}_rise_$body" $((after - before))
      set_fig "${name}_answer_$body" "$t"
      case $body in png | big) pages=$((pages + 1)) ;; esac
    else
      fail_fig "${name}_rise_$body" "$t"
    fi
    if [ $body = bomb ]; then
      : >"$work/turns/${name}_refused_bomb"
      : >"$work/turns/${name}_refused_badhead"
      for ((i = 0; i < REFUSALS; i++)); do
        for kind in bomb badhead; do
          failed "${name}_refused_bomb" && break 2
          if t=$(post_print "$work/body.$kind" "$work/$kind.answer"); then
            echo "$t" >>"$work/turns/${name}_refused_$kind"
          else
            fail_fig "${name}_refused_bomb" "$t"
          fi
        done
      done
      if ! failed "${name}_refused_bomb"; then
        set_fig "${name}_refused_bomb" "$(percentiles "$work/turns/${name}_refused_bomb" | cut -d' ' -f1)"
        set_fig "${name}_refused_badhead" "$(percentiles "$work/turns/${name}_refused_badhead" | cut -d' ' -f1)"
      fi
    fi
    $stop
  done
  set_fig "${name}_memory_pages" "$pages"
}

# copies NAME ROUNDS START STOP CHECK: what COPIES copies of the PNG label
# cost as one request (copies=COPIES: one job of COPIES pages) against
# COPIES single requests of the same label, one after the other as a page
# would send them. Each round runs in a fresh process (START, STOP), the
# two in an order that alternates between rounds so that load from other
# work falls on both; then CHECK ROUND verifies what reached the spooler:
# one job of COPIES pages and COPIES jobs of one page, every page the same
# dots. Figures NAME_copies_one and NAME_copies_singles (ms, summed over the
# rounds' answer times), NAME_copies_pages (what CHECK found).
copies() {
  local name=$1 rounds=$2 start=$3 stop=$4 check=$5 round side i t one=0 singles=0 why
  for ((round = 1; round <= rounds; round++)); do
    if ! $start; then fail_fig "${name}_copies_one" "the program did not listen"; return; fi
    for side in $( ((round % 2)) && echo "one singles" || echo "singles one"); do
      if [ $side = one ]; then
        t=$(post_print "$work/body.png" "$work/printed.answer" "copies=$COPIES") ||
          { fail_fig "${name}_copies_one" "$t"; break; }
        one=$(awk -v a="$one" -v b="$t" 'BEGIN {printf "%.2f", a + b}')
      else
        for ((i = 0; i < COPIES; i++)); do
          t=$(post_print "$work/body.png" "$work/printed.answer") || { fail_fig "${name}_copies_one" "$t"; break 2; }
          singles=$(awk -v a="$singles" -v b="$t" 'BEGIN {printf "%.2f", a + b}')
        done
      fi
    done
    $stop
    failed "${name}_copies_one" && return
    why=$($check "$round") || { fail_fig "${name}_copies_one" "$why"; return; }
    set_fig "${name}_copies_pages" "$why"
  done
  set_fig "${name}_copies_one" "$one"
  set_fig "${name}_copies_singles" "$singles"
}

# Voluntary context switches of each thread of process PID, "TID COUNT" a
# line: each is one time the thread went to sleep and was woken again.
thread_switches() {
  local t
  for t in /proc/"$1"/task/*; do
    echo "${t##*/} $(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null)"
  done
}

# idle_wakeups NAME PID: how often the service's threads wake up while no
# request comes, over IDLE_SECONDS after one listing and a few quiet seconds
# (its connection closed), per minute. Figures NAME_idle_loop (the main
# thread, which runs the tray's message loop), NAME_idle_others (every other
# thread together) and NAME_idle_threads (the threads that woke, TID:COUNT).
idle_wakeups() {
  local name=$1 pid=$2 before after
  curl -s -o /dev/null --data "" "http://127.0.0.1:$PORT/ovapi/GetPrinters" ||
    { fail_fig "${name}_idle_others" "the program did not answer"; return; }
  sleep 7
  before=$(thread_switches "$pid" | sort)
  sleep "$IDLE_SECONDS"
  after=$(thread_switches "$pid" | sort)
  [ -n "$after" ] || { fail_fig "${name}_idle_others" "the program ended while idle"; return; }
  join <(echo "$before") <(echo "$after") | awk -v pid="$pid" -v s="$IDLE_SECONDS" -v work="$work" -v n="$name" '
    { d = ($3 - $2) * 60 / s; if ($1 == pid) loop += d; else others += d
      if (d > 0) woke = woke sprintf("%s%s:%.0f", woke == "" ? "" : " ", $1 == pid ? "main" : $1, d) }
    END {
      printf "%.0f\n", loop > (work "/fig/" n "_idle_loop")
      printf "%.0f\n", others > (work "/fig/" n "_idle_others")
      print (woke == "" ? "none" : woke) > (work "/fig/" n "_idle_threads") }'
}

# log_cost NAME ROUNDS START STOP LISTING: what the log file costs. The
# program runs with its log file and with --no-log-file (START passes the
# switch on), in turns, ROUNDS times: in each, one wrk turn of 8
# connections (answers checked against LISTING) and LOG_PRINTS prints of
# the PNG label. Figures NAME_{logfile,nolog}_rps8 (requests/s) and
# NAME_{logfile,nolog}_print (median ms).
log_cost() {
  local name=$1 rounds=$2 start=$3 stop=$4 listing=$5 round side i t why switch
  for side in logfile nolog; do
    : >"$work/turns/${name}_${side}_c8"
    : >"$work/turns/${name}_${side}_print"
  done
  for ((round = 0; round < rounds; round++)); do
    for side in logfile nolog; do
      switch=; [ $side = nolog ] && switch=--no-log-file
      if ! $start $switch; then
        fail_fig "${name}_${side}_rps8" "the program did not listen"
        fail_fig "${name}_${side}_print" "the program did not listen"
        $stop
        continue
      fi
      if ! failed "${name}_${side}_rps8"; then
        why=$(wrk_turn "$PORT" 8 "$listing" "$work/turns/${name}_${side}_c8") || fail_fig "${name}_${side}_rps8" "$why"
      fi
      for ((i = 0; i < LOG_PRINTS; i++)); do
        failed "${name}_${side}_print" && break
        if t=$(post_print "$work/body.png" "$work/printed.answer"); then
          echo "$t" >>"$work/turns/${name}_${side}_print"
        else
          fail_fig "${name}_${side}_print" "$t"
        fi
      done
      $stop
    done
  done
  for side in logfile nolog; do
    failed "${name}_${side}_rps8" || set_fig "${name}_${side}_rps8" "$(turns_rps "$work/turns/${name}_${side}_c8")"
    failed "${name}_${side}_print" ||
      set_fig "${name}_${side}_print" "$(percentiles "$work/turns/${name}_${side}_print" | cut -d' ' -f1)"
  done
}
