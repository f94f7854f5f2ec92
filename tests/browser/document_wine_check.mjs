// Carrier labels through the 32-bit ORVIPrintService under Wine, printing
// through CUPS to cups-pdf (tests/wine/test_carrier_labels.sh starts both
// and passes PDF_DIR): the 4 x 6 inch PDF, the Letter page holding a label
// and the sideways GIF, printed from chromium through printDocument on 4 x 6
// stock. Each must make one PDF whose page, rasterised at the queue's 300
// dpi, holds one upright label: every barcode scans, and its dots agree
// with the carrier's PDF rendered directly at the same dots.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { makeCarrierFixtures } from "./carrier_fixtures.mjs";
import { cupsPdfs, pageCount, rasterise } from "./cups_pdf.mjs";
import { startDocumentSession } from "./document_session.mjs";
import { createReport, show } from "./harness.mjs";
import { checkPrintedLabel } from "./printed_labels.mjs";

const PDF_DIR = process.env.PDF_DIR || "/root/PDF";
const QUEUE = process.env.ORVI_QUEUE || "ORVI";
// Wine's PostScript driver reports 300 dpi for every CUPS queue.
const DPI = 300;
const FOUR_BY_SIX = { widthMm: 101.6, heightMm: 152.4 };
const work = mkdtempSync(join(tmpdir(), "orvi-documents-wine-"));
const report = createReport();
const { check } = report;
const { pdfs, newPdf } = cupsPdfs(PDF_DIR);

const fixturesDir = join(work, "fixtures");
mkdirSync(fixturesDir);
const fixtures = await makeCarrierFixtures(fixturesDir);
const fileName = (key) => fixtures[key].file.split("/").at(-1);

let session;
const guard = setTimeout(() => { console.log("FAIL - the Wine document check took over 4 minutes"); process.exit(1); }, 240000);
try {
  session = await startDocumentSession(work, fixturesDir);
  const page = await session.openPage("/", (error) => check("no page error", false, error));
  // The CUPS queue's paper is A4: the label stock is named.
  for (const key of ["label4x6", "letter", "gif"]) {
    const what = `${fileName(key)} on ${QUEUE} under Wine`;
    const before = pdfs();
    const printed = await page.evaluate(([q, f, label]) => attempt(async () => {
      const result = await printFile(q, f, { label });
      await client.waitForQueueEmpty(q, { timeoutMs: 30000 });
      return result;
    }), [QUEUE, fileName(key), FOUR_BY_SIX]);
    if (!check(`${what}: printed, one page`, printed.value && printed.value.pages.length === 1, show(printed))) continue;
    const pdf = await newPdf(before);
    check(`${what}: one PDF of one page from cups-pdf`, pdf && pdf.count === 1 && pageCount(pdf.file) === 1,
      show(pdf && { ...pdf, pages: pageCount(pdf.file) }));
    if (!pdf) continue;
    checkPrintedLabel(check, { what, pagePng: rasterise(pdf.file, 1, join(work, key), DPI), fixture: fixtures[key],
      pageNumber: 1, result: printed.value.pages[0], dpi: DPI, work });
  }
} catch (err) {
  check("the Wine document check ran to the end", false, err.stack);
} finally {
  if (session) await session.close();
  clearTimeout(guard);
}
if (report.failed === 0) rmSync(work, { recursive: true, force: true });
else console.log(`the fixtures and rasterised pages stay in ${work}`);
process.exit(report.summary("carrier labels under Wine"));
