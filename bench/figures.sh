# Figures of one scripts/bench run, kept as files in $work so that every
# part of the run can set them: $work/fig/NAME holds a figure, and
# $work/why/NAME the reason when the work behind it failed. A failed figure
# is reported as failed, never as a number.

set_fig() { echo "$2" >"$work/fig/$1"; }
fail_fig() { [ -s "$work/why/$1" ] || echo "$2" >"$work/why/$1"; }
failed() { [ -s "$work/why/$1" ]; }
# The figure, or what became of it.
fig() {
  if failed "$1"; then
    echo "failed: $(cat "$work/why/$1")"
  elif [ -s "$work/fig/$1" ]; then
    cat "$work/fig/$1"
  else
    echo "not measured"
  fi
}
is_number() { [[ $1 =~ ^-?[0-9]+(\.[0-9]+)?$ ]]; }
# a / b with two decimals; "n/a" unless both are numbers and b is not 0.
ratio() {
  if is_number "$1" && is_number "$2"; then
    awk -v a="$1" -v b="$2" 'BEGIN {if (b != 0) printf "%.2f", a / b; else print "n/a"}'
  else
    echo "n/a"
  fi
}
# Whether the value meets the goal: judge VALUE OP LIMIT with OP <= or >=.
judge() {
  is_number "$1" || { echo "no"; return; }
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {
    ok = (op == "<=") ? v <= l : v >= l
    print ok ? "yes" : "no" }'
}
# median and 99th percentile (nearest rank) of the numbers in file $1.
percentiles() {
  tr -d '\r' <"$1" | sort -g | awk '{v[NR] = $1} END {m = int((NR + 1) / 2); p = int(NR * 0.99 + 0.999);
    if (p > NR) p = NR; printf "%.1f %.1f\n", v[m], v[p]}'
}
