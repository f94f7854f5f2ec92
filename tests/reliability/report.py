"""Writes docs/RELIABILITY.md from the results of scripts/reliability.

usage: report.py OUTDIR [FUZZ_ONLY]"""
import datetime
import json
import os
import platform
import re
import sys

out = sys.argv[1]
fuzz_again = len(sys.argv) > 2 and sys.argv[2] != ""
failures = []
lines = []
goals = []  # (goal, figure, met): the goals of the campaigns, shown at the top


def goal(what, figure, met):
    goals.append((what, figure, "yes" if met else "no"))


def w(text=""):
    lines.append(text)


def read(name, default=""):
    path = os.path.join(out, name)
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else default


def read_json(name, default):
    text = read(name)
    try:
        return json.loads(text) if text.strip() else default
    except ValueError:
        return default


settings = read_json("settings.json", {})
BUILDS = ("native", "sanitize", "wine")
BUILD_TITLES = {"native": "Native build", "sanitize": "Sanitize build",
                "wine": "Windows program under Wine (%s build)" % settings.get("win_preset", "?")}


def cpu_model():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def mem_total():
    for line in open("/proc/meminfo"):
        if line.startswith("MemTotal"):
            return "%d MB" % (int(line.split()[1]) // 1024)
    return "unknown"


def load_section(name, asked, judge_rss):
    failed_before = len(failures)
    load_section_body(name, asked, judge_rss)
    data = read_json(name + "-load.json", {})
    if not data:
        goal("Soak, %s: no wrong or lost answer; memory, threads and descriptors flat" % BUILD_TITLES[name],
             "no results", False)
        return
    samples = data["samples"]
    warm = max(1, len(samples) // 5)
    after = samples[warm:-1] or samples[-1:]
    figure = "%s s, %d requests, %d wrong; prints %d answered, %s completed" % (
        data["seconds"], data["requests"], sum(v for k, v in data["counts"].items() if "FAILED" in k),
        data["prints_answered"], read(name + "-load.prints", "? ?").split()[-1])
    if name == "wine":
        figure += ", %s PDFs" % read("wine-load.pdfs", "?").split()[0]
    if judge_rss:
        figure += "; VmRSS +%d kB after warm-up" % (max(s["rss_kb"] for s in after) - samples[warm]["rss_kb"])
    figure += "; threads %s; descriptors %d before, %d after" % (
        "/".join(str(t) for t in sorted({s["threads"] for s in after})), samples[0]["fds"], samples[-1]["fds"])
    if "server_fds" in samples[0]:
        figure += "; wineserver descriptors %d before, %d after" % (samples[0]["server_fds"],
                                                                   samples[-1]["server_fds"])
    what = "Soak, %s: no wrong or lost answer; %smemory, threads and descriptors flat" % (
        BUILD_TITLES[name], "" if judge_rss else "(memory judged by LeakSanitizer) ")
    met = len(failures) == failed_before
    if name == "wine":
        # The shipped program's soak is asked for 10 minutes.
        what += "; 10 minutes"
        if float(data["seconds"]) < 600:
            met = False
            figure += " (shorter than 10 minutes)"
    goal(what, figure, met)


def load_section_body(name, asked, judge_rss):
    data = read_json(name + "-load.json", {})
    if not data:
        failures.append("%s: no load results" % name)
        w("No results.")
        w()
        return
    starts, done = (int(x) for x in read(name + "-load.prints", "0 0").split())
    samples = data["samples"]
    warm = max(1, len(samples) // 5)
    after = samples[warm:-1] or samples[-1:]
    rss_warm, rss_end = samples[warm]["rss_kb"], samples[-2 if len(samples) > 1 else -1]["rss_kb"]
    rss_max = max(s["rss_kb"] for s in after)
    threads = sorted({s["threads"] for s in after})
    fds_before, fds_after = samples[0]["fds"], samples[-1]["fds"]
    fds_max = max(s["fds"] for s in after)
    exit_code = read(name + "-load.exit", "?").strip()
    counts = data["counts"]
    bad = sum(v for k, v in counts.items() if "FAILED" in k)
    w("| Figure | Value |")
    w("|---|---|")
    w("| Duration | %s s (asked for %s s) from %s connections |" % (data["seconds"], asked, data["connections"]))
    w("| Requests | %d (%.1f per second), %d with a wrong or missing answer |"
      % (data["requests"], data["per_second"], bad))
    for k in sorted(counts):
        w("| %s | %d |" % (k, counts[k]))
    w("| Prints answered / started / completed (log lines) | %d / %d / %d |" % (data["prints_answered"], starts, done))
    if not (data["prints_answered"] == starts == done):
        failures.append("%s: prints answered %d, started %d, completed %d" % (name, data["prints_answered"], starts, done))
    if name == "wine":
        came, answered = (int(x) for x in read("wine-load.pdfs", "0 0").split())
        w("| PDFs out of cups-pdf / prints answered | %d / %d |" % (came, answered))
        if came != answered:
            failures.append("wine: %d prints answered, %d PDFs came out" % (answered, came))
    w("| VmRSS after warm-up (%s s) / at end / highest after warm-up | %d / %d / %d kB |"
      % (samples[warm]["t"], rss_warm, rss_end, rss_max))
    w("| Peak resident (VmHWM) | %d kB |" % samples[-1]["peak_kb"])
    w("| Threads after warm-up | %s |" % ", ".join(map(str, threads)))
    w("| Descriptors before load / highest during warm-up / highest after it / after load | %d / %d / %d / %d |"
      % (fds_before, max(s["fds"] for s in samples[:warm + 1]), fds_max, fds_after))
    if "server_fds" in samples[0]:
        sfd = [s["server_fds"] for s in samples]
        w("| wineserver descriptors before load / highest / after load | %d / %d / %d |"
          % (sfd[0], max(sfd[warm:]), sfd[-1]))
        if sfd[-1] > sfd[0]:
            failures.append("wine: wineserver descriptors %d before, %d after" % (sfd[0], sfd[-1]))
    w("| Ended by | %s |" % ("SIGTERM, exit status " + exit_code if name != "wine" else exit_code))
    w()
    w("Samples (time s: VmRSS kB, threads, descriptors%s): " % (", wineserver descriptors" if "server_fds" in samples[0]
                                                              else "") + "; ".join(
        "%s: %d, %d, %d%s" % (s["t"], s["rss_kb"], s["threads"], s["fds"],
                              ", %d" % s["server_fds"] if "server_fds" in s else "")
        for s in samples[:: max(1, len(samples) // 12)] + samples[-1:]))
    w()
    for f in data["failures"]:
        w("- failure: `%s`" % f)
    if bad:
        failures.append("%s: %d answers wrong" % (name, bad))
    if judge_rss and rss_max - rss_warm > 2048:
        failures.append("%s: resident memory grew by %d kB after warm-up" % (name, rss_max - rss_warm))
    if len(threads) != 1:
        failures.append("%s: thread count changed: %s" % (name, threads))
    # Descriptors opened once on first use (Wine opens some on the first
    # print) are not a leak: after the load there must be no more than the
    # run had before or during its warm-up.
    fds_warm = max(s["fds"] for s in samples[:warm + 1])
    if fds_after > fds_warm:
        failures.append("%s: descriptors %d before, at most %d in the warm-up, %d after"
                        % (name, fds_before, fds_warm, fds_after))
    if name != "wine" and exit_code != "0":
        failures.append("%s: exit status %s after SIGTERM" % (name, exit_code))


def sanitizer_section():
    err = "".join(read("sanitize-%s.err" % phase) for phase in ("load", "bad", "decoder", "slow", "attacks"))
    ran = all(os.path.exists(os.path.join(out, "sanitize-%s.err" % phase)) for phase in ("load", "bad", "slow", "attacks"))
    reports = [l for l in err.splitlines() if re.search(r"ERROR: (Leak|Address)Sanitizer|runtime error:", l)]
    if reports:
        failures.append("sanitize: sanitizer reports")
        w("Sanitizer reports on quitting:")
        w()
        for r in reports[:10]:
            w("    " + r)
    else:
        w("No LeakSanitizer, AddressSanitizer or UndefinedBehaviorSanitizer report (standard error of the "
          "sanitize build's processes, %d bytes, checked after each SIGTERM quit)." % len(err))
    w()
    goal("Sanitize build: no AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer report in any campaign",
         "%d reports" % len(reports) if ran else "the sanitize build did not run",
         ran and not reports)


def verdict(x):
    if x is None:
        return "missing"
    return ("pass" if x["ok"] else "FAIL: " + "; ".join(x["problems"])).replace("|", "\\|")


def bad_section():
    runs = {b: read_json(b + "-bad.json", []) + read_json(b + "-decoder.json", []) for b in BUILDS}
    by_case = {b: {r["case"]: r for r in runs[b]} for b in BUILDS}
    group = None
    for r in runs["native"]:
        if r["group"] != group:
            group = r["group"]
            w()
            w("#### " + group[0].upper() + group[1:])
            w()
            w("| Case | Answer (native) | Time | Reached the spooler (native / Wine) | Native | Sanitize | Wine |")
            w("|---|---|---|---|---|---|---|")
        wine = by_case["wine"].get(r["case"])
        spool = "%s / %s" % (r.get("spooler", "?"), wine.get("spooler", "?") if wine else "?")
        w("| %s | %s | %.2f s | %s | %s | %s | %s |" % (
            r["case"], r["answer"].replace("|", "\\|")[:90], r["seconds"], spool, verdict(r),
            verdict(by_case["sanitize"].get(r["case"])), verdict(wine)))
    for b in BUILDS:
        if not runs[b]:
            failures.append("bad input (%s): no results" % b)
        for r in runs[b]:
            if not r["ok"]:
                failures.append("bad input (%s): %s" % (b, r["case"]))
    for b in BUILDS:
        if not runs[b]:
            goal("Bad input, %s: every case answered as expected, nothing reached the spooler for a refusal, "
                 "the process still prints" % BUILD_TITLES[b], "no results", False)
            continue
        ok = sum(1 for r in runs[b] if r["ok"])
        goal("Bad input, %s: every case answered as expected, nothing reached the spooler for a refusal, "
             "the process still prints" % BUILD_TITLES[b], "%d of %d cases pass" % (ok, len(runs[b])),
             ok == len(runs[b]))
        for name, what in (("12000 x 12000 PNG", "refused within 3 s, nothing printed"),
                           ("23000 x 23000 GIF", "refused within 3 s, nothing printed"),
                           ("20 MB of commas", "answered (not 500), nothing printed"),
                           ("300 000 header lines", "refused with 431, the process still serves"),
                           ("Host: evil.example", "refused with 403, nothing printed")):
            hits = [r for r in runs[b] if name in r["case"]]
            for r in hits:
                goal("%s, %s: %s" % (r["case"], BUILD_TITLES[b], what),
                     "%s in %.2f s; spooler: %s" % (r["answer"][:60], r["seconds"], r.get("spooler", "?")), r["ok"])
            if not hits:
                goal("%s, %s: %s" % (name, BUILD_TITLES[b], what), "case missing", False)
    for b in ("native", "wine"):
        commas = by_case[b].get("20 MB of commas")
        if commas:
            w()
            w("%s: the 20 MB body of commas raised the peak resident size by %d kB (to %d kB)."
              % (BUILD_TITLES[b], commas["peak_rise_kb"], commas["peak_kb"]))


def slow_section():
    w("| Figure | " + " | ".join(BUILD_TITLES[b] for b in BUILDS) + " |")
    w("|---|" + "---|" * len(BUILDS))
    runs = {b: read_json(b + "-slow.json", {}) for b in BUILDS}
    rows = [
        ("Slow clients", lambda d: "%d trickling, %d idle, for %s s" % (d["trickling"], d["idle"], d["seconds"])),
        ("Page GetPrinters meanwhile: answered / wrong or late", lambda d: "%d / %d" % (d["page_requests"],
                                                                                      d["page_wrong"])),
        ("Their time: mean / worst (limit 1 s)", lambda d: "%.3f / %.3f s" % (d["page_mean"], d["page_worst"])),
        ("GetPrinters once they were gone (limit 0.5 s)", lambda d: ", ".join("%.3f" % t for t in d["after"]) + " s"),
        ("Trickling connections cut off / longest lived", lambda d: "%d / %.1f s" % (d["trickle_cut"],
                                                                                   d["trickle_longest"])),
        ("Idle connections open at most / closed by the service / longest lived",
         lambda d: "%d / %d / %.1f s" % (d["idle_open_max"], d["idle_closed"], d["idle_longest"])),
        ("Connections the client could not open", lambda d: "%d" % d["connect_failures"]),
        ("Service descriptors before / highest / after (s after the clients left)", lambda d: "%d / %d / %d (%s s)" % (
            d["before"]["fds"], d["peak"]["fds"], d["after_fig"]["fds"], d["after_fig"].get("settled_s", "?"))),
        ("Service threads before / highest / after", lambda d: "%d / %d / %d" % (
            d["before"]["threads"], d["peak"]["threads"], d["after_fig"]["threads"])),
        ("Verdict", lambda d: "pass" if d["ok"] else "FAIL: " + "; ".join(d["problems"])),
    ]
    for title, cell in rows:
        w("| %s | %s |" % (title, " | ".join(cell(runs[b]).replace("|", "\\|") if runs[b] else "no results"
                                            for b in BUILDS)))
    for b in BUILDS:
        if not runs[b] or not runs[b]["ok"]:
            failures.append("slow clients (%s)" % b)
        d = runs[b]
        goal("Slow clients, %s: 8 trickling and 2000 idle connections; a page's GetPrinters answered within "
             "1 s meanwhile and within 0.5 s once they are gone" % BUILD_TITLES[b],
             "worst %.3f s meanwhile (%d answered), worst %.3f s after" % (
                 d["page_worst"], d["page_requests"], max(d["after"] or [0])) if d else "no results",
             bool(d) and d["ok"])
    w()


def attacks_section():
    runs = {b: read_json(b + "-attacks.json", []) for b in BUILDS}
    # Each build runs the attacks in the same order; a title may differ
    # (the largest label a queue takes is not the same under Wine).
    count = max(len(runs[b]) for b in BUILDS)
    for b in BUILDS:
        if not runs[b]:
            failures.append("attacks (%s): no results" % b)
        for r in runs[b]:
            if not r["ok"]:
                failures.append("attacks (%s): %s" % (b, r["attack"]))
    for i in range(count):
        by = {b: runs[b][i] if i < len(runs[b]) else None for b in BUILDS}
        titles = []
        for b in BUILDS:
            if by[b] and by[b]["attack"] not in titles:
                titles.append(by[b]["attack"])
        w("#### " + "; under Wine, ".join(titles))
        w()
        w("| Figure | " + " | ".join(BUILD_TITLES[b] for b in BUILDS) + " |")
        w("|---|" + "---|" * len(BUILDS))
        rows = [
            ("A new client's GetPrinters meanwhile: answers / median / 99th percentile / worst",
             lambda r: "%d / %.3f / %.3f / %.3f s" % (r["latency"]["n"], r["latency"]["p50"], r["latency"]["p99"],
                                                     r["latency"]["max"])),
            ("VmRSS before / highest / after", lambda r: "%d / %d / %d kB" % (
                r["before"]["rss_kb"], r["peak"]["rss_kb"], r["after"]["rss_kb"])),
            ("Descriptors before / highest / after (of them TCP sockets)", lambda r: "%d / %d / %d (%d / %d / %d)" % (
                r["before"]["fds"], r["peak"]["fds"], r["after"]["fds"], r["before"]["tcp_fds"],
                r["peak"]["tcp_fds"], r["after"]["tcp_fds"])),
            ("Threads before / highest / after", lambda r: "%d / %d / %d" % (
                r["before"]["threads"], r["peak"]["threads"], r["after"]["threads"])),
            ("What the attack met", lambda r: "; ".join("%s: %s" % (k, v) for k, v in sorted(r["detail"].items()))),
            ("Verdict", lambda r: "pass" if r["ok"] else "FAIL: " + "; ".join(r["problems"])),
        ]
        for title, cell in rows:
            w("| %s | %s |" % (title, " | ".join(cell(by[b]).replace("|", "\\|") if by[b] else "not run"
                                                for b in BUILDS)))
        w()
    for b in ("native", "wine"):
        hits = runs[b]
        worst = max((r["latency"]["p99"] for r in hits), default=None)
        goal("Attacks, %s: each of the %d attacks with 64 connections (or once) meets what it should; a new "
             "client's GetPrinters meanwhile within 1 s (99th percentile)" % (BUILD_TITLES[b], count),
             "%d of %d pass; worst 99th percentile %s" % (
                 sum(1 for r in hits if r["ok"]), len(hits), "%.3f s" % worst if worst is not None else "none"),
             bool(hits) and all(r["ok"] for r in hits))
    native = read_json("native-attacks-copies.json", {})
    if native:
        w("Natively the stand-in's job record of the 999 copies, written when the service quit: %s." % native["text"])
        w()
        if not native["ok"]:
            failures.append("attacks (native): the 999 copies' job record: " + native["text"])


def gtest_section(name):
    text = read(name)
    for l in text.splitlines():
        if re.match(r"\[ +(OK|FAILED) +\] \w+\.\w+", l):
            w("- `%s`" % l.strip())
    if "[  PASSED  ]" not in text or "FAILED" in text:
        failures.append("regression suite %s failed" % name)
    w()


def fuzz_section():
    w("| Target | Runs | Seconds | Result |")
    w("|---|---|---|---|")
    for target in ("payload", "request"):
        log = read("fuzz-%s.log" % target)
        m = re.search(r"Done (\d+) runs in (\d+) second", log)
        rc = read("fuzz-%s.exit" % target, "?").strip()
        w("| %s_fuzz | %s | %s | %s |" % (target, m.group(1) if m else "?", m.group(2) if m else "?",
                                         "no finding" if rc == "0" else "FINDING (exit %s)" % rc))
        if rc != "0":
            failures.append("fuzz %s exit %s" % (target, rc))
        goal("Fuzzing, %s_fuzz: no finding" % target, "%s runs in %s s, exit %s" % (
            m.group(1) if m else "?", m.group(2) if m else "?", rc), rc == "0")


s = settings
w("# Reliability record")
w()
w("Written by `scripts/reliability` (run on demand, not part of the test command). Re-run it to refresh "
  "this page; the raw results stay in `build/reliability`.")
w()
w("## Machine and run")
w()
started = datetime.datetime.fromtimestamp(os.path.getmtime(os.path.join(out, "settings.json")), datetime.timezone.utc)
w("- Date: %s" % started.strftime("%Y-%m-%d %H:%M UTC"))
w("- Machine: %s, %s, %d hardware threads, %s memory; load average when the run began: %s (other builds and "
  "Wine checks share the machine)" % (platform.platform(), cpu_model(), os.cpu_count(), mem_total(),
                                      read("loadavg", "unknown").strip()))
w("- Command: `scripts/reliability --seconds %s --lsan-seconds %s --wine-seconds %s --slow-seconds %s "
  "--attack-seconds %s --fuzz-seconds %s --connections %s --wine-connections %s`; descriptor limit %s"
  % (s.get("soak_seconds"), s.get("lsan_seconds"), s.get("wine_seconds"), s.get("slow_seconds"),
     s.get("attack_seconds"), read("fuzz-seconds", "?").strip(), s.get("connections"), s.get("wine_connections"),
     s.get("descriptor_limit")))
if fuzz_again:
    w("- Fuzzing (section 5) was run again on %s with `scripts/reliability --fuzz-only --fuzz-seconds %s`."
      % (datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"), read("fuzz-seconds").strip()))
w("- Services: the native `ORVIPrintService` and its `sanitize` build with the demonstration queues `ORVI` "
  "306 dpi, `Q52 Label Printer` 203 dpi, `ORVI300` 300 dpi, `Office Laser` (network) and `ORVIC` 306 dpi (its "
  "driver makes copies); and `ORVIPrintService.exe` "
  "(%s build) under Wine with CUPS, printing to the cups-pdf queue `ORVI`. Each campaign runs in a process of "
  "its own." % s.get("win_preset"))
w()
summary_at = len(lines)
w()
w("## 1. Load and soak")
w()
w("Each connection sends, at random and keep-alive, `GetPrinters` with one of four flag sets (30 %), "
  "`GetPrinterResolution` for one of the label queues (30 %), `PrintImage` of one of eight small grey PNGs "
  "(15 %) and a preflight on one of the three paths (25 %). The listing and resolution answers taken "
  "before the load are the expected bodies; every answer must have its status, the CORS headers and exactly "
  "the expected body. Every print answered must appear in the service log as started and completed, and under "
  "Wine as a PDF out of cups-pdf. VmRSS, threads (`/proc/PID/task`) and descriptors (`/proc/PID/fd`) of the "
  "service's process are sampled throughout (under Wine, of the Wine process that runs the program, and the "
  "descriptors of the prefix's wineserver, which holds one for every file, socket and other waitable handle "
  "a program of the prefix has open: the handle count the record can see from outside); the first fifth of the "
  "run is the warm-up. Natively the stand-in keeps its last 16 jobs (`STANDIN_JOB_LIMIT`), so its record does "
  "not grow; under Wine a connection prints at most every 3 s, so that cups-pdf keeps up.")
w()
w("### " + BUILD_TITLES["native"])
w()
load_section("native", s.get("soak_seconds"), True)
w("### Sanitize build (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer)")
w()
w("Resident memory is not judged here: AddressSanitizer keeps freed memory in quarantine. Leaks are "
  "judged by LeakSanitizer when the service quits on SIGTERM.")
w()
load_section("sanitize", s.get("lsan_seconds"), False)
sanitizer_section()
w("### " + BUILD_TITLES["wine"])
w()
load_section("wine", s.get("wine_seconds"), True)
w("## 2. Bad input")
w()
w("Each case is sent, in turn, to one service process of each build (the pictures that attack the header "
  "reader, which may end it, to another one) and checks the answer, the log lines the service wrote "
  "for it and, for refused pictures and slow clients, the time. After each case a marker label of a grey level "
  "of its own must print: the process is alive and still prints, and the jobs between two markers are what the "
  "case put in the spooler. Natively the stand-in writes its jobs out when the service quits and each job's "
  "page is matched to the cases (a case that prints must print its own picture, not an earlier label); under "
  "Wine the PDFs out of cups-pdf are counted once the marker's has come out. Every refusal must reach the "
  "spooler with nothing.")
bad_section()
w()
w("### Detection side (GoogleTest, `detect_service/queues/hostile_machine_test.cpp`, in the test command)")
w()
gtest_section("detect.txt")
w("### Endpoint regression tests (`print_service/api/printing_endpoints_test.cpp`)")
w()
gtest_section("endpoint.txt")
w("## 3. Slow clients")
w()
w("Eight connections trickle a request head one byte every 2 s and %s idle connections never send a byte; "
  "each is opened again as soon as the service closes it. Meanwhile a page's `GetPrinters` (a new connection, "
  "`Origin` and `Host: 127.0.0.1:6780`) is sent once a second: each must be answered with the right list "
  "within 1 s. When the slow clients are gone, five more must be "
  "answered at once (0.5 s each at most) and the service must hold no more descriptors than before."
  % s.get("idle", 2000))
w()
slow_section()
w("## 4. Attacks")
w()
w("`tests/reliability/attacks.py`: what a client can do with requests the service accepts, each against the "
  "running service while a page's `GetPrinters` (a new connection) is sent every 0.2 s and timed; the floods "
  "last %s s with 64 connections, every connection opened again as soon as the service closes it. After each "
  "the service must hold no more TCP sockets and threads than before (within 10 s; under Wine each thread "
  "that prints keeps a Unix socket to cupsd from its first print on, which the total shows). Natively the 999 copies go "
  "to `ORVIC` (a driver that makes copies) and `ORVI` (one that makes none); under Wine to `ORVIHELD`, a "
  "cups-pdf queue kept stopped, whose held job shows what was spooled (then cancelled), and the second "
  "client's label to `ORVI`, whose PDF must come out." % s.get("attack_seconds"))
w()
attacks_section()
w("## 5. Fuzzing")
w()
w("`tests/fuzz/run_fuzz.sh payload` fuzzes the PrintImage body path (cut, decode, save) and fails when "
  "`Base64Decode` gives other bytes than the byte-at-a-time reference decoder for any piece; "
  "`tests/fuzz/run_fuzz.sh request` sends raw request bytes to a server carrying the whole route table "
  "(the library's request parsing, routing, the three endpoints and the print job), one connection per "
  "input, and fails when the server keeps a connection past its time limits. Both run with "
  "AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's leak check.")
w()
fuzz_section()
w()
w(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "notes.md"), encoding="utf-8").read().rstrip())
verdict_line = ("Verdict: all campaigns passed: no wrong answer, no lost print, nothing printed for a refused "
                "input, no crash, no leak, flat memory, threads and descriptors." if not failures else
                "Verdict: FAILURES:\n\n" + "\n".join("- " + f for f in failures))
goal_table = ["", "## Goals", "",
              "Each goal the campaigns check, with its figure from this run (the sections below have the details).",
              "", "| Goal | Figure | Met |", "|---|---|---|"]
goal_table += ["| %s | %s | %s |" % tuple(c.replace("|", "\\|") for c in g) for g in goals]
lines[summary_at:summary_at] = [verdict_line] + goal_table
print("\n".join(lines))
