"""Slow clients against a running print service: connections that trickle
their request one byte every 2 s and idle ones that never send anything
hold on for SECONDS (each reopened as soon as the service closes it), while
a page asks GetPrinters once a second. Every such answer must be the right
list within a second (they wait on the accepting thread, not on the
workers); once the slow clients are gone, at once. Prints one JSON summary.

usage: slow_clients.py PORT PID SECONDS [TRICKLING IDLE]   (defaults 8, 2000)"""
import errno
import json
import select
import selectors
import socket
import sys
import threading
import time

from orvi_client import proc_figures, read_answer, request

port, pid, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
trickling = int(sys.argv[4]) if len(sys.argv) > 4 else 8
idle_count = int(sys.argv[5]) if len(sys.argv) > 5 else 2000
HEAD_DEADLINE = 10.0  # the service's limit for a request line and headers
MEANWHILE = 1.0
AT_ONCE = 0.5
PAGE_REQUEST = request("POST", "/ovapi/GetPrinters", headers="Origin: http://localhost:8080\r\n").replace(
    b"Host: 127.0.0.1", b"Host: 127.0.0.1:6780")


def page_get_printers():
    """(seconds, answer) of one GetPrinters as a page sends it."""
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=60) as s:
            s.sendall(PAGE_REQUEST)
            answer = read_answer(s, time.monotonic() + 60)
    except OSError:
        answer = None
    return time.monotonic() - start, answer


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.trickle_cut = 0
        self.trickle_longest = 0.0
        self.idle_closed = 0
        self.idle_longest = 0.0
        self.idle_open_max = 0
        self.connect_failures = 0


def trickler(stop, tally):
    """A request head one byte every 2 s; when the service closes the
    connection, another one. The time from the first byte to the close is
    what the head deadline bounds."""
    head = PAGE_REQUEST.replace(b"\r\n\r\n", b"\r\nX-Slow: " + b"z" * 1000 + b"\r\n\r\n")
    while not stop.is_set():
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=30)
        except OSError:
            with tally.lock:
                tally.connect_failures += 1
            time.sleep(0.5)
            continue
        first = time.monotonic()
        closed = False
        for byte in head:
            try:
                s.sendall(bytes([byte]))
                readable = select.select([s], [], [], 2.0)[0]
                closed = bool(readable) and s.recv(4096) == b""
            except OSError:
                closed = True
            if closed or stop.is_set():
                break
        lived = time.monotonic() - first
        s.close()
        if closed:
            with tally.lock:
                tally.trickle_cut += 1
                tally.trickle_longest = max(tally.trickle_longest, lived)


def idler(stop, tally):
    """Keeps `idle_count` connections open that never send a byte, all
    asked for at once (non-blocking connects, as a flood would); one the
    service closes is asked for again at once."""
    sel = selectors.DefaultSelector()
    since = {}  # socket -> when it connected (None while connecting)

    def ask():
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        if s.connect_ex(("127.0.0.1", port)) not in (0, errno.EINPROGRESS):
            s.close()
            with tally.lock:
                tally.connect_failures += 1
            return
        since[s] = None
        sel.register(s, selectors.EVENT_WRITE)

    def drop(s):
        sel.unregister(s)
        since.pop(s)
        s.close()

    while not stop.is_set():
        while len(since) < idle_count:
            ask()
        for key, _ in sel.select(timeout=0.2):
            s = key.fileobj
            if since[s] is None:  # connected, or refused
                if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
                    with tally.lock:
                        tally.connect_failures += 1
                    drop(s)
                    continue
                since[s] = time.monotonic()
                sel.modify(s, selectors.EVENT_READ)
                continue
            try:
                data = s.recv(4096)
            except OSError:
                data = b""
            if data:
                continue
            with tally.lock:
                tally.idle_closed += 1
                tally.idle_longest = max(tally.idle_longest, time.monotonic() - since[s])
            drop(s)
        with tally.lock:
            tally.idle_open_max = max(tally.idle_open_max, sum(1 for t in since.values() if t is not None))
    for s in list(since):
        s.close()


def main():
    before_fig = proc_figures(pid)
    _, first = page_get_printers()
    expected = first.body if first and first.status == 200 else None
    tally = Tally()
    stop = threading.Event()
    threads = [threading.Thread(target=trickler, args=(stop, tally)) for _ in range(trickling)]
    threads.append(threading.Thread(target=idler, args=(stop, tally)))
    for t in threads:
        t.start()
    start = time.monotonic()
    during = []
    peak_fig = dict(before_fig)
    while time.monotonic() - start < seconds:
        took, answer = page_get_printers()
        during.append({"t": round(time.monotonic() - start, 1), "seconds": round(took, 3),
                       "ok": answer is not None and answer.status == 200 and answer.body == expected})
        fig = proc_figures(pid)
        for k in ("fds", "threads", "rss_kb"):
            peak_fig[k] = max(peak_fig[k], fig[k])
        time.sleep(max(0.0, 1.0 - took))
    stop.set()
    for t in threads:
        t.join()
    after = []
    for _ in range(5):
        took, answer = page_get_printers()
        after.append({"seconds": round(took, 3),
                      "ok": answer is not None and answer.status == 200 and answer.body == expected})
    # Connections the kernel completed after the client gave them up are
    # closed by the service once they stay silent (5 s): wait for that.
    settle = time.monotonic()
    after_fig = proc_figures(pid)
    while after_fig["fds"] > before_fig["fds"] and time.monotonic() - settle < 10:
        time.sleep(0.5)
        after_fig = proc_figures(pid)
    after_fig["settled_s"] = round(time.monotonic() - settle, 1)
    problems = []
    if expected is None:
        problems.append("no list before the slow clients came")
    late = [d for d in during if not d["ok"] or d["seconds"] > MEANWHILE]
    if late:
        problems.append("%d of %d page requests wrong or later than %.0f s" % (len(late), len(during), MEANWHILE))
    if any(not a["ok"] or a["seconds"] > AT_ONCE for a in after):
        problems.append("after the slow clients left: %s" % after)
    if tally.trickle_longest > HEAD_DEADLINE + 1:
        problems.append("a trickling connection lived %.1f s" % tally.trickle_longest)
    if after_fig["fds"] > before_fig["fds"]:
        problems.append("descriptors %d before, %d after" % (before_fig["fds"], after_fig["fds"]))
    print(json.dumps({
        "seconds": seconds, "trickling": trickling, "idle": idle_count, "ok": not problems, "problems": problems,
        "page_requests": len(during), "page_worst": max((d["seconds"] for d in during), default=None),
        "page_mean": round(sum(d["seconds"] for d in during) / len(during), 3) if during else None,
        "page_wrong": sum(1 for d in during if not d["ok"]), "after": [a["seconds"] for a in after],
        "trickle_cut": tally.trickle_cut, "trickle_longest": round(tally.trickle_longest, 1),
        "idle_open_max": tally.idle_open_max, "idle_closed": tally.idle_closed,
        "idle_longest": round(tally.idle_longest, 1), "connect_failures": tally.connect_failures,
        "before": before_fig, "peak": peak_fig, "after_fig": after_fig, "during": during}))


main()
