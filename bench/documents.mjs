// Carrier labels in chromium, for scripts/bench: the client library's
// renderDocument of a 4 x 6 inch PDF against PDF.js's own render of the
// same page to a canvas of the same size (both from the file's bytes, in
// turns), at 203 and 300 dpi; and a 40-page PDF printed end to end through
// printDocument on the native service (render, send, spooler), beside its
// render alone. Prints "NAME VALUE" lines for the figures, "FAIL NAME
// reason" for a measure whose work failed.
//   node bench/documents.mjs SERVICE_EXE WORK ROUNDS
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { labelPdf, makeCarrierFixtures } from "../tests/browser/carrier_fixtures.mjs";
import { startDocumentSession } from "../tests/browser/document_session.mjs";
import { startNativeService } from "../tests/browser/native_service.mjs";

const [serviceExe, work, roundsText] = process.argv.slice(2);
const ROUNDS = Number(roundsText) || 15;
const LABELS = 40;
const PRINTERS = [{ name: "Q52 Label Printer", dpi: 203 }, { name: "Carrier 300", dpi: 300 }];
const figure = (name, value) => console.log(`${name} ${value}`);
const failure = (name, why) => console.log(`FAIL ${name} ${String(why).replace(/\s+/g, " ")}`);

const fixturesDir = join(work, "fixtures");
mkdirSync(fixturesDir, { recursive: true });
await makeCarrierFixtures(fixturesDir);
const batch = Array.from({ length: LABELS }, (_, i) => `1Z999AA1${String(i + 1).padStart(10, "0")}`);
writeFileSync(join(fixturesDir, "forty-labels.pdf"), await (await labelPdf(batch)).save());

// Medians of ROUNDS turns of renderDocument and of PDF.js alone, in the page.
async function renderTurns(page, queue, dpi) {
  return page.evaluate(async ([q, perInch, rounds]) => {
    const bytes = await fixture("label-4x6.pdf");
    const pdfjs = await import("pdfjs-dist");
    pdfjs.GlobalWorkerOptions.workerSrc ||= "/pdfjs/build/pdf.worker.mjs";
    let size = null;
    const ours = async () => {
      const start = performance.now();
      const { pages } = await client.renderDocument(q, bytes);
      size = [pages[0].canvas.width, pages[0].canvas.height];
      return performance.now() - start;
    };
    // The same file opened and its page drawn at the same dots, with the
    // same options (fonts from pdfjs-dist's folder, the print intent).
    const theirs = async () => {
      const start = performance.now();
      const task = pdfjs.getDocument({ data: bytes.slice(), isEvalSupported: false, stopAtErrors: true,
        standardFontDataUrl: "/pdfjs/standard_fonts/", cMapUrl: "/pdfjs/cmaps/", wasmUrl: "/pdfjs/wasm/" });
      const page = await (await task.promise).getPage(1);
      const canvas = document.createElement("canvas");
      [canvas.width, canvas.height] = size;
      await page.render({ canvasContext: canvas.getContext("2d"), viewport: page.getViewport({ scale: perInch / 72 }),
        intent: "print" }).promise;
      await task.destroy();
      return performance.now() - start;
    };
    await ours();
    await theirs();
    const times = { ours: [], theirs: [] };
    for (let i = 0; i < rounds; i++) {
      times.ours.push(await ours());
      times.theirs.push(await theirs());
    }
    const median = (list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)];
    return { ours: median(times.ours), theirs: median(times.theirs), size };
  }, [queue, dpi, ROUNDS]);
}

// The 40 labels printed, then rendered only; milliseconds per label.
async function batchTurns(page, queue) {
  return page.evaluate(async ([q, count]) => {
    const bytes = await fixture("forty-labels.pdf");
    let start = performance.now();
    const progress = [];
    const printed = await client.printDocument(q, bytes, { onProgress: (p) => progress.push(p.done) });
    const print = performance.now() - start;
    start = performance.now();
    const rendered = await client.renderDocument(q, bytes);
    const render = performance.now() - start;
    return { print: print / count, render: render / count, printed: printed.pages.length, rendered: rendered.pages.length,
      progress: progress.length };
  }, [queue, LABELS]);
}

const service = await startNativeService(serviceExe, work, PRINTERS);
let session;
let batchResult = null;
try {
  if (!service.listening) throw new Error("the native service did not listen on 6780");
  session = await startDocumentSession(work, fixturesDir);
  const page = await session.openPage("/", (error) => failure("documents_page", error));
  for (const { name, dpi } of PRINTERS) {
    const turns = await renderTurns(page, name, dpi);
    figure(`documents_render_${dpi}`, turns.ours.toFixed(1));
    figure(`documents_pdfjs_${dpi}`, turns.theirs.toFixed(1));
    figure(`documents_canvas_${dpi}`, turns.size.join("x"));
  }
  batchResult = await batchTurns(page, PRINTERS[0].name);
  if (batchResult.printed !== LABELS || batchResult.rendered !== LABELS || batchResult.progress !== LABELS) {
    throw new Error(`printed ${batchResult.printed}, rendered ${batchResult.rendered}, progress ${batchResult.progress} of ${LABELS}`);
  }
} catch (err) {
  for (const name of ["documents_render_203", "documents_render_300", "documents_batch_print"]) failure(name, err.message);
} finally {
  if (session) await session.close();
  await service.stop();
}
if (batchResult) {
  const jobs = service.jobs();
  if (jobs.length === LABELS && jobs.every((j) => j.queue === PRINTERS[0].name && j.pages.length === 1)) {
    figure("documents_batch_print", batchResult.print.toFixed(1));
    figure("documents_batch_render", batchResult.render.toFixed(1));
    figure("documents_batch_jobs", `${jobs.length}`);
  } else {
    failure("documents_batch_print", `${jobs.length} jobs reached the spooler, ${LABELS} of one page each expected`);
  }
}
