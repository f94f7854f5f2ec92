"""Bad input against a running print service. Each case sends something a
page (or anything on the machine) could send and checks the answer, the
log lines the service wrote for it, what reached the spooler because of it,
that the service is still alive and that it still answers and prints
afterwards (a marker label of its own, see spooler.py). Prints one JSON
list.

usage: bad_input.py PORT PID LOGFILE SPOOLER [SET]
  SPOOLER  "jobs": the native stand-in's job record, matched after the
           service quits (spooler.py check); "pdf:FOLDER": cups-pdf's
           folder under Wine, counted after each case
  SET      "inputs" (default): every case but those of "decoder", the
           pictures that attack the header reader"""
import base64
import json
import os
import select
import socket
import sys
import threading
import time

from orvi_client import PRINTED, error_body, exchange, log_size, log_since, png, proc_figures, read_answer, request
from spooler import PdfSpooler, marker_png

port, pid, logfile, spooler_arg = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
pdfs = PdfSpooler(spooler_arg[4:]) if spooler_arg.startswith("pdf:") else None
case_set = sys.argv[5] if len(sys.argv) > 5 else "inputs"

PRINTED_LINE = "打印顺利完成了".encode("gbk")
OPEN_FAILED = "无法打开打印机: ".encode("gbk")
NOT_LOADED = b"Could not load the image tempOV.JPG; nothing printed."
INCOMPLETE = b"PrintImage: the request body did not arrive whole; nothing printed."
ERROR_400 = b"<p>Error Status: <span style='color:red;'>400</span></p>"
FOREIGN_HOST = b"Forbidden: this service answers requests for 127.0.0.1 or localhost only."
NO_IMAGE = error_body("Image is required")
UNREADABLE = error_body("Failed to read image")
TOO_LARGE = error_body("Image is too large")
NO_PAPER = error_body("Label is too large for the paper")
TOO_SMALL = error_body("Label is too small for the paper")
NO_PRINTER = error_body("Failed to open printer")
results = []


def figures():
    """The service's process figures; zeros once it is gone (a case that
    ends it is reported, and the campaign goes on)."""
    try:
        return proc_figures(pid)
    except OSError:
        return {"rss_kb": 0, "peak_kb": 0, "threads": 0, "fds": 0}


def printed_count():
    return log_since(logfile, 0).count(PRINTED_LINE)


def print_request(body, query="?printName=ORVI", headers="Content-Type: text/plain\r\n"):
    return request("POST", "/ovapi/PrintImage" + query, body, headers)


def b64_body(data):
    return b"data:image/png;base64," + base64.b64encode(data)


def still_serving(marker):
    """The service is alive and prints this case's marker label."""
    try:
        os.kill(pid, 0)
    except OSError:
        return "service is gone"
    before = printed_count()
    try:
        a = exchange(port, print_request(b64_body(marker_png(marker))), 120)
    except OSError as e:
        return "the marker print afterwards failed: %r" % e
    if a is None or a.body != PRINTED:
        return "the marker print afterwards was not answered 10001"
    time.sleep(0.05)
    if printed_count() != before + 1:
        return "the marker print afterwards was not printed"
    return ""


def case(group, what, send, expect_status=None, expect_body=None, log_has=(), log_lacks=(), check=None,
         jobs=0, job_level=None):
    """One input. `jobs`: how many jobs it may put in the spooler (0 or 1);
    `job_level`: the grey level of the picture such a job must print."""
    offset = log_size(logfile)
    mark = pdfs.mark() if pdfs else None
    peak_before = figures()["peak_kb"]
    started = time.monotonic()
    problems = []
    try:
        answer = send()
    except OSError as e:
        answer = None
        problems.append("exchange failed: %r" % e)
    took = time.monotonic() - started
    time.sleep(0.05)
    log = log_since(logfile, offset)
    if expect_status is not None and (answer is None or answer.status != expect_status):
        problems.append("status %s, wanted %s" % (answer.status_line if answer else "none", expect_status))
    if expect_body is not None and (answer is None or answer.body != expect_body):
        problems.append("body %r" % (answer.body[:120] if answer else None))
    if answer is not None and "EXCEPTION_WHAT" in answer.headers:
        problems.append("the answer carries the library's EXCEPTION_WHAT header")
    for line in log_has:
        if line not in log:
            problems.append("log lacks %r" % line.decode("gbk", "replace"))
    for line in log_lacks:
        if line in log:
            problems.append("log has %r" % line.decode("gbk", "replace"))
    if check:
        extra = check(answer, log, took)
        if extra:
            problems.append(extra)
    marker = len(results)
    fig = figures()
    alive = still_serving(marker)
    if alive:
        problems.append(alive)
    entry = {"group": group, "case": what, "problems": problems, "peak_kb": fig["peak_kb"],
             "peak_rise_kb": fig["peak_kb"] - peak_before, "seconds": round(took, 2), "rss_kb": fig["rss_kb"],
             "expect_jobs": jobs, "job_level": job_level, "marker": marker,
             "answer": (answer.status_line if answer else "no answer") + (
                 "" if not answer or not answer.body else
                 " " + answer.body[:60].decode("latin-1").replace("\n", " ").replace("\t", "")),
             "log": [l.decode("gbk", "replace") for l in log.split(b"\n") if l.strip()][:6]}
    if pdfs:
        came = pdfs.count_since(mark, jobs + 1) - 1  # less the marker's
        entry["spooler"] = "%d PDF%s" % (came, "" if came == 1 else "s")
        if came != jobs:
            problems.append("%d PDF(s) came out for the case, expected %d" % (came, jobs))
    entry["ok"] = not problems
    results.append(entry)
    return entry


def send(raw, timeout=30.0):
    return lambda: exchange(port, raw, timeout)


def send_streaming(head, pieces, timeout=60.0):
    """Sends `head` and then `pieces` from a thread while the answer is read:
    a service that refuses early stops reading, and the sender's errors are
    then expected."""
    def run():
        s = socket.create_connection(("127.0.0.1", port))

        def pour():
            try:
                s.sendall(head)
                for piece in pieces():
                    s.sendall(piece)
            except OSError:
                pass
        sender = threading.Thread(target=pour, daemon=True)
        sender.start()
        try:
            return read_answer(s, time.monotonic() + timeout)
        finally:
            s.close()
    return run


def resolution(query, headers=""):
    return send(request("POST", "/ovapi/GetPrinterResolution" + query, headers=headers))


def within(limit):
    return lambda a, log, t: "" if t <= limit else "answered after %.1f s (limit %.0f s)" % (t, limit)


def chunked(total, size=1 << 20):
    def pieces():
        for _ in range(total // size):
            yield b"%x\r\n" % size + b"A" * size + b"\r\n"
        yield b"0\r\n\r\n"
    return pieces


# Pictures whose headers attack the reader that measures them, in a process
# of their own (SET "decoder"), as they may end it: a JPEG whose Huffman
# table (DHT) declares more codes than a table holds, before its frame
# header. The header reader walks the markers before the frame header to
# find the size; a reader that built the table on the way wrote past it
# (found here with an earlier reader), so this case stays.
if case_set == "decoder":
    D = "picture headers"
    dht = (b"\xff\xd8\xff\xc4\x00\x13\x00" + b"\xff" * 16 + b"\xff\xc0\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00"
           + b"\xff\xd9")
    case(D, "JPEG whose Huffman table declares 4080 codes (%d bytes)" % len(dht),
         send(print_request(b"data:image/jpeg;base64," + base64.b64encode(dht))), 200, UNREADABLE, [], [PRINTED_LINE])
    print(json.dumps(results))
    sys.exit(0)

# PrintImage bodies and images
P = "PrintImage body"
label_png = png(20, 20, 0)
case(P, "0 bytes", send(print_request(b"")), 200, NO_IMAGE, [b" pic data is empty "], [b"start print"])
case(P, "no comma", send(print_request(b"iVBORw0KGgoAAAANSUhEUg")), 200, NO_IMAGE, [b" pic data is empty "],
     [b"start print"])
case(P, "non-base64 bytes", send(print_request(b"data:,\xff\x00\x80!!**@@~~\r\n")), 200, UNREADABLE, [NOT_LOADED])
case(P, "20 MB of commas", send(print_request(b"," * 20_000_000), 120), 200, NO_IMAGE, [b" pic data is empty "])
over = 100 * 1024 * 1024
case(P, "100 MB body, Content-Length declared (over 64 MiB)",
     send_streaming(print_request(b"", headers="Content-Type: text/plain\r\n").replace(
         b"Content-Length: 0", b"Content-Length: %d" % over),
         lambda: (b"A" * (1 << 20) for _ in range(over >> 20))), 413, log_has=[b"Refused a request body over"],
     check=within(5))
case(P, "100 MB body, chunked (over 64 MiB)",
     send_streaming(b"POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    b"Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n", chunked(over)), 413)
case(P, "truncated PNG", send(print_request(b64_body(png(40, 40, 9, truncate=50)))), 200, UNREADABLE,
     [NOT_LOADED], [PRINTED_LINE])
case(P, "not an image", send(print_request(b64_body(b"plain text, not an image at all"))), 200, UNREADABLE,
     [NOT_LOADED], [PRINTED_LINE])
case(P, "GIF header declaring 30050 x 8308, no picture after it",
     send(print_request(b64_body(b"GIF89a but not really an image at all"))), 200, TOO_LARGE, [b"over the limit"],
     [PRINTED_LINE])


def declared_png(width, height):
    """A whole PNG of width x height black pixels (about a thousandth of its pixels in bytes)."""
    import struct
    import zlib
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(b"\0" * (width + 1)) for _ in range(height)) + packer.flush()

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


bomb = declared_png(12000, 12000)
case(P, "12000 x 12000 PNG (%d KB)" % (len(bomb) // 1000), send(print_request(b64_body(bomb))), 200, TOO_LARGE,
     [b"over the limit"], [PRINTED_LINE], check=within(3))
gif = b"GIF89a" + (23000).to_bytes(2, "little") * 2 + b"\0\0\0;"
case(P, "23000 x 23000 GIF (%d bytes)" % len(gif),
     send(print_request(b"data:image/gif;base64," + base64.b64encode(gif))), 200, TOO_LARGE, [b"over the limit"],
     check=within(3))
case(P, "1 x 1 image (under a tenth of a millimetre of paper)", send(print_request(b64_body(png(1, 1, 0)))), 200,
     TOO_SMALL, [b"Image of 1 x 1 pixels is under a tenth of a millimetre; nothing printed."], [PRINTED_LINE])
case(P, "2 x 2 image", send(print_request(b64_body(png(2, 2, 0)))), 200, PRINTED, [PRINTED_LINE], jobs=1,
     job_level=0)
case(P, "40000 x 4 image", send(print_request(b64_body(png(40000, 4, 0)))), 200, NO_PAPER,
     [b"Image of 40000 x 4 pixels has no paper size; nothing printed."], [PRINTED_LINE])
case(P, "multipart body (never carries the image)",
     send(request("POST", "/ovapi/PrintImage?printName=ORVI",
                  b"--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n" + b64_body(label_png) + b"\r\n--b--\r\n",
                  "Content-Type: multipart/form-data; boundary=b\r\n")), 200, NO_IMAGE, [], [b"start print"])


def half_closed():
    """A whole request, then the client shuts down its sending side."""
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(print_request(b64_body(label_png)))
    s.shutdown(socket.SHUT_WR)
    try:
        return read_answer(s, time.monotonic() + 30)
    finally:
        s.close()


# It cannot be told from a client that has gone, for whom nothing is printed:
# it is answered so.
case(P, "half-closed client (a good label, then SHUT_WR)", half_closed, 200,
     error_body("Connection closed before printing"),
     [b"The client closed its connection before its job started; nothing printed."], [PRINTED_LINE])

# Printer names, for both endpoints
N = "printer name"
resolution_orvi = exchange(port, request("POST", "/ovapi/GetPrinterResolution?printName=ORVI")).body
names = [
    ("300 characters", "A" * 300),
    ("path separators", "..%5C..%5CWindows%5Cwin"),
    ("forward slashes", "../../etc/ORVI"),
    ("non-ASCII bytes", "%B4%F2%D3%A1%FF%FE%80"),
    ("a NUL first", "%00ORVI"),
]
for label, value in names:
    required = label == "a NUL first"
    case(N, "GetPrinterResolution, " + label, resolution("?printName=" + value), 200,
         error_body("Printer name is required" if required else "Failed to open printer"))
for label, value in names:
    case(N, "PrintImage, " + label, send(print_request(b64_body(label_png), "?printName=" + value)), 200, NO_PRINTER,
         [OPEN_FAILED], [PRINTED_LINE])
case(N, "GetPrinterResolution, NUL after the name", resolution("?printName=ORVI%00junk"), 200, resolution_orvi)
case(N, "PrintImage, NUL after the name", send(print_request(b64_body(label_png), "?printName=ORVI%00junk")), 200,
     PRINTED, [PRINTED_LINE], jobs=1, job_level=0)

# The request head and the Host
H = "request head and host"


def header_flood(lines):
    line = b"X-Flood: " + b"a" * 90 + b"\r\n"
    head = b"POST /ovapi/PrintImage?printName=ORVI HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    return send_streaming(head, lambda: (line * 1000 for _ in range(lines // 1000)))


case(H, "300 000 header lines", header_flood(300_000), 431, log_has=[b"Refused a request head over its limits"],
     check=within(10))
case(H, "header of 100 KB", send(b"OPTIONS /ovapi/GetPrinters HTTP/1.1\r\nX: " + b"b" * 100000 + b"\r\n\r\n"),
     check=lambda a, log, t: "" if a is not None and a.status in (400, 431) else "not refused")
case(H, "request line of 100 KB", send(b"GET /" + b"a" * 100000 + b" HTTP/1.1\r\n\r\n"), 414)
case(H, "101 header lines", send(b"OPTIONS /ovapi/GetPrinters HTTP/1.1\r\n" + b"X: y\r\n" * 101 + b"\r\n"), 431)
case(H, "PrintImage of a good label for Host: evil.example",
     send(print_request(b64_body(label_png)).replace(b"Host: 127.0.0.1", b"Host: evil.example")), 403, FOREIGN_HOST,
     [b"Refused a request for another host: evil.example"], [b"start print"])
case(H, "GetPrinters for Host: evil.example:6780",
     send(request("POST", "/ovapi/GetPrinters").replace(b"Host: 127.0.0.1", b"Host: evil.example:6780")), 403,
     FOREIGN_HOST)
case(H, "GetPrinters for Host: 127.0.0.1:80 (another port)",
     send(request("POST", "/ovapi/GetPrinters").replace(b"Host: 127.0.0.1", b"Host: 127.0.0.1:80")), 403,
     FOREIGN_HOST)

# Malformed requests
M = "malformed request"
case(M, "not HTTP at all", send(b"GARBAGE\r\n\r\n"), 400, ERROR_400)
case(M, "binary bytes", send(b"\x00\xff\xfe\x01\r\n\r\n"), 400, ERROR_400)
case(M, "request line without a version", send(b"POST /ovapi/GetPrinters\r\n\r\n"), 400, ERROR_400)
case(M, "HTTP/2.0 version", send(b"POST /ovapi/GetPrinters HTTP/2.0\r\n\r\n"), 400, ERROR_400)
case(M, "header line without a colon (the library skips it)",
     send(b"OPTIONS /ovapi/GetPrinters HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n"), 204, b"")
case(M, "Content-Length not a number",
     send(b"POST /ovapi/GetPrinters HTTP/1.1\r\nContent-Length: abc\r\nConnection: close\r\n\r\n"),
     check=lambda a, log, t: "" if a is not None and a.status in (200, 400) else "no clear answer")
case(M, "Content-Length -1",
     send(b"POST /ovapi/PrintImage HTTP/1.1\r\nContent-Length: -1\r\nConnection: close\r\n\r\n"),
     check=lambda a, log, t: "" if a is not None and a.status in (200, 400, 413) else "no clear answer")
case(M, "bad chunk size",
     send(b"POST /ovapi/PrintImage HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"),
     400, ERROR_400, [INCOMPLETE])


# Slow clients and idle connections: the request head (with a body of up to
# 64 KiB) must arrive within 10 s of its first byte, a larger body at 1 MiB/s
# after 10 s of grace.
S = "slow and idle clients"


def stalled_headers():
    """Half a request line, then silence: the head deadline ends it, without
    an answer."""
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"OPTIONS /ovapi/GetPr")
    s.settimeout(15)
    try:
        s.recv(65536)
    except OSError:
        pass
    s.close()


case(S, "request line stops halfway", stalled_headers, check=lambda a, log, t: "" if 9.5 <= t <= 11.5 else
     "ended after %.1f s" % t)


def trickled_headers():
    """A header byte every 0.5 s for up to 15 s: the head deadline (10 s from
    the first byte) cuts it off. Records when the service closed."""
    s = socket.create_connection(("127.0.0.1", port))
    start = time.monotonic()
    trickled_headers.cut = None
    try:
        s.sendall(b"OPTIONS /ovapi/GetPrinters HTTP/1.1\r\nX-Slow: ")
        while time.monotonic() - start < 15:
            s.sendall(b"z")
            if select.select([s], [], [], 0.5)[0] and not s.recv(65536):
                trickled_headers.cut = time.monotonic() - start
                return None
        s.sendall(b"\r\n\r\n")
        return read_answer(s, time.monotonic() + 5)
    except OSError:
        trickled_headers.cut = time.monotonic() - start
        return None
    finally:
        s.close()


case(S, "headers trickled one byte every 0.5 s", trickled_headers,
     check=lambda a, log, t: "" if a is None and trickled_headers.cut <= 11 else
     "%s after %.1f s" % (a.status_line if a else "cut off", trickled_headers.cut or t))
results[-1]["answer"] = "closed by the service after %.1f s" % (trickled_headers.cut or 0)


def stalled_body():
    s = socket.create_connection(("127.0.0.1", port))
    body = b64_body(label_png)
    s.sendall(print_request(body)[:-len(body) // 2])
    a = read_answer(s, time.monotonic() + 15)
    s.close()
    return a


case(S, "PrintImage body stalls halfway", stalled_body, 400, ERROR_400, [INCOMPLETE], [PRINTED_LINE, b"start print"],
     check=lambda a, log, t: "" if 9.5 <= t <= 11.5 else "answered after %.1f s" % t)


def trickled_body():
    """A 2 MB body declared, sent 10 KB every 0.5 s: under 1 MiB/s, so it is
    cut off once its 10 s of grace are over."""
    body = b64_body(label_png) + b"A" * 2_000_000
    head = print_request(body)[:-len(body)]

    def pieces():
        for i in range(0, len(body), 10_000):
            yield body[i:i + 10_000]
            time.sleep(0.5)
    return send_streaming(head, pieces, 30)()


case(S, "PrintImage body trickled at 20 KB/s", trickled_body, log_has=[INCOMPLETE], log_lacks=[b"start print"],
     check=lambda a, log, t: "" if (a is None or a.status == 400) and t <= 12.5 else
     "%s after %.1f s" % (a.status_line if a else "cut off", t))


def idle_connections(count):
    def run():
        idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(count)]
        time.sleep(0.2)
        start = time.monotonic()
        a = exchange(port, request("OPTIONS", "/ovapi/GetPrinters"), 60)
        run.took = time.monotonic() - start
        for s in idle:
            s.close()
        return a
    return run


for count in (4, 50):
    runner = idle_connections(count)
    entry = case(S, "%d idle connections held open, then one request" % count, runner, 204,
                 check=lambda a, log, t: "" if runner.took <= 1.0 else "waited %.1f s" % runner.took)
    entry["answer"] += " after %.2f s" % runner.took

print(json.dumps(results))
