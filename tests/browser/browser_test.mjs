// Real-browser check of the demo page: Debian's chromium, headless, loads
// demo/ (which imports the client library from sdk/js) from another origin
// and goes through it as a developer would, against the native
// ORVIPrintService: the service state at the top, the printers with their
// status, a label drawn at the chosen queue's dots with its printable part
// shown, an image file, and every answer next to its button, then a
// carrier's 3-page PDF and a sideways GIF previewed at the printer's dots,
// a page picked and two printed with progress. Screenshots of the viewport
// must show all of that where the user looks; the printed pages (the
// stand-in's job records) must hold the labels the page showed.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { comparePage, createReport, launchBrowser, ROOT, serveFiles, show, under } from "./harness.mjs";
import { makeCarrierFixtures } from "./carrier_fixtures.mjs";
import { QUEUES, startNativeService } from "./native_service.mjs";
import { readCodes } from "./printed_labels.mjs";

const serviceExe = process.env.ORVI_PRINT_SERVICE || join(ROOT, "build/native/print_service/ORVIPrintService");
const work = mkdtempSync(join(tmpdir(), "orvi-browser-"));
const report = createReport();
const { check } = report;
const VIEWPORT = { width: 1280, height: 900 };

// Mean colour and share of dark pixels of each box in a screenshot.
function regions(shot, boxes) {
  const args = boxes.map((b) => [b.x, b.y, b.width, b.height].join(","));
  return JSON.parse(execFileSync("/usr/bin/python3", [join(ROOT, "tests/browser/screenshot_regions.py"), shot, ...args],
    { encoding: "utf8" }));
}
const inViewport = (box) => box && box.y >= 0 && box.x >= 0 && box.y + box.height <= VIEWPORT.height &&
  box.x + box.width <= VIEWPORT.width && box.width > 0 && box.height > 0;
const greenish = ({ mean: [r, g, b] }) => g > r + 15 && g > b;
const reddish = ({ mean: [r, g, b] }) => r > g + 15 && r > b;

const server = await serveFiles((path) => under("/demo/", join(ROOT, "demo"), path === "/demo/" ? "/demo/index.html" : path) ||
  under("/sdk/js/", join(ROOT, "sdk/js"), path));
const demoUrl = `http://localhost:${server.address().port}/demo/`;
const service = await startNativeService(serviceExe, work);
let context;
let drawn = null;
let carrierPreview = null;  // page 2 of the 3-page PDF as the demo showed it
mkdirSync(join(work, "fixtures"));
const fixtures = await makeCarrierFixtures(join(work, "fixtures"));
const Q52_LABEL = { rotation: 270, printable: { widthDots: 812, heightDots: 1213 } };  // upright 4 x 6 in at 203 dpi
const guard = setTimeout(() => { console.log("FAIL - the demo check took over 3 minutes"); process.exit(1); }, 180000);
try {
  check("the print service listens on 127.0.0.1:6780", service.listening);
  context = await launchBrowser(join(work, "profile"), 1, { viewport: VIEWPORT });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(e.message));
  await page.goto(demoUrl);
  const $ = (sel) => page.locator(sel);
  const answerOf = (sel) => page.waitForFunction((s) => {
    const o = document.querySelector(s);
    return o.dataset.kind === "ok" || o.dataset.kind === "error";
  }, sel).then(() => $(sel).textContent());

  // On opening: the state, then the printers listed with their status.
  await page.waitForFunction(() => document.querySelector("#state").dataset.state !== "checking");
  check("the banner says the service runs, with its version",
    await $("#state").getAttribute("data-state") === "running" && /running \(ORVIPrintService \d+\.\d+\.\d+\)/.test(await $("#state-title").textContent()),
    await $("#state-title").textContent());
  check("the list answer stands next to its button", /6 printer\(s\) listed/.test(await answerOf("#list-answer")), await $("#list-answer").textContent());
  const rows = await page.$$eval("#printers tbody tr", (trs) => trs.map((tr) => [tr.dataset.name,
    [...tr.querySelectorAll(".chip")].map((c) => c.textContent).join(" "), tr.querySelector(".jobs").textContent]));
  check("every queue listed with its status and jobs",
    JSON.stringify(rows) === JSON.stringify(QUEUES.map((q) => [q.name, q.offline ? "offline" : "online", "0"])), show(rows));

  // The first printer, ORVI at 306 dpi, is chosen: the upright 4 x 6 inch
  // label at its dots, and what the printer takes.
  await page.waitForFunction(() => !document.querySelector("#print").disabled);
  const size = async () => page.evaluate(() => [document.querySelector("#label").width, document.querySelector("#label").height]);
  const text = (sel) => $(sel).textContent();
  check("ORVI: an upright 4 × 6 in label drawn as 1224 × 1836 dots", JSON.stringify(await size()) === "[1224,1836]", show(await size()));
  check("the printer's dots, width and stock are shown",
    /^ORVI: 306 × 306 dpi.*a label printer \(ORVI Label Driver\) that takes labels up to 104 mm across, with 4 x 6 in, 101\.6 × 152\.4 mm loaded/
      .test(await text("#resolution")), await text("#resolution"));
  check("the feed direction is told: the label's top comes out first", /^The label's top edge .* comes out of the printer first/
    .test(await text("#feed")), await text("#feed"));
  check("what ORVI prints of it is named", /the printer prints 1220 × 1829 of them/.test(await text("#geometry")), await text("#geometry"));

  // ORVI300 is 2 inches wide: a 4 x 6 label is not shown as printable,
  // and cannot be printed; its own 2 x 1 inch label is, all of it.
  await page.check('#printers tr[data-name="ORVI300"] input');
  await page.waitForFunction(() => /fits neither way/.test(document.querySelector("#geometry").textContent));
  check("ORVI300: a 4 × 6 in label is refused in words, naming the printer's width, and Print is off",
    /^A 101\.6 x 152\.4 mm label fits neither way: the printer takes labels up to 56 mm across/.test(await text("#geometry")) &&
    await $("#print").isDisabled(), await text("#geometry"));
  await $("#label-size").selectOption({ label: "2 × 1 in" });
  await page.waitForFunction(() => document.querySelector("#label").width === 600 && !document.querySelector("#print").disabled);
  check("ORVI300: a 2 × 1 in label, 600 × 300 dots, all printed",
    JSON.stringify(await size()) === "[600,300]" && /all printed/.test(await text("#geometry")), await text("#geometry"));

  // A size in mm, then an image file instead of the text.
  await page.check('#printers tr[data-name="ORVI"] input');
  await page.waitForFunction(() => document.querySelector("#resolution").textContent.startsWith("ORVI:"));
  await $("#label-width").fill("40");
  await $("#label-height").fill("25");
  await page.waitForFunction(() => document.querySelector("#label").width === 482);
  check("a custom 40 × 25 mm label on ORVI: 482 × 301 dots, the size list says custom",
    JSON.stringify(await size()) === "[482,301]" && await $("#label-size").inputValue() === "custom", show(await size()));
  const imageFile = join(work, "image.png");
  writeFileSync(imageFile, Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAgAAAAEAQAAAACbtkNdAAAAEElEQVR42mNgYPjPxMDAAAAFCwEC8vJlTAAAAABJRU5ErkJggg==", "base64"));
  const before = await page.evaluate(() => document.querySelector("#label").toDataURL());
  await $("#image-file").setInputFiles(imageFile);
  await page.waitForFunction((b) => document.querySelector("#label").toDataURL() !== b, before);
  check("an image file replaces the text and bars", await page.isChecked('input[name=content][value=image]'));

  // Print: the answer appears beside the button, in view.
  await $("#copies").fill("2");
  await page.click("#print");
  const printed = await page.waitForFunction(() => /queue is empty|Still in the queue|error/i.test(document.querySelector("#print-answer").textContent))
    .then(() => $("#print-answer").textContent());
  check("the print answer stands next to its button: sent, 2 copies, then the queue empty",
    /^Sent to ORVI: the job reached the spooler \(2 copies\)\. The queue is empty/.test(printed), printed);
  drawn = await page.evaluate(() => document.querySelector("#label").toDataURL("image/png"));

  // A carrier's 3-page PDF on the 203-dpi printer: the preview is the
  // label at its dots; page 2 picked, pages 2 and 3 printed with progress.
  await page.check('#printers tr[data-name="Q52 Label Printer"] input');
  await page.waitForFunction(() => document.querySelector("#resolution").textContent.startsWith("Q52 Label Printer:"));
  await $("#carrier-file").setInputFiles(fixtures.threePages.file);
  await page.waitForFunction(() => document.querySelector("#carrier-page").options.length === 3 &&
    !document.querySelector("#carrier-print").disabled);
  const carrierSize = await page.evaluate(() => [document.querySelector("#carrier-preview").width, document.querySelector("#carrier-preview").height]);
  check("a carrier's 3-page PDF: page 1 previewed upright at the printer's dots, 812 × 1218, three pages offered",
    JSON.stringify(carrierSize) === "[812,1218]" && /^Page 1 of 3: 101\.6 × 152\.4 mm of the page, at its own size/.test(await text("#carrier-geometry")),
    show(carrierSize) + " " + await text("#carrier-geometry"));
  await $("#carrier-page").selectOption("2");
  await page.waitForFunction(() => document.querySelector("#carrier-geometry").textContent.startsWith("Page 2 of 3"));
  carrierPreview = await page.evaluate(() => document.querySelector("#carrier-preview").toDataURL("image/png"));
  const previewPng = join(work, "carrier-preview.png");
  writeFileSync(previewPng, Buffer.from(carrierPreview.split(",")[1], "base64"));
  const previewRead = readCodes(previewPng, [812, 1218], fixtures.threePages.codes[1]);
  check("page 2 picked: the preview holds page 2's label, its barcodes scanning", previewRead.missing.length === 0,
    show(previewRead));
  await $("#carrier-pages").fill("2-3");
  await page.click("#carrier-print");
  const carrierAnswer = await answerOf("#carrier-answer");
  const progress = await page.evaluate(() => [document.querySelector("#carrier-progress").value, document.querySelector("#carrier-progress").max]);
  check("pages 2-3 printed: the answer beside the button, the progress at 2 of 2",
    carrierAnswer === "Printed 2 labels on Q52 Label Printer." && JSON.stringify(progress) === "[2,2]", carrierAnswer + " " + show(progress));
  await $("#carrier-file").setInputFiles(fixtures.gif.file);
  const turnedUp = await page.waitForFunction(() => /^Page 1 of 1: .*turned 90° onto the label/
    .test(document.querySelector("#carrier-geometry").textContent), null, { timeout: 10000 }).then(() => true, () => false);
  check("a sideways GIF is previewed turned upright onto the label", turnedUp, await text("#carrier-geometry"));

  // What the user sees: everything above in one screen, and green where
  // the service runs, the label drawn where the preview is.
  await page.evaluate(() => window.scrollTo(0, 0));
  const shot = join(work, "running.png");
  await page.screenshot({ path: shot });
  const boxes = {};
  for (const sel of ["#state", "#printers", "#label", "#print", "#print-answer", "#list-answer"]) boxes[sel] = await $(sel).boundingBox();
  const outside = Object.entries(boxes).filter(([, b]) => !inViewport(b)).map(([s]) => s);
  check("the state, the printers, the label and each answer are in view at 1280 × 900", outside.length === 0, "outside: " + outside.join(", "));
  const near = (a, b) => Math.abs(a.y - b.y) < 40 && a.x > b.x;
  check("each answer is beside its button",
    near(boxes["#print-answer"], boxes["#print"]) && near(boxes["#list-answer"], await $("#list").boundingBox()), show(boxes));
  const [banner, label] = regions(shot, [boxes["#state"], boxes["#label"]]);
  check("the screenshot shows a green banner and the drawn label", greenish(banner) && label.dark > 0.01, show({ banner, label }));

  // The service stops: the banner and the list answer say so, in red.
  const exit = await service.stop();
  check("the service quits with code 0 on SIGTERM", exit.code === 0, show(exit));
  await page.click("#list");
  const stopped = await answerOf("#list-answer");
  check("List printers with the service stopped: the answer says what to do, in words",
    /^ORVIPrintService is not running on this PC/.test(stopped), stopped);
  check("the banner turns to not running", await $("#state").getAttribute("data-state") === "not-running");
  const tableOpacity = await page.evaluate(() => Number(getComputedStyle(document.querySelector("#printers")).opacity));
  check("the printers listed before are greyed: their status is no longer current", tableOpacity < 0.6, String(tableOpacity));
  const stoppedShot = join(work, "stopped.png");
  await page.screenshot({ path: stoppedShot });
  const [redBanner, redAnswer] = regions(stoppedShot, [await $("#state").boundingBox(), await $("#list-answer").boundingBox()]);
  check("the screenshot shows the banner and the answer in red", reddish(redBanner) && inViewport(await $("#list-answer").boundingBox()) && redAnswer.dark < 0.9,
    show({ redBanner, redAnswer }));
  check("no page errors", pageErrors.length === 0, pageErrors.join("\n"));
} catch (err) {
  check("the demo check ran to the end", false, err.stack);
} finally {
  await service.stop();
  if (context) await context.close();
  server.close();
  clearTimeout(guard);
}

const jobs = service.jobs();
check("one job on ORVI named \"orvi label\" of 2 pages, then one for each carrier page printed",
  jobs.length === 3 && jobs[0].queue === "ORVI" && jobs[0].document === "orvi label" && jobs[0].pages.length === 2 &&
  jobs.slice(1).every((j) => j.queue === "Q52 Label Printer" && j.pages.length === 1), show(jobs));
if (drawn && jobs[0]) {
  // The upright preview, turned a quarter counterclockwise (270 degrees
  // clockwise) for the printer: 481 × 301 of its dots fit the page.
  for (const [p, pagePng] of jobs[0].pages.entries()) {
    const out = comparePage(drawn, pagePng, { widthDots: 481, heightDots: 301 }, join(work, "drawn.png"), { turn: 270 });
    check(`printed page ${p + 1} holds the drawn label turned for the printer, one pixel per dot`, out === "match", out);
  }
}
if (carrierPreview && jobs[1]) {
  const out = comparePage(carrierPreview, jobs[1].pages[0], Q52_LABEL.printable, join(work, "carrier-drawn.png"),
    { turn: Q52_LABEL.rotation });
  check("the carrier page printed is the preview the demo showed, dot for dot, turned for the printer", out === "match", out);
}
if (jobs[2]) {
  const read = readCodes(jobs[2].pages[0], [1213, 812], fixtures.threePages.codes[2]);
  check("the next carrier job is page 3, its barcodes scanning", read.missing.length === 0, show(read));
}
if (report.failed === 0) rmSync(work, { recursive: true, force: true });
else console.log(`screenshots, the printed pages and the service log stay in ${work}\n` + service.log().slice(-1500));
process.exit(report.summary("demo in the browser"));
