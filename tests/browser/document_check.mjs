// Carrier labels in the browser: Debian's chromium, headless, loads a page
// of another origin that prints carrier files (made by carrier_fixtures.mjs)
// through printDocument against the native ORVIPrintService, on the 203-,
// 300- and 306-dpi label printers. Every printed page (the stand-in's job
// record) must hold one upright label whose every barcode scans and whose
// dots agree with the PDF rendered directly; a 3-page PDF makes 3 jobs in
// order with progress after each; files that are no label are refused
// before anything prints; PDF.js loads only when a PDF is printed; the
// guide's carrier-label page, as written, prints the 4 x 6 PDF, the Letter
// page and the sideways GIF.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { comparePage, createReport, ROOT, same, show } from "./harness.mjs";
import { makeCarrierFixtures } from "./carrier_fixtures.mjs";
import { startDocumentSession } from "./document_session.mjs";
import { QUEUES, startNativeService } from "./native_service.mjs";
import { checkPrintedLabel } from "./printed_labels.mjs";
import { firstHtmlBlock, guideSection, installAsTheGuideSays } from "./sdk_session.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const serviceExe = process.env.ORVI_PRINT_SERVICE || join(ROOT, "build/native/print_service/ORVIPrintService");
const work = mkdtempSync(join(tmpdir(), "orvi-documents-"));
const report = createReport();
const { check } = report;

// Beside the demonstration queues, a 4-inch 300-dpi printer with 4 x 6 in
// loaded (the demonstration's 300-dpi ORVI300 is 2 inches wide).
const PRINTERS = [...QUEUES, { name: "Carrier 300", dpi: 300 }];
const dpiOf = (queue) => PRINTERS.find((q) => q.name === queue).dpi;
const FOUR_INCH = ["Q52 Label Printer", "Carrier 300", "ORVI"];

const fixturesDir = join(work, "fixtures");
mkdirSync(fixturesDir);
const fixtures = await makeCarrierFixtures(fixturesDir);
const fileOf = (key) => basename(fixtures[key].file);

// Each file on each printer with the warnings its pages must carry (a
// picture scaled to another resolution; ink left beside the label on a
// sheet) and none other.
const CASES = [
  ["label4x6", FOUR_INCH, {}, () => []],
  ["letter", FOUR_INCH, {}, () => ["ink-left-out"]],
  ["landscape", FOUR_INCH, {}, () => []],
  ["threePages", FOUR_INCH, {}, () => []],
  // No resolution named: a pixel a dot at 203 dpi, enlarged 1.5 times at 300 and 306.
  ["gif", FOUR_INCH, {}, (dpi) => (dpi === 203 ? [] : ["raster-scaled"])],
  // 300 dpi: reduced for 203; one pixel per dot at 300, and at 306 (2 % short of the label).
  ["png300", FOUR_INCH, {}, (dpi) => (dpi === 203 ? ["raster-scaled"] : [])],
  ["product", ["ORVI300", ...FOUR_INCH], {}, () => []],
  // The page's own choices: the label's box on the Letter page, a product label at its own size.
  ["letter", ["Q52 Label Printer"], { crop: { xMm: 35, yMm: 23, widthMm: 147, heightMm: 100 } }, () => []],
  ["product", ["Q52 Label Printer"], { fit: "none" }, () => []],
];

// The guide's carrier-label page in a folder where the library is installed
// as the guide says, and PDF.js beside it: the registry's pdfjs-dist, which
// these checks installed already (a test run downloads nothing).
const guideDir = join(work, "guide");
function installGuidePage() {
  const section = guideSection(readFileSync(join(ROOT, "docs", "API.md"), "utf8"), "Carrier labels (PDF and picture files)");
  mkdirSync(guideDir);
  installAsTheGuideSays(section, guideDir);
  if (!/^npm install pdfjs-dist$/m.test(section)) throw new Error("the guide's carrier section does not install pdfjs-dist");
  symlinkSync(join(here, "node_modules", "pdfjs-dist"), join(guideDir, "node_modules", "pdfjs-dist"));
  writeFileSync(join(guideDir, "index.html"), firstHtmlBlock(section));
}

const pageHtml = readFileSync(join(here, "document_page.html"), "utf8");
// The same page without its import map: no PDF.js to be had.
writeFileSync(join(work, "bare.html"), pageHtml.replace(/<!--[\s\S]*?<\/script>\n/, ""));
const service = await startNativeService(serviceExe, work, PRINTERS);
const expectedJobs = [];  // { what, queue, key, pageNumber, result, preview }
let session;
const openPage = (path, ready) => session.openPage(path, (error) => check("no page error", false, error), ready);

const print = (page, queue, file, options = {}) =>
  page.evaluate(([q, f, o]) => attempt(() => printFile(q, f, o)), [queue, file, options]);

// A page that never prints a PDF never loads PDF.js; without it, a PDF is
// refused in words.
async function checkWithoutPdfjs() {
  const page = await openPage("/bare.html");
  const gif = await print(page, "Q52 Label Printer", fileOf("gif"));
  check("a page without PDF.js prints a picture file, and PDF.js is not loaded",
    gif.value && gif.value.pages.length === 1 && !session.pdfjsLoaded(), show(gif));
  if (gif.value) expectedJobs.push({ what: "GIF from a page without PDF.js", queue: "Q52 Label Printer", key: "gif", pageNumber: 1, result: gif.value.pages[0] });
  const pdf = await print(page, "Q52 Label Printer", fileOf("label4x6"));
  check("a PDF on a page without PDF.js: InvalidRequest saying it needs PDF.js, nothing printed",
    pdf.error === "InvalidRequest" && /needs PDF\.js/.test(pdf.message), show(pdf));
  await page.close();
}

async function checkCases(page) {
  for (const [key, queues, options, warnings] of CASES) {
    for (const queue of queues) {
      const what = `${fileOf(key)}${Object.keys(options).length ? " " + show(options) : ""} on ${queue}`;
      const printed = await print(page, queue, fileOf(key), options);
      if (!check(`${what}: printed`, printed.value, show(printed))) continue;
      const { pages, progress } = printed.value;
      const count = fixtures[key].codes.length;
      check(`${what}: ${count} page(s) printed in order, progress after each`,
        same(pages.map((p) => p.page), Array.from({ length: count }, (_, i) => i + 1)) &&
        same(progress, pages.map((p, i) => ({ done: i + 1, total: count, page: p.page }))), show(printed.value));
      const codes = pages.flatMap((p) => p.warnings.map((w) => w.code));
      check(`${what}: warnings ${show(warnings(dpiOf(queue)))}`, same(codes, warnings(dpiOf(queue))), show(pages.map((p) => p.warnings)));
      for (const result of pages) expectedJobs.push({ what: `${what}, page ${result.page}`, queue, key, pageNumber: result.page, result });
    }
  }
}

async function checkRefusals(page) {
  const refusals = [
    ["a page out of range", fileOf("threePages"), { pages: [2, 4] }, /page 4 is out of range: the PDF has 3 pages/],
    ["a broken PDF", "broken.pdf", {}, /not a readable PDF/],
    ["an encrypted PDF", "encrypted.pdf", {}, /encrypted/],
    ["a text file", "notes.txt", {}, /neither a PDF nor a picture/],
    ["a label wider than the printer", fileOf("label4x6"), { label: { widthMm: 101.6, heightMm: 152.4 } }, /56 mm across/],
  ];
  for (const [what, file, options, message] of refusals) {
    const queue = what.includes("wider") ? "ORVI300" : "Q52 Label Printer";
    const refused = await print(page, queue, file, options);
    check(`${what}: InvalidRequest in words, nothing printed`,
      refused.error === "InvalidRequest" && message.test(refused.message) && !(refused.printed && refused.printed.length),
      show(refused));
  }
}

// fit "none" keeps the page's own size: a Letter page overflows the label,
// and what reaches beyond it is reported, not cut silently.
async function checkOverflow(page) {
  const rendered = await page.evaluate((f) => attempt(() => renderFile("Q52 Label Printer", f, { crop: "none", fit: "none" })),
    fileOf("letter"));
  const [letter] = rendered.value || [{}];
  check('a whole Letter page at its own size (fit "none"): wider than the label, reported as content outside it',
    letter.placement && letter.placement.widthDots > 812 && letter.warnings.some((w) => w.code === "content-outside" &&
      /reaches beyond the 101\.6 x 152\.4 mm label/.test(w.message)), show(rendered));
}

// renderDocument gives the label exactly as it prints.
async function checkPreview(page) {
  const rendered = await page.evaluate((f) => attempt(() => renderFile("Q52 Label Printer", f)), fileOf("letter"));
  if (!check("renderDocument of the Letter page: one upright label", rendered.value && rendered.value.length === 1, show(rendered))) return;
  const [preview] = rendered.value;
  const printed = await print(page, "Q52 Label Printer", fileOf("letter"));
  if (printed.value) {
    expectedJobs.push({ what: "the Letter page after its preview", queue: "Q52 Label Printer", key: "letter", pageNumber: 1,
      result: printed.value.pages[0], preview });
  }
}

// The guide's page as a new developer saves it: a file chosen, Print
// pressed; it prints on the first label printer online, ORVI. What the
// library did there is asked of renderDocument for the same file.
async function checkGuidePage(checkPage) {
  const page = await openPage("/guide/", false);
  for (const key of ["label4x6", "letter", "gif"]) {
    await page.setInputFiles("#file", fixtures[key].file);
    await page.evaluate(() => { document.querySelector("#answer").textContent = ""; });
    await page.click("#print");
    // Done when the answer is neither empty nor the progress ("1 of 1 printed").
    await page.waitForFunction(() => !/^(\d+ of \d+ printed)?$/.test(document.querySelector("#answer").textContent), null,
      { timeout: 30000 }).catch(() => {});
    const answer = await page.textContent("#answer");
    if (!check(`the guide's carrier page, as written, prints ${fileOf(key)}: "${answer}"`, answer === "Printed 1 label(s) on ORVI.")) continue;
    const [result] = (await checkPage.evaluate((f) => renderFile("ORVI", f), fileOf(key)));
    expectedJobs.push({ what: `${fileOf(key)} from the guide's page on ORVI`, queue: "ORVI", key, pageNumber: 1, result });
  }
  await page.close();
}

const guard = setTimeout(() => { console.log("FAIL - the document check took over 8 minutes"); process.exit(1); }, 480000);
try {
  check("the print service listens on 127.0.0.1:6780", service.listening);
  installGuidePage();
  session = await startDocumentSession(work, fixturesDir, { "/bare.html": join(work, "bare.html"), "/guide/": guideDir });
  await checkWithoutPdfjs();
  const page = await openPage("/");
  await checkCases(page);
  await checkRefusals(page);
  await checkOverflow(page);
  await checkPreview(page);
  await checkGuidePage(page);
  check("PDF.js was loaded from the page's import map", session.pdfjsLoaded());
} catch (err) {
  check("the document check ran to the end", false, err.stack);
} finally {
  await service.stop();
  if (session) await session.close();
  clearTimeout(guard);
}

const jobs = service.jobs();
check("one job per page printed, on its queue, in order", same(jobs.map((j) => j.queue), expectedJobs.map((j) => j.queue)),
  show(jobs.map((j) => j.queue)));
for (const [i, expected] of expectedJobs.entries()) {
  const job = jobs[i];
  if (!job || job.queue !== expected.queue || job.pages.length !== 1) {
    check(`${expected.what}: one page on ${expected.queue}`, false, show(job));
    continue;
  }
  checkPrintedLabel(check, { what: expected.what, pagePng: job.pages[0], fixture: fixtures[expected.key],
    pageNumber: expected.pageNumber, result: expected.result, dpi: dpiOf(expected.queue), work });
  const { preview } = expected;
  if (preview) {
    const out = comparePage(preview.canvas, job.pages[0], preview.geometry.printable, join(work, "preview.png"),
      { turn: preview.geometry.rotation });
    check("renderDocument's canvas is the printed label, dot for dot, turned the way the printer feeds", out === "match", out);
  }
}

if (report.failed === 0) rmSync(work, { recursive: true, force: true });
else console.log(`the fixtures, printed pages and service log stay in ${work}\n` + service.log().slice(-1500));
process.exit(report.summary("carrier labels in the browser"));
