"""What reached the spooler during the bad-input campaign.

Each case is followed by a marker: a good 12 x 12 label of a grey level of
its own, which must print. So the jobs between two markers are the ones the
case caused, and a case that printed nothing, or an earlier label again, is
told apart from one that printed its own picture.

- Under Wine (PdfSpooler), cups-pdf writes one PDF per job: after each case
  the new PDFs are counted once the marker's has come out (CUPS prints in
  order, so the case's own pages came out before it).
- Natively the stand-in writes its recorded jobs as files when the service
  quits (STANDIN_JOB_DIR): `spooler.py check RESULTS JOB_DIR` then matches
  them to the cases and adds what it finds to the results.

usage: spooler.py check RESULTS_JSON JOB_DIR   (rewrites RESULTS_JSON)
       spooler.py copies JOB_DIR QUEUE: the jobs the attacks' 999 copies put
       in QUEUE (a driver that makes copies), as one JSON object"""
import glob
import json
import os
import re
import sys
import time

from orvi_client import png


def marker_level(index):
    """A grey level no case picture has (they use 0, 3, 9 and 40)."""
    return 100 + index % 150


def marker_png(index):
    return png(12, 12, marker_level(index))


class PdfSpooler:
    """cups-pdf's folder: the PDFs that came out since a mark."""

    def __init__(self, folder):
        self.folder = folder

    def _done(self):
        return {p for p in glob.glob(os.path.join(self.folder, "*.pdf")) if os.path.getsize(p) > 0}

    def mark(self):
        return self._done()

    def count_since(self, mark, at_least, limit=90.0):
        """The PDFs since `mark`, once at least `at_least` are there (or the
        limit passed), after two more quiet seconds."""
        deadline = time.monotonic() + limit
        while len(self._done() - mark) < at_least and time.monotonic() < deadline:
            time.sleep(0.25)
        time.sleep(2.0)
        return len(self._done() - mark)


def page_level(job_dir, number):
    """The grey level of a job's first page at its top left corner, where the
    picture is drawn; None for a job without a page."""
    from PIL import Image  # Debian's python3-pil; only the native check needs it
    page = os.path.join(job_dir, "job%d-page1.png" % number)
    if not os.path.exists(page):
        return None
    with Image.open(page) as img:
        return img.convert("L").getpixel((0, 0))


def check_jobs(results, job_dir):
    """Matches the recorded jobs to the cases in order and adds a problem to
    each case whose jobs are not the ones it expected."""
    numbers = sorted(int(re.search(r"job(\d+)\.txt$", p).group(1)) for p in glob.glob(os.path.join(job_dir, "job*.txt")))
    levels = [page_level(job_dir, n) for n in numbers]
    cursor = 0
    for r in results:
        if "marker" not in r:
            continue
        want = marker_level(r["marker"])
        try:
            end = levels.index(want, cursor)
        except ValueError:
            r["spooler"] = "marker job missing"
            r["problems"].append("the marker print after the case is not in the job record")
            r["ok"] = False
            continue
        own = levels[cursor:end]
        cursor = end + 1
        r["spooler"] = "%d job%s" % (len(own), "" if len(own) == 1 else "s")
        expected = r["expect_jobs"]
        if len(own) != expected:
            r["problems"].append("%d job(s) reached the spooler, expected %d" % (len(own), expected))
            r["ok"] = False
        elif expected and r.get("job_level") is not None and own[0] != r["job_level"]:
            r["problems"].append("the job printed a picture of grey %s, not the request's own (%d)"
                                 % (own[0], r["job_level"]))
            r["ok"] = False
    return results


if __name__ == "__main__" and sys.argv[1:2] == ["check"]:
    path, job_dir = sys.argv[2], sys.argv[3]
    checked = check_jobs(json.load(open(path)), job_dir)
    with open(path, "w") as f:
        json.dump(checked, f)


def copies_jobs(job_dir, queue):
    """The jobs of `queue` that asked the driver for 999 copies: there must
    be one, of one page."""
    found = []
    for path in sorted(glob.glob(os.path.join(job_dir, "job*.txt"))):
        info = dict(line.split("=", 1) for line in open(path, encoding="latin-1").read().splitlines() if "=" in line)
        if info.get("queue") == queue and info.get("copies") == "999":
            number = int(re.search(r"job(\d+)\.txt$", path).group(1))
            found.append(len(glob.glob(os.path.join(job_dir, "job%d-page*.png" % number))))
    text = "%d job(s) of 999 copies in %s, of %s page(s)" % (len(found), queue, ", ".join(map(str, found)) or "no")
    return {"ok": found == [1], "text": text}


if __name__ == "__main__" and sys.argv[1:2] == ["copies"]:
    print(json.dumps(copies_jobs(sys.argv[2], sys.argv[3])))
