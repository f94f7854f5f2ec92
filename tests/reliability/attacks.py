"""Attacks a client can make with requests the service accepts, against a
running print service. For each: what it got, a new client's GetPrinters
(a fresh connection, as a page sends it) timed over and over meanwhile, and
the service process's memory, descriptors and threads before, during
(highest) and after. Prints one JSON list, one entry per attack, each with
"ok" and its "problems".

usage: attacks.py PORT PID SECONDS PUBLIC_DIR LOGFILE [options]
  SECONDS      how long each flood of 64 connections lasts
  PUBLIC_DIR   the folder where the service writes tempOV.JPG: the planted
               folder and read-only file go there
  LOGFILE      the service's standard output
  --copies-queue NAME   a queue whose driver makes copies (native: a demo
               queue "+copies"; Wine: a CUPS queue kept stopped, see
               --cups-held)
  --plain-queue NAME    a queue whose driver makes none (native only)
  --cups-held  the copies queue is a stopped CUPS queue: its held job shows
               what was spooled, and is cancelled afterwards
  --pdf-dir DIR         cups-pdf's folder (Wine): prints are counted there
  --server-pid PID      the prefix's wineserver (Wine), which holds the Unix
               side of the program's sockets: its TCP sockets count too
  --big-label WxH       the page-sized label of the 999 copies (2300x3300)
  --only TEXT           only the attacks whose name holds TEXT"""
import argparse
import base64
import glob
import json
import os
import shutil
import socket
import stat
import subprocess
import threading
import time
import traceback

from orvi_client import AnswerStream, PRINTED, error_body, log_since, log_size, png, proc_figures, read_answer, request

parser = argparse.ArgumentParser()
parser.add_argument("port", type=int)
parser.add_argument("pid", type=int)
parser.add_argument("seconds", type=float)
parser.add_argument("public_dir")
parser.add_argument("logfile")
parser.add_argument("--copies-queue")
parser.add_argument("--plain-queue")
parser.add_argument("--cups-held", action="store_true")
parser.add_argument("--pdf-dir")
parser.add_argument("--server-pid", type=int, default=0)
parser.add_argument("--only", default="", help="runs only the attacks whose name holds this text")
parser.add_argument("--big-label", default="2300x3300",
                    help="the page-sized label of the 999 copies, WIDTHxHEIGHT (one the queues' paper takes)")
args = parser.parse_args()
port = args.port

CONNECTIONS = 64
LATENCY_GOAL = 1.0
PAGE = request("POST", "/ovapi/GetPrinters", headers="Origin: http://localhost:8080\r\n")
BUSY = error_body("Printer is busy")
PRINTED_LINE = "打印顺利完成了".encode("gbk")
results = []


def connect(timeout=30):
    return socket.create_connection(("127.0.0.1", port), timeout=timeout)


def tcp_descriptors(pid):
    """The process's descriptors that are TCP sockets: its connections and
    its listening socket. (Under Wine each thread that prints keeps a
    connection of its own to cupsd, a Unix socket, from its first print on;
    and the prefix's wineserver holds the program's TCP sockets.)"""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            inodes.update(line.split()[9] for line in f.read().splitlines()[1:])
    count = 0
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            link = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        count += link.startswith("socket:[") and link[8:-1] in inodes
    return count


def figures():
    try:
        fig = proc_figures(args.pid)
        fig["tcp_fds"] = tcp_descriptors(args.pid) + (tcp_descriptors(args.server_pid) if args.server_pid else 0)
        return fig
    except OSError:
        return {"rss_kb": 0, "peak_kb": 0, "threads": 0, "fds": 0, "tcp_fds": 0}


def exchange(raw, timeout=60):
    with connect(timeout) as s:
        s.sendall(raw)
        return read_answer(s, time.monotonic() + timeout)


def print_request(picture, query="printName=ORVI"):
    return request("POST", "/ovapi/PrintImage?" + query, b"data:image/png;base64," + base64.b64encode(picture),
                   "Content-Type: text/plain\r\n")


class Prober:
    """A page's GetPrinters on a new connection every 0.2 s, each timed and
    checked against the listing taken before; the process sampled as well."""

    def __init__(self, expected):
        self.expected = expected
        self.times = []
        self.wrong = 0
        self.peak = figures()
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stop.is_set():
            start = time.monotonic()
            try:
                a = exchange(PAGE, 30)
            except OSError:
                a = None
            took = time.monotonic() - start
            self.times.append(took)
            if a is None or a.status != 200 or a.body != self.expected:
                self.wrong += 1
            fig = figures()
            for k in ("rss_kb", "fds", "tcp_fds", "threads"):
                self.peak[k] = max(self.peak[k], fig[k])
            self.stop.wait(max(0.0, 0.2 - took))

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()

    def summary(self):
        t = sorted(self.times) or [0.0]
        return {"n": len(self.times), "p50": round(t[len(t) // 2], 3),
                "p99": round(t[min(len(t) - 1, int(len(t) * 0.99))], 3), "max": round(t[-1], 3),
                "wrong": self.wrong}


def settled_figures(before):
    """The process once what the attack left has gone (closing connections
    take up to the keep-alive time): at most 10 s."""
    end = time.monotonic() + 10
    fig = figures()
    while fig["tcp_fds"] > before["tcp_fds"] and time.monotonic() < end:
        time.sleep(0.5)
        fig = figures()
    return fig


def attack(name, expected, action):
    """Runs `action(detail, problems)` while a page lists; records it."""
    if args.only not in name:
        return
    before = figures()
    problems = []
    detail = {}
    offset = log_size(args.logfile)
    with Prober(expected) as prober:
        try:
            action(detail, problems)
        except OSError as e:
            where = traceback.extract_tb(e.__traceback__)[-1]
            problems.append("the attack's own exchange failed: %r (line %d)" % (e, where.lineno))
    latency = prober.summary()
    after = settled_figures(before)
    if latency["wrong"]:
        problems.append("%d listings wrong or missing" % latency["wrong"])
    if latency["p99"] > LATENCY_GOAL:
        problems.append("a new client's listing took %.3f s (99th percentile)" % latency["p99"])
    if after["tcp_fds"] > before["tcp_fds"]:
        problems.append("connection descriptors %d before, %d after" % (before["tcp_fds"], after["tcp_fds"]))
    if after["threads"] != before["threads"]:
        problems.append("threads %d before, %d after" % (before["threads"], after["threads"]))
    if b"EXCEPTION_WHAT" in log_since(args.logfile, offset):
        problems.append("the log shows an exception")
    results.append({"attack": name, "ok": not problems, "problems": problems, "latency": latency,
                    "before": before, "peak": prober.peak, "after": after, "detail": detail})


def flood(worker, detail, stop_after=None):
    """CONNECTIONS threads running `worker(stop, tally)` for SECONDS."""
    stop = threading.Event()
    tally = {}
    lock = threading.Lock()

    def count(key, n=1):
        with lock:
            tally[key] = tally.get(key, 0) + n
    threads = [threading.Thread(target=worker, args=(stop, count)) for _ in range(CONNECTIONS)]
    for t in threads:
        t.start()
    stop.wait(stop_after if stop_after is not None else args.seconds)
    stop.set()
    for t in threads:
        t.join()
    detail.update(tally)


def kept_alive(stop, count):
    """A valid request, its answer, 4.5 s of quiet, the next (within the
    5-second keep-alive); a connection the service closes is opened again."""
    while not stop.is_set():
        try:
            with connect() as s:
                while not stop.is_set():
                    s.sendall(request("POST", "/ovapi/GetPrinters", close=False))
                    a = read_answer(s, time.monotonic() + 30)
                    if a is None:
                        break
                    count("answered")
                    if a.headers.get("Connection") == "close":
                        break
                    stop.wait(4.5)
        except OSError:
            count("connection errors")


def holding(first_bytes):
    """A connection that sends `first_bytes` (half a request head, or
    nothing) and then stays silent; again when the service closes it."""
    def worker(stop, count):
        while not stop.is_set():
            try:
                with connect() as s:
                    s.sendall(first_bytes)
                    s.settimeout(0.2)
                    while not stop.is_set():
                        try:
                            if s.recv(4096) == b"":
                                count("closed by the service")
                                break
                        except socket.timeout:
                            pass
            except OSError:
                count("connection errors")
    return worker


def slow_body(stop, count):
    """A 64 MiB body declared and sent at 1.1 MiB/s, above the minimum rate;
    one refused (503) waits as Retry-After says and comes again."""
    size = (64 << 20) - 4096
    piece = b"A" * (110 << 10)
    while not stop.is_set():
        try:
            with connect() as s:
                s.sendall(b"POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          b"Content-Type: text/plain\r\nContent-Length: %d\r\n\r\nh," % size)
                s.setblocking(False)
                refused = False
                while not stop.is_set():
                    try:
                        data = s.recv(65536)
                        if b" 503 " in data.split(b"\r\n", 1)[0]:
                            count("refused with 503")
                            refused = b"\r\nRetry-After: 1\r\n" in data
                            count("with Retry-After" if refused else "without Retry-After")
                        break
                    except BlockingIOError:
                        pass
                    try:
                        s.send(piece)
                    except BlockingIOError:
                        pass
                    stop.wait(0.1)
                if refused:
                    stop.wait(1.0)
        except OSError:
            count("connection errors")


def pdfs():
    return set(glob.glob(os.path.join(args.pdf_dir, "*.pdf"))) if args.pdf_dir else set()


def printed_since(offset):
    return log_since(args.logfile, offset).count(PRINTED_LINE)


def streamed_until_closed(head, piece, total):
    """Sends `head`, then `piece` over and over up to `total` bytes while the
    answers are read; (answers, bytes sent, seconds until the service
    closed)."""
    s = connect(60)
    sent = [0]
    start = time.monotonic()

    def pour():
        try:
            s.sendall(head)
            while sent[0] < total:
                s.sendall(piece)
                sent[0] += len(piece)
        except OSError:
            pass
    sender = threading.Thread(target=pour, daemon=True)
    sender.start()
    answers = []
    deadline = time.monotonic() + 60
    stream = AnswerStream(s)
    try:
        while time.monotonic() < deadline:
            a = stream.next(deadline)
            if a is None:
                break
            answers.append(a)
    except OSError:
        pass
    took = time.monotonic() - start
    s.close()
    return answers, sent[0], took


def no_length(detail, problems):
    """A print request without Content-Length or chunked, then 200 MiB: it has
    no body, and the bytes after it are no request (a request line far too
    long)."""
    peak = figures()["peak_kb"]
    answers, sent, took = streamed_until_closed(
        b"POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n\r\n",
        b"A" * (1 << 20), 200 << 20)
    lines = [a.status_line for a in answers]
    detail.update({"answers": lines, "sent_mib": sent >> 20, "closed_after_s": round(took, 2),
                   "peak_rise_kb": figures()["peak_kb"] - peak})
    if not answers or answers[0].body != error_body("Image is required"):
        problems.append("the request was not answered as one without a body: %s" % lines)
    if len(answers) != 2 or answers[1].status not in (400, 414):
        problems.append("what followed was not refused: %s" % lines)
    if sent >= 200 << 20:
        problems.append("all 200 MiB were read")


def chunk_extension(detail, problems):
    """A chunk-size line with an extension 300 MiB long."""
    peak = figures()["peak_kb"]
    answers, sent, took = streamed_until_closed(
        b"POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n1;",
        b"a" * (1 << 20), 300 << 20)
    lines = [a.status_line for a in answers]
    detail.update({"answers": lines, "sent_mib": sent >> 20, "closed_after_s": round(took, 2),
                   "peak_rise_kb": figures()["peak_kb"] - peak})
    if lines != ["HTTP/1.1 400 Bad Request"]:
        problems.append("answers %s, wanted one 400" % lines)
    if sent >= 300 << 20:
        problems.append("all 300 MiB were read")


HELD_JOBS_TEST = """{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR language attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword requested-attributes job-id,copies
}
"""


def held_job():
    """(pages, bytes, copies) of the newest job held in the stopped CUPS
    queue: its pages from the PostScript that was spooled, the copies it
    asks for from CUPS (ipptool)."""
    import re
    import tempfile
    with tempfile.NamedTemporaryFile("w", suffix=".test") as test:
        test.write(HELD_JOBS_TEST)
        test.flush()
        out = subprocess.run(["ipptool", "-tv", "ipp://localhost/printers/" + args.copies_queue, test.name],
                             capture_output=True, text=True).stdout
    ids = [int(x) for x in re.findall(r"job-id \(integer\) = (\d+)", out)]
    copies = [int(x) for x in re.findall(r"copies \(integer\) = (\d+)", out)]
    if not ids:
        return None
    newest = ids.index(max(ids))
    data = open("/var/spool/cups/d%05d-001" % ids[newest], "rb").read()
    return data.count(b"showpage"), len(data), copies[newest] if len(copies) == len(ids) else 1


def copies_999(detail, problems):
    """999 copies of a 2300 x 3300 label while a second client prints a small
    one: the copies cost the printer one page (or are refused at once where
    the driver makes none), and the second label prints promptly."""
    big = png(*(int(x) for x in args.big_label.split("x")), 0)
    small = png(40, 24, 90)
    runs = [("copying driver", args.copies_queue, PRINTED)]
    if args.plain_queue:
        runs.append(("driver without copies", args.plain_queue, error_body("Too many copies of a label this large")))
    for what, queue, wanted in runs:
        offset = log_size(args.logfile)
        before = pdfs()
        out = {}

        def copies():
            start = time.monotonic()
            a = exchange(print_request(big, "copies=999&printName=" + queue), 600)
            out["copies"] = (a.body if a else None, time.monotonic() - start)
        t = threading.Thread(target=copies)
        t.start()
        time.sleep(0.05)
        start = time.monotonic()
        second = exchange(print_request(small), 120)
        second_took = time.monotonic() - start
        t.join()
        body, took = out["copies"]
        entry = {"answer": (body or b"").decode("latin-1").replace("\n", " ").replace("\t", ""),
                 "seconds": round(took, 2), "second_client_seconds": round(second_took, 2),
                 "second_client": (second.body if second else b"").decode("latin-1").split('"')[-2:-1]}
        if body != wanted:
            problems.append("%s: 999 copies answered %r" % (what, body))
        if second is None or second.body != PRINTED:
            problems.append("%s: the second client's label was not printed" % what)
        if args.cups_held and body == PRINTED:
            job = held_job()
            entry["spooled"] = "%d page(s), %d bytes, %d copies asked" % job if job else "no held job"
            if not job or job[0] != 1 or job[2] != 999:
                problems.append("%s: the held job is %s, not one page of 999 copies" % (what, entry["spooled"]))
            subprocess.run(["cancel", "-a", args.copies_queue], capture_output=True)
        time.sleep(0.2)
        entry["printed_lines"] = printed_since(offset)
        if args.pdf_dir:
            entry["pdfs"] = len(wait_pdfs(before, 1))
            if entry["pdfs"] != 1:
                problems.append("%s: %d PDFs of the second client's label, expected 1" % (what, entry["pdfs"]))
        detail[what] = entry


def wait_pdfs(before, n, limit=60):
    end = time.monotonic() + limit
    new = pdfs() - before
    while len(new) < n and time.monotonic() < end:
        time.sleep(0.5)
        new = pdfs() - before
    time.sleep(1 if new else 0)
    return pdfs() - before


def planted(detail, problems):
    """A folder, then a read-only file, named tempOV.JPG where the service
    writes it: the label prints all the same, and the log says why."""
    path = os.path.join(args.public_dir, "tempOV.JPG")
    os.makedirs(args.public_dir, exist_ok=True)

    def plant_folder():
        os.mkdir(path)

    def plant_read_only():
        with open(path, "wb") as f:
            f.write(b"planted by another user")
        os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
    for what, plant in (("a folder", plant_folder), ("a read-only file", plant_read_only)):
        plant()
        offset = log_size(args.logfile)
        before = pdfs()
        try:
            a = exchange(print_request(png(30, 20, 40)), 120)
        finally:
            if os.path.isdir(path):
                os.rmdir(path)
            elif os.path.exists(path):
                os.chmod(path, stat.S_IWUSR | stat.S_IRUSR)
                os.remove(path)
        log = log_since(args.logfile, offset)
        why = [l for l in log.split(b"\n") if b"printed from memory" in l]
        entry = {"answer": (a.body if a else b"").decode("latin-1").replace("\n", " ").replace("\t", ""),
                 "log": why[0].decode("gbk", "replace").strip() if why else ""}
        if a is None or a.body != PRINTED:
            problems.append("%s: not printed" % what)
        if not why:
            problems.append("%s: the log does not say why no file was written" % what)
        if args.pdf_dir:
            entry["pdfs"] = len(wait_pdfs(before, 1))
            if entry["pdfs"] != 1:
                problems.append("%s: %d PDFs" % (what, entry["pdfs"]))
        detail[what] = entry


def pipelined(detail, problems):
    """Three requests in one write: three answers, in order."""
    s = connect()
    s.sendall(request("POST", "/ovapi/GetPrinters", close=False) + request("OPTIONS", "/ovapi/GetPrinters", close=False)
              + request("POST", "/ovapi/GetVersion"))
    answers = []
    deadline = time.monotonic() + 10
    stream = AnswerStream(s)
    while len(answers) < 3 and time.monotonic() < deadline:
        a = stream.next(deadline)
        if a is None:
            break
        answers.append(a.status_line)
    s.close()
    detail["answers"] = answers
    if answers != ["HTTP/1.1 200 OK", "HTTP/1.1 204 No Content", "HTTP/1.1 200 OK"]:
        problems.append("answers %s" % answers)


def burst(detail, problems):
    """256 connections asked for at once, none turned away by the backlog."""
    import selectors
    sel = selectors.DefaultSelector()
    start = time.monotonic()
    socks = []
    for _ in range(256):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        sel.register(s, selectors.EVENT_WRITE)
        socks.append(s)
    pending, slowest, failed = set(socks), 0.0, 0
    while pending and time.monotonic() - start < 10:
        for key, _ in sel.select(0.5):
            s = key.fileobj
            if s in pending:
                pending.discard(s)
                sel.unregister(s)
                slowest = time.monotonic() - start
                failed += 1 if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) else 0
    for s in socks:
        s.close()
    detail.update({"slowest_connect_s": round(slowest, 3), "failed": failed, "still_waiting": len(pending)})
    if pending or failed or slowest > 0.9:
        problems.append("connections: %d failed, %d waiting, slowest %.2f s" % (failed, len(pending), slowest))


FRAMING = [
    ("two Content-Length", b"Content-Length: 0\r\nContent-Length: 0\r\n", b"", [400]),
    ("Content-Length with Transfer-Encoding", b"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", b"0\r\n\r\n",
     [400]),
    ("Content-Length: 1e3", b"Content-Length: 1e3\r\n", b"a" * 1000, [400]),
    ("Transfer-Encoding: gzip, chunked", b"Transfer-Encoding: gzip, chunked\r\n", b"0\r\n\r\n", [501]),
    ("chunk extension of 8 KiB", b"Transfer-Encoding: chunked\r\n", b"1;" + b"x" * 8192 + b"\r\na\r\n0\r\n\r\n", [400]),
    ("8 KiB of trailers", b"Transfer-Encoding: chunked\r\n", b"0\r\n" + b"x" * 8192 + b": 1\r\n\r\n", [400]),
    ("Connection: Close", b"Connection: Close\r\nContent-Length: 0\r\n", b"", [200]),
]


def framing(detail, problems):
    """Requests whose body length is not certain are refused and the
    connection closed; Connection: Close closes."""
    for what, headers, body, wanted in FRAMING:
        s = connect()
        s.sendall(b"POST /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + b"\r\n" + body
                  + request("OPTIONS", "/ovapi/GetPrinters", close=False))
        got = []
        deadline = time.monotonic() + 5
        stream = AnswerStream(s)
        try:
            while time.monotonic() < deadline:
                a = stream.next(deadline)
                if a is None:
                    break
                got.append(a.status)
        except OSError:
            pass
        s.close()
        detail[what] = got
        if got != wanted:
            problems.append("%s: answers %s, wanted %s and the connection closed" % (what, got, wanted))


def slow_bodies(detail, problems):
    offset = log_size(args.logfile)
    busy = []

    def small_print():
        time.sleep(args.seconds / 2)
        a = exchange(print_request(png(20, 20, 10)), 60)
        busy.append(a.body if a else None)
    t = threading.Thread(target=small_print)
    t.start()
    flood(slow_body, detail)
    t.join()
    detail["small print meanwhile"] = (busy[0] or b"").decode("latin-1").replace("\n", " ").replace("\t", "")
    if busy[0] not in (BUSY, PRINTED):
        problems.append("a small print meanwhile answered %r" % busy[0])
    if busy[0] == BUSY and printed_since(offset):
        problems.append("a print refused as busy was printed")
    if not detail.get("refused with 503") or detail.get("without Retry-After"):
        problems.append("bodies beyond the slots: %s" % detail)


def main():
    listing = exchange(PAGE)
    expected = listing.body if listing and listing.status == 200 else None
    # A first print opens what the process keeps open from then on (under
    # Wine, the printer driver's files): it is not counted to any attack.
    before = pdfs()
    exchange(print_request(png(20, 20, 60)), 120)
    wait_pdfs(before, 1 if args.pdf_dir else 0)
    attack("64 kept-alive connections, a request every 4.5 s", expected, lambda d, p: flood(kept_alive, d))
    attack("64 connections with half a request head", expected,
           lambda d, p: flood(holding(b"POST /ovapi/GetPrinters HTTP/1.1\r\nHost: 127.0.0.1\r\n"), d))
    attack("64 bodies sent at 1.1 MiB/s", expected, slow_bodies)
    attack("64 idle connections", expected, lambda d, p: flood(holding(b""), d))
    attack("a body without Content-Length or chunks (200 MiB follow)", expected, no_length)
    attack("a chunk extension of 300 MiB", expected, chunk_extension)
    attack("999 copies of a %s label, a second client printing meanwhile" % args.big_label.replace("x", " x "),
           expected, copies_999)
    attack("tempOV.JPG planted as a folder, then as a read-only file", expected, planted)
    attack("three pipelined requests", expected, pipelined)
    attack("a burst of 256 connections", expected, burst)
    attack("framing: lengths, codings, chunk lines, Connection tokens", expected, framing)
    print(json.dumps(results))


main()
