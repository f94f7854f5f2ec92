import { test } from "node:test";
import assert from "node:assert/strict";
import { InvalidRequest, PrintRefused } from "../index.js";
import { documentLabel, documentOptions, pageNumbers } from "../src/document_options.js";
import { runPages } from "../src/document_pages.js";

// A document of pages 1..count whose `failing` page cannot be rendered;
// records what happened, in order.
function fakeJob(numbers, { failing, log }) {
  let closed = false;
  return {
    numbers,
    async render(n) {
      log.push(`render ${n}`);
      await new Promise((r) => setTimeout(r, 1));
      if (n === failing) throw new InvalidRequest(`page ${n} cannot be rendered`);
      return { page: n };
    },
    async close() {
      closed = true;
      log.push("close");
    },
    get closed() { return closed; },
  };
}

// Sends a page after a while (the next page renders meanwhile); refuses `refused`.
const sender = (log, refused) => async (page) => {
  log.push(`send ${page.page}`);
  await new Promise((r) => setTimeout(r, 5));
  if (page.page === refused) throw new PrintRefused("Spooler refused the job", { reason: "Spooler refused the job" });
  log.push(`sent ${page.page}`);
  return { page: page.page };
};

test("pages are sent in order, one at a time, with progress after each", async () => {
  const log = [];
  const progress = [];
  const job = fakeJob([1, 2, 3], { log });
  const done = await runPages(job, sender(log), (p) => progress.push(p));
  assert.deepEqual(done.map((d) => d.page), [1, 2, 3]);
  assert.deepEqual(progress, [{ done: 1, total: 3, page: 1 }, { done: 2, total: 3, page: 2 }, { done: 3, total: 3, page: 3 }]);
  assert.deepEqual(log.filter((l) => l.startsWith("send")), ["send 1", "send 2", "send 3"]);
  // The next page renders while the last is sent, and one is sent only after the one before it.
  assert.ok(log.indexOf("render 2") < log.indexOf("sent 1"), log.join(", "));
  assert.ok(log.indexOf("sent 1") < log.indexOf("send 2"), log.join(", "));
  assert.equal(log.at(-1), "close");
});

test("a page that cannot be rendered is not sent; the pages before it are reported as printed", async () => {
  const cases = [
    // pages, failing render, refused send, printed, error
    [[1, 2, 3], 2, undefined, [1], InvalidRequest],
    [[1, 2, 3], 1, undefined, [], InvalidRequest],
    [[1, 2, 3], undefined, 2, [1], PrintRefused],
    [[3, 1, 2], 2, undefined, [3, 1], InvalidRequest],
  ];
  for (const [numbers, failing, refused, printed, kind] of cases) {
    const log = [];
    const done = [];
    const job = fakeJob(numbers, { failing, log });
    await assert.rejects(runPages(job, sender(log, refused), undefined, done), kind);
    const what = `pages ${numbers}, failing ${failing}, refused ${refused}`;
    assert.deepEqual(done.map((d) => d.page), printed, what);
    if (failing) assert.ok(!log.includes(`send ${failing}`), `${what}: ${log.join(", ")}`);
    if (refused) assert.ok(!log.some((l) => l.startsWith("send") && Number(l.slice(5)) > refused), `${what}: nothing after it`);
    assert.ok(job.closed, `${what}: the document is closed`);
  }
});

test("options are checked before anything is asked of the service", () => {
  const refused = [
    { pages: [] }, { pages: [0] }, { pages: [1.5] }, { pages: "1-3" },
    { rotate: 45 }, { contentRotate: "left" }, { fit: "cover" }, { monochrome: true }, { threshold: 300 },
    { threshold: "128" }, { crop: "label" }, { crop: null }, { label: "4x6" }, { label: null }, { onProgress: "log" },
  ];
  for (const options of refused) assert.throws(() => documentOptions(options), InvalidRequest, JSON.stringify(options));
  const defaults = documentOptions({});
  assert.deepEqual([defaults.label, defaults.rotate, defaults.contentRotate, defaults.crop, defaults.fit, defaults.monochrome,
    defaults.threshold], ["auto", "auto", "auto", "auto", "contain", "threshold", 128]);
  assert.doesNotThrow(() => documentOptions({ pages: [2, 1], crop: { xMm: 0, yMm: 0, widthMm: 10, heightMm: 10 },
    label: { widthMm: 50.8, heightMm: 25.4 }, rotate: 90, monochrome: "dither", fit: "none" }));
});

test("label auto is the paper loaded: its width across the printhead is the label's width", () => {
  const resolution = { xDpi: 203, yDpi: 203, printQuality: 203, page: { widthDots: 812, heightDots: 1218 } };
  const capabilities = { paper: { name: "4 x 6 in", widthMm: 101.6, lengthMm: 152.4 } };
  const cases = [
    [{ widthMm: 50, heightMm: 30 }, { resolution, capabilities }, { widthMm: 50, heightMm: 30 }],
    ["auto", { resolution, capabilities }, { widthMm: 101.6, heightMm: 152.4 }],
    ["auto", { resolution, capabilities: { paper: { name: "2 x 1 in", widthMm: 50.8, lengthMm: 25.4 } } }, { widthMm: 50.8, heightMm: 25.4 }],
    ["auto", { resolution, capabilities: undefined }, { widthMm: 101.6, heightMm: 152.4 }],  // an older service: its page
  ];
  for (const [label, printer, expected] of cases) assert.deepEqual(documentLabel(label, printer), expected);
  assert.throws(() => documentLabel("auto", { resolution: { ...resolution, page: { widthDots: 0, heightDots: 0 } } }),
    InvalidRequest);
});

test("pages default to all, in order; one beyond the document is refused", () => {
  assert.deepEqual(pageNumbers(undefined, 3, "PDF"), [1, 2, 3]);
  assert.deepEqual(pageNumbers([3, 1], 3, "PDF"), [3, 1]);
  assert.throws(() => pageNumbers([1, 4], 3, "PDF"), { name: "InvalidRequest", message: "page 4 is out of range: the PDF has 3 pages" });
  assert.throws(() => pageNumbers([2], 1, "GIF"), { message: "page 2 is out of range: the GIF has 1 page" });
});
