// The client library in the browser against the 32-bit ORVIPrintService
// under Wine, printing through CUPS to cups-pdf (tests/wine/
// test_client_library.sh starts both, makes the offline queue's driver the
// label driver and passes PDF_DIR). The printed PDF, rasterised at the
// queue's 300 dpi, must hold the upright canvas turned the way the library
// turned it, dot for dot in the part the page prints (Wine's PostScript
// driver puts every job on an A4 page, so the dots at its corner tell, not
// its size); copies must make one PDF of that many pages; the queue's
// status must follow its work-offline setting.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cupsPdfs, pageCount, rasterise } from "./cups_pdf.mjs";
import { comparePage, createReport, same, show } from "./harness.mjs";
import { names, startSdkSession } from "./sdk_session.mjs";

const PDF_DIR = process.env.PDF_DIR || "/root/PDF";
const QUEUE = process.env.ORVI_QUEUE || "ORVI";
const OFFLINE = process.env.ORVI_OFFLINE_QUEUE || "ORVIOff";
const work = mkdtempSync(join(tmpdir(), "orvi-sdk-wine-"));
const report = createReport();
const { check } = report;
const TINY_PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAEAQAAAACbtkNdAAAAEElEQVR42mNgYPjPxMDAAAAFCwEC8vJlTAAAAABJRU5ErkJggg==";

const { pdfs, newPdf } = cupsPdfs(PDF_DIR);

let session;
const guard = setTimeout(() => { console.log("FAIL - the Wine browser check took over 4 minutes"); process.exit(1); }, 240000);
try {
  session = await startSdkSession(work);
  const page = await session.openPage();
  check("probe: running", await page.evaluate(() => client.probe()) === "running");
  const listed = await page.evaluate(async (q) => ({
    all: await attempt(() => client.listPrinters()),
    online: await attempt(() => client.listPrinters({ online: true })),
    supported: await attempt(() => client.listPrinters({ supported: true })),
  }), QUEUE);
  check("the CUPS queues are listed; the one set to work offline is left out of online",
    names(listed.all).includes(QUEUE) && names(listed.all).includes(OFFLINE) &&
    names(listed.online).includes(QUEUE) && !names(listed.online).includes(OFFLINE), show(listed));
  check("supported: only ORVI", same(names(listed.supported), [QUEUE]), show(listed.supported));
  const byDriver = await page.evaluate(() => attempt(() => client.listPrinters({ labelPrinters: true })));
  check("label printers by driver: the queue of the label driver, whatever its name", same(names(byDriver), [OFFLINE]),
    show(byDriver));

  const res = await page.evaluate(async (q) => attempt(async () => {
    const r = await client.getResolution(q);
    const caps = await client.getCapabilities(q);
    return { r, caps, g: orvi.labelGeometry(r, { widthMm: 101.6, heightMm: 152.4 }, { capabilities: caps }) };
  }), QUEUE);
  const caps = res.value ? res.value.caps : {};
  check("getCapabilities of a CUPS queue: Wine's driver, 300 dpi, 12 dots per mm, A4 loaded among the papers it lists",
    caps.driver === QUEUE && caps.labelPrinter === false && caps.xDpi === 300 && caps.pageDotsPerMm === 12 &&
    caps.paper && caps.paper.name === "A4" && caps.maxPaper && caps.maxPaper.widthMm >= 210 &&
    caps.papers.some((p) => p.name === "A4") && [90, 270].includes(caps.landscapeRotation), show(caps));
  check("getResolution: Wine's 300 dpi; an upright 4 × 6 in label is turned and all of its 1200 × 1800 dots print",
    res.value && res.value.r.xDpi === 300 && res.value.g.rotation === (caps.landscapeRotation === 270 ? 90 : 270) &&
    same([res.value.g.canvas, res.value.g.picture, res.value.g.printable],
      [{ widthDots: 1200, heightDots: 1800 }, { widthDots: 1829, heightDots: 1220 }, { widthDots: 1200, heightDots: 1800 }]),
    show(res.value && res.value.g));

  const status = await page.evaluate(async ([q, off]) => ({
    on: await attempt(() => client.getPrinterStatus(q)),
    off: await attempt(() => client.getPrinterStatus(off)),
    nowhere: await attempt(() => client.getPrinterStatus("Nowhere")),
  }), [QUEUE, OFFLINE]);
  check("getPrinterStatus of the CUPS queue: online, no job", same(status.on.value, { online: true, paused: false, states: [], jobs: 0 }), show(status.on));
  check("getPrinterStatus of the queue set to work offline: offline", status.off.value && status.off.value.online === false &&
    same(status.off.value.states, ["work-offline"]), show(status.off));
  check("getPrinterStatus of an unknown queue: PrinterNotFound", status.nowhere.error === "PrinterNotFound", show(status.nowhere));

  // An upright shipping label, then three copies of a small one: each one PDF.
  const labels = [[1, "SHIP TO", { widthMm: 101.6, heightMm: 152.4 }], [3, "3 copies", { widthMm: 50, heightMm: 30 }]];
  for (const [copies, text, size] of labels) {
    const what = `${size.widthMm} × ${size.heightMm} mm, ${copies} cop${copies === 1 ? "y" : "ies"}`;
    const before = pdfs();
    const label = await page.evaluate(async ([q, n, t, s]) => attempt(async () => {
      const r = await client.printLabel(q, s, sampleLabel(t), { copies: n });
      const empty = await client.waitForQueueEmpty(q, { timeoutMs: 20000 });
      return { png: r.canvas.toDataURL("image/png"), printable: r.geometry.printable, turn: r.geometry.rotation, jobs: empty.jobs };
    }), [QUEUE, copies, text, size]);
    check(`printLabel, ${what}: resolves, then the queue is empty`, label.value && label.value.jobs === 0, show(label));
    const pdf = await newPdf(before);
    check(`${what}: one PDF of ${copies} page(s)`, pdf && pdf.count === 1 && pageCount(pdf.file) === copies,
      show(pdf && { ...pdf, pages: pageCount(pdf.file) }));
    if (!pdf || !label.value) continue;
    for (let p = 1; p <= Math.min(copies, pageCount(pdf.file)); p++) {
      const out = comparePage(label.value.png, rasterise(pdf.file, p, join(work, `c${copies}-p${p}`)), label.value.printable,
        join(work, `drawn${copies}.png`), { near: true, turn: label.value.turn });
      check(`${what}, page ${p}: the printed part matches the canvas turned ${label.value.turn} degrees, dot for dot (edges within a dot)`,
        out === "match", out);
    }
  }

  const refused = await page.evaluate(async (picture) => ({
    nowhere: await attempt(() => client.print("Nowhere", picture)),
    tooLarge: await attempt(() => client.print("ORVI", "data:image/png;base64," + "A".repeat(64 * 1024 * 1024 + 4))),
  }), TINY_PNG);
  check("print to an unknown queue: PrinterNotFound or PrintRefused",
    ["PrinterNotFound", "PrintRefused"].includes(refused.nowhere.error), show(refused.nowhere));
  check("a body over 64 MiB: InvalidRequest with status 413",
    refused.tooLarge.error === "InvalidRequest" && refused.tooLarge.status === 413, show(refused.tooLarge));

  await session.checkPublicPage(check, [QUEUE]);

  execFileSync("wineserver", ["-k"], { env: process.env });
  await new Promise((r) => setTimeout(r, 1000));
  const stopped = await page.evaluate(async () => ({ probe: await client.probe(), list: await attempt(() => client.listPrinters()) }));
  check("service stopped: not-running, ServiceUnreachable",
    stopped.probe === "not-running" && stopped.list.error === "ServiceUnreachable", show(stopped));
  check("no page errors", session.pageErrors.length === 0, session.pageErrors.join("\n"));
} catch (err) {
  check("the Wine browser check ran to the end", false, err.stack);
} finally {
  if (session) await session.close();
  clearTimeout(guard);
}
if (report.failed === 0) rmSync(work, { recursive: true, force: true });
else console.log(`the drawn labels and rasterised pages stay in ${work}`);
process.exit(report.summary("client library under Wine"));
