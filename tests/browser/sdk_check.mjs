// Real-browser check of the client library (sdk/js): Debian's chromium,
// headless, loads a page from another origin that imports the library, and
// runs it against the native ORVIPrintService: probe states (running, not
// running, blocked by Local Network Access and working once allowed),
// listing, resolution and geometry, labels printed through printLabel and
// print, compared dot for dot with the pages the service printed.
//
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { comparePage, createReport, ROOT, same, show } from "./harness.mjs";
import { names, startSdkSession } from "./sdk_session.mjs";
import { QUEUES, startNativeService } from "./native_service.mjs";

const serviceExe = process.env.ORVI_PRINT_SERVICE || join(ROOT, "build/native/print_service/ORVIPrintService");
const work = mkdtempSync(join(tmpdir(), "orvi-sdk-browser-"));
const report = createReport();
const { check } = report;
// 8 x 4 dots, every one black: an image the service decodes.
const TINY_PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAgAAAAEAQAAAACbtkNdAAAAEElEQVR42mNgYPjPxMDAAAAFCwEC8vJlTAAAAABJRU5ErkJggg==";

// Labels the service should have printed, in order: the PNG of each page
// as drawn (upright), the part of it that the page holds, and the degrees
// it was turned clockwise for the printer.
const expectedJobs = [];
function expectJob(what, queue, pngs, printable, turn = 0, label = null, geometry = null) {
  expectedJobs.push({ what, queue, pngs, printable, turn, label, geometry });
}
// A PNG's width and height, from its header.
function pngSize(path) {
  const head = readFileSync(path);
  return [head.readUInt32BE(16), head.readUInt32BE(20)];
}
const labelPrinterQueues = () => QUEUES.filter((q) => q.dpi <= 306).map((q) => q.name);

const service = await startNativeService(serviceExe, work);
let session;
const attempt = (page, fn, arg) => page.evaluate(fn, arg);

async function checkRunning(page) {
  check("probe: running", await page.evaluate(() => client.probe()) === "running");

  const all = await attempt(page, () => attempt(() => client.listPrinters()));
  check("every queue listed, names decoded from code page 936", same(names(all), QUEUES.map((q) => q.name)), show(all));
  const gbk = (all.value || []).find((p) => p.name === "乗标签机");
  check("a listed non-ASCII name keeps the bytes it was listed with",
    gbk && gbk.encodedName === QUEUES.find((q) => q.name === "乗标签机").encodedName, show(gbk));

  const filters = [
    [{ supported: true }, QUEUES.filter((q) => q.supported).map((q) => q.name)],
    [{ local: true, online: true }, QUEUES.filter((q) => !q.network && !q.offline).map((q) => q.name)],
    // By driver: the queues of the label driver, whatever their names.
    [{ labelPrinters: true }, labelPrinterQueues()],
  ];
  for (const [options, expected] of filters) {
    const listed = await attempt(page, (o) => attempt(() => client.listPrinters(o)), options);
    check(`listPrinters(${show(options)})`, same(names(listed), expected), show(listed));
  }

  const caps = await attempt(page, async () => ({
    q52: await attempt(() => client.getCapabilities("Q52 Label Printer")),
    narrow: await attempt(() => client.getCapabilities("ORVI300")),
    office: await attempt(() => client.getCapabilities("Office Laser")),
  }));
  const q52 = caps.q52.value || {};
  check("getCapabilities(Q52 Label Printer): a 4-inch label printer with 4 x 6 in loaded",
    q52.labelPrinter === true && q52.driver === "ORVI Label Driver" && q52.pageDotsPerMm === 8 &&
    same(q52.paper, { name: "4 x 6 in", widthMm: 101.6, lengthMm: 152.4 }) &&
    same(q52.maxPaper, { widthMm: 104, lengthMm: 1000 }) && q52.landscapeRotation === 90, show(caps.q52));
  check("getCapabilities(ORVI300): 2 inches across, 2 x 1 in loaded",
    caps.narrow.value && caps.narrow.value.maxPaper.widthMm === 56 && caps.narrow.value.paper.name === "2 x 1 in",
    show(caps.narrow));
  check("getCapabilities(Office Laser): no label printer",
    caps.office.value && caps.office.value.labelPrinter === false, show(caps.office));

  const orvi = await attempt(page, () => attempt(() => client.getResolution("ORVI")));
  check("getResolution(ORVI): 306 dpi and the driver's page",
    same(orvi.value, { xDpi: 306, yDpi: 306, printQuality: 306, page: { widthDots: 1224, heightDots: 1836 } }), show(orvi));

  const geometry = await attempt(page, async () => attempt(async () => {
    const [printer] = (await client.listPrinters()).filter((p) => p.name === "ORVI300");
    return orvi.labelGeometry(await client.getResolution(printer), { widthMm: 50.8, heightMm: 25.4 },
      { capabilities: await client.getCapabilities(printer) });
  }));
  check("ORVI300, an upright 2 x 1 in label: turned 270 degrees, its top first, all of it printed",
    same(geometry.value && [geometry.value.rotation, geometry.value.leadingEdge, geometry.value.canvas, geometry.value.printable],
      [270, "top", { widthDots: 600, heightDots: 300 }, { widthDots: 600, heightDots: 300 }]), show(geometry));
}

// Prints a label through printLabel in the page; its upright canvas as a
// PNG and its geometry, or the error.
function printLabelIn(page, queue, size, { beyond = false, copies } = {}) {
  return attempt(page, ([q, s, b, c]) => attempt(async () => {
    const r = await client.printLabel(q, s, b ? labelBeyond(q) : sampleLabel(q), c ? { copies: c } : {});
    return { png: r.canvas.toDataURL("image/png"), size: [r.canvas.width, r.canvas.height], geometry: r.geometry,
      blackAndWhite: isBlackAndWhite(r.canvas), inkOutside: r.inkOutside,
      picture: [r.picture.width, r.picture.height] };
  }), [queue, size, beyond, copies]);
}

async function checkLabels(page) {
  // The shipping label: upright 4 x 6 in on the 4-inch 203-dpi printer.
  const shipping = await printLabelIn(page, "Q52 Label Printer", { widthMm: 101.6, heightMm: 152.4 });
  const s = shipping.value || {};
  check("an upright 4 x 6 in label at 203 dpi: drawn upright as 812 x 1218 dots, sent turned as 1213 x 813, 1-bit",
    same(s.size, [812, 1218]) && same(s.picture, [1213, 813]) && s.geometry.rotation === 270 &&
    same(s.geometry.printable, { widthDots: 812, heightDots: 1213 }) && s.blackAndWhite === true && s.inkOutside === false,
    show(shipping));
  // The label's dots at 203 dpi along the feed and across: its page may not be longer or wider.
  if (s.png) expectJob("upright 4 x 6 in on Q52 Label Printer", "Q52 Label Printer", [s.png], s.geometry.printable, 270, [1218, 812]);

  const small = await printLabelIn(page, "ORVI300", { widthMm: 50.8, heightMm: 25.4 });
  const m = small.value || {};
  check("an upright 2 x 1 in label at 300 dpi: 600 x 300 dots, all printed",
    same(m.size, [600, 300]) && same(m.geometry && m.geometry.printable, { widthDots: 600, heightDots: 300 }), show(small));
  if (m.png) expectJob("upright 2 x 1 in on ORVI300", "ORVI300", [m.png], m.geometry.printable, 270, [300, 600]);

  const orvi = await printLabelIn(page, "ORVI", { widthMm: 50, heightMm: 30 });
  const o = orvi.value || {};
  check("printLabel on ORVI (306 dpi): 50 x 30 mm drawn as 602 x 361 dots, 601 x 361 of them printed",
    same(o.size, [602, 361]) && same(o.geometry && o.geometry.printable, { widthDots: 601, heightDots: 361 }), show(orvi));
  if (o.png) expectJob("printLabel on ORVI", "ORVI", [o.png], o.geometry.printable, o.geometry.rotation);

  // Too wide either way for the 2-inch printer: refused before sending.
  const wide = await printLabelIn(page, "ORVI300", { widthMm: 101.6, heightMm: 152.4 });
  check("a 4 x 6 in label on the 2-inch printer: InvalidRequest naming its width, nothing sent",
    wide.error === "InvalidRequest" && /56 mm across/.test(wide.message) && wide.status === undefined, show(wide));

  // Sizes as people name them on each kind of label printer: the page is
  // never longer or wider than the label, and the printed part the library
  // reports is exactly what the page holds of the picture.
  const table = [
    ["Q52 Label Printer", 203, [[101.6, 152.4], [101.6, 76.2], [100, 150], [50.8, 25.4], [152.4, 101.6]]],
    ["ORVI", 306, [[101.6, 152.4], [100, 150], [50.8, 25.4], [40, 25]]],
    ["ORVI300", 300, [[50.8, 25.4], [50, 30], [25.4, 50.8]]],
  ];
  for (const [queue, dpi, sizes] of table) {
    for (const [widthMm, heightMm] of sizes) {
      const printed = await printLabelIn(page, queue, { widthMm, heightMm });
      const what = `${widthMm} × ${heightMm} mm on ${queue}`;
      if (!printed.value) {
        check(`${what}: printed`, false, show(printed));
        continue;
      }
      const g = printed.value.geometry;
      const sideways = g.rotation === 0 || g.rotation === 180;
      const dots = (mm) => Math.round((mm * dpi) / 25.4);
      const label = sideways ? [dots(widthMm), dots(heightMm)] : [dots(heightMm), dots(widthMm)];
      expectJob(what, queue, [printed.value.png], g.printable, g.rotation, label, g);
    }
  }

  const { consoleLines } = session;
  const warningsBefore = consoleLines.length;
  const beyond = await printLabelIn(page, "Q52 Label Printer", { widthMm: 101.6, heightMm: 152.4 }, { beyond: true });
  const b = beyond.value || {};
  check("printLabel on Q52 Label Printer: a stripe past the printed part is reported",
    b.inkOutside === true && consoleLines.slice(warningsBefore).some((l) => /^warning: printLabel: the drawing reaches outside the 812 x 1213 dots/.test(l)),
    show(beyond) + "\n" + consoleLines.slice(warningsBefore).join("\n"));
  if (b.png) expectJob("printLabel past the printed part", "Q52 Label Printer", [b.png], b.geometry.printable, 270);

  // A batch drawn on one canvas, each label printed at once without
  // waiting, from each kind of source.
  const batch = await attempt(page, () => attempt(async () => {
    const canvas = document.createElement("canvas");
    canvas.width = 400;
    canvas.height = 240;
    const ctx = canvas.getContext("2d");
    const pngs = [];
    const prints = [];
    const sources = [
      () => canvas,
      () => new Promise((resolve) => canvas.toBlob(resolve, "image/png")),
      () => createImageBitmap(canvas),
      () => canvas.toDataURL("image/png"),
    ];
    for (const [n, source] of sources.entries()) {
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, 400, 240);
      ctx.fillStyle = "#000";
      for (let i = 0; i <= n; i++) ctx.fillRect(20 + i * 70, 20 + i * 10, 40, 180);
      pngs.push(canvas.toDataURL("image/png"));
      const picture = await source();
      prints.push(attempt(() => client.print("Q52 Label Printer", picture)));
    }
    return { pngs, results: await Promise.all(prints) };
  }));
  const printed = batch.value && batch.value.results.every((r) => !r.error);
  check("a batch from a canvas, a Blob, an ImageBitmap and a data URL is accepted", printed, show(batch));
  if (printed) {
    for (const [i, png] of batch.value.pngs.entries()) {
      expectJob(`batch label ${i + 1}`, "Q52 Label Printer", [png], { widthDots: 400, heightDots: 240 });
    }
  }
}

// What the service of version 1.0.0 adds.
async function checkService100(page) {
  const version = await page.evaluate(() => client.version());
  check("version: the service's version", /^\d+\.\d+\.\d+$/.test(version), String(version));

  // A whole picture to the unknown queue, so that the queue is what the
  // service refuses.
  const refusals = await attempt(page, async (picture) => ({
    nowhere: await attempt(() => client.print("Nowhere", picture)),
    notImage: await attempt(() => client.print("ORVI", "data:text/plain;base64,aGVsbG8sIHdvcmxk")),
    tooLarge: await attempt(() => client.print("ORVI", "data:image/png;base64," + "A".repeat(64 * 1024 * 1024 + 4))),
  }), TINY_PNG);
  check("print to an unknown queue: PrinterNotFound", refusals.nowhere.error === "PrinterNotFound", show(refusals.nowhere));
  check("a picture that is no image: PrintRefused with the service's reason",
    refusals.notImage.error === "PrintRefused" && refusals.notImage.reason === "Failed to read image", show(refusals.notImage));
  check("a body over 64 MiB: InvalidRequest with status 413",
    refusals.tooLarge.error === "InvalidRequest" && refusals.tooLarge.status === 413, show(refusals.tooLarge));

  const status = await attempt(page, async () => ({
    orvi: await attempt(() => client.getPrinterStatus("ORVI")),
    archive: await attempt(() => client.getPrinterStatus("Archive")),
    nowhere: await attempt(() => client.getPrinterStatus("Nowhere")),
    empty: await attempt(() => client.waitForQueueEmpty("ORVI", { timeoutMs: 10000 })),
  }));
  check("getPrinterStatus(ORVI): online, not paused",
    status.orvi.value && status.orvi.value.online === true && status.orvi.value.paused === false, show(status.orvi));
  check("getPrinterStatus(Archive): offline, work-offline",
    status.archive.value && status.archive.value.online === false && status.archive.value.states.includes("work-offline"),
    show(status.archive));
  check("getPrinterStatus of an unknown queue: PrinterNotFound", status.nowhere.error === "PrinterNotFound", show(status.nowhere));
  check("waitForQueueEmpty(ORVI) ends with no job waiting", status.empty.value && status.empty.value.jobs === 0, show(status.empty));

  const copies = await printLabelIn(page, "Q52 Label Printer", { widthMm: 40, heightMm: 25 }, { copies: 3 });
  check("printLabel with 3 copies is accepted", !copies.error, show(copies));
  if (copies.value) {
    expectJob("3 copies, one job", "Q52 Label Printer", Array(3).fill(copies.value.png), copies.value.geometry.printable,
      copies.value.geometry.rotation);
  }

  const gbk = await attempt(page, async () => {
    const [printer] = (await client.listPrinters()).filter((p) => p.name === "乗标签机");
    const fresh = orvi.createClient();  // has listed nothing: sends UTF-8
    return {
      listed: await attempt(() => client.getResolution(printer)),
      utf8: await attempt(() => fresh.getResolution("乗标签机")),
      printed: await attempt(async () => {
        const r = await client.printLabel(printer, { widthMm: 30, heightMm: 20 }, sampleLabel("乗标签机"));
        return { png: r.canvas.toDataURL("image/png"), printable: r.geometry.printable, turn: r.geometry.rotation };
      }),
    };
  });
  check("a non-ASCII queue reached by its listed bytes", gbk.listed.value && gbk.listed.value.xDpi === 203, show(gbk.listed));
  check("a non-ASCII queue reached by its name in UTF-8", gbk.utf8.value && gbk.utf8.value.xDpi === 203, show(gbk.utf8));
  if (gbk.printed.value) {
    expectJob("printLabel on 乗标签机", "乗标签机", [gbk.printed.value.png], gbk.printed.value.printable, gbk.printed.value.turn);
  }
  else check("printLabel on a non-ASCII queue", false, show(gbk.printed));
}

async function checkStopped(loopbackPage, publicPage) {
  const stopped = await loopbackPage.evaluate(async () => ({
    probe: await client.probe(),
    list: await attempt(() => client.listPrinters()),
  }));
  check("service stopped: not-running, ServiceUnreachable",
    stopped.probe === "not-running" && stopped.list.error === "ServiceUnreachable", show(stopped));
  const allowed = await publicPage.evaluate(() => client.probe());
  check("service stopped, from the public page that may reach it: not-running", allowed === "not-running", allowed);
}

function comparePrintedJobs() {
  const jobs = service.jobs();
  check("the service printed one job per label, in order", same(jobs.map((j) => j.queue), expectedJobs.map((j) => j.queue)),
    show(jobs.map((j) => j.queue)) + " vs " + show(expectedJobs.map((j) => j.queue)));
  for (const [i, expected] of expectedJobs.entries()) {
    const job = jobs[i];
    if (!job || job.queue !== expected.queue) continue;
    check(`${expected.what}: ${expected.pngs.length} page(s) named "orvi label"`,
      job.document === "orvi label" && job.pages.length === expected.pngs.length, show(job));
    for (const [p, png] of expected.pngs.entries()) {
      if (!job.pages[p] || !png) continue;
      if (expected.label) {
        const page = pngSize(job.pages[p]);
        check(`${expected.what}, page ${p + 1}: ${page.join(" x ")} dots, no longer or wider than the label`,
          page[0] <= expected.label[0] && page[1] <= expected.label[1], show({ page, label: expected.label }));
        if (expected.geometry) {
          // What the page holds of the picture, told upright as the library tells it.
          const { picture, rotation } = expected.geometry;
          const held = [Math.min(picture.widthDots, page[0]), Math.min(picture.heightDots, page[1])];
          const upright = rotation === 0 || rotation === 180 ? held : [held[1], held[0]];
          check(`${expected.what}: the printed part reported, ${expected.printable.widthDots} × ${expected.printable.heightDots}, is what the page holds`,
            same(upright, [expected.printable.widthDots, expected.printable.heightDots]), show({ upright, printable: expected.printable }));
        }
      }
      const out = comparePage(png, job.pages[p], expected.printable, join(work, `drawn${i + 1}-${p + 1}.png`),
        { turn: expected.turn });
      const turned = expected.turn ? ` turned ${expected.turn} degrees` : "";
      check(`${expected.what}, page ${p + 1}: the printed part matches the canvas${turned}, dot for dot`, out === "match", out);
    }
  }
}

const guard = setTimeout(() => { console.log("FAIL - the browser check took over 5 minutes"); process.exit(1); }, 300000);
try {
  check("the print service listens on 127.0.0.1:6780", service.listening);
  session = await startSdkSession(work);
  const quickStart = await session.runQuickStart();
  check("the guide's quick start, as written, prints on the first label printer online",
    quickStart === "Sent to ORVI.", quickStart);
  // Its label is checked for its page only: the drawing stays in its page.
  if (quickStart === "Sent to ORVI.") expectJob("the guide's quick start", "ORVI", [null], null);
  const page = await session.openPage();
  await checkRunning(page);
  await checkLabels(page);
  await checkService100(page);
  const publicPage = await session.checkPublicPage(check, QUEUES.filter((q) => q.supported).map((q) => q.name));
  const exit = await service.stop();
  check("the service quits with code 0 on SIGTERM", exit.code === 0, show(exit));
  await checkStopped(page, publicPage);
  check("no page errors", session.pageErrors.length === 0, session.pageErrors.join("\n"));
} catch (err) {
  check("the browser check ran to the end", false, err.stack);
  await service.stop();
} finally {
  if (session) await session.close();
  clearTimeout(guard);
}
comparePrintedJobs();

if (report.failed === 0) rmSync(work, { recursive: true, force: true });
else console.log(`the drawn labels, printed pages and service log stay in ${work}\n` + service.log().slice(-2000));
process.exit(report.summary("client library in the browser"));
