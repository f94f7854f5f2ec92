// PDF pages drawn with PDF.js as vectors straight at the printer's dots:
// never rendered at another resolution and scaled, which would blur bar
// edges. PDF.js is the page's own: loaded when a PDF is printed, never
// before and never bundled with this library.
import { InvalidRequest } from "./errors.js";
import { turnBox } from "./document_layout.js";
import { inkGrid } from "./label_finder.js";
import { makeCanvas } from "./source.js";

const PDFJS_MODULE = "pdfjs-dist";
const POINTS_PER_MM = 72 / 25.4;
// crop: "auto" looks for the label on a sheet rendered at this coarseness.
const PROBE_DOTS_PER_MM = 2;

const HOW_TO_PROVIDE = "map \"pdfjs-dist\" and \"pdfjs-dist/\" in the page's import map, or pass " +
  "{ pdfjs: () => import(\"pdfjs-dist\") } (see the library's README)";

// Through a variable name, so that a bundler leaves this import to the
// browser: a page that never prints a PDF never loads PDF.js. Its worker
// is where the page's import map puts pdfjs-dist's files.
async function importPdfjs() {
  const pdfjs = await import(/* webpackIgnore: true */ /* @vite-ignore */ PDFJS_MODULE);
  const options = pdfjs.GlobalWorkerOptions;
  if (options && !options.workerSrc && typeof import.meta.resolve === "function") {
    try {
      options.workerSrc = import.meta.resolve(PDFJS_MODULE + "/build/pdf.worker.mjs");
    } catch {
      // No such mapping: the check below says what the page must set.
    }
  }
  return pdfjs;
}

// The PDF.js a page provides: `provided` (the module, or a function that
// loads it), else one the page loaded already, else "pdfjs-dist" as the
// page's import map or bundler resolves it.
export async function loadPdfjs(provided) {
  let pdfjs;
  try {
    if (typeof provided === "function") pdfjs = await provided();
    else pdfjs = provided || globalThis.pdfjsLib || (await importPdfjs());
  } catch (err) {
    throw new InvalidRequest(`printing a PDF needs PDF.js, which did not load (${err.message}): ${HOW_TO_PROVIDE}`,
      { cause: err });
  }
  if (!pdfjs || typeof pdfjs.getDocument !== "function") {
    throw new InvalidRequest(`printing a PDF needs PDF.js: ${HOW_TO_PROVIDE}`);
  }
  const worker = pdfjs.GlobalWorkerOptions;
  if (worker && !worker.workerSrc && !worker.workerPort && !globalThis.pdfjsWorker) {
    throw new InvalidRequest("PDF.js needs its worker: set GlobalWorkerOptions.workerSrc to the address of pdfjs-dist's " +
      "build/pdf.worker.mjs before printing a PDF");
  }
  return pdfjs;
}

// Where pdfjs-dist's own files are, when the page's import map names its
// folder: the standard fonts a carrier's PDF uses without embedding them
// (else the browser's fonts stand in, in other shapes), and the character
// maps of Chinese, Japanese and Korean fonts.
function pdfjsFiles() {
  const folder = (name) => {
    try {
      return typeof import.meta.resolve === "function" ? import.meta.resolve(`${PDFJS_MODULE}/${name}/`) : undefined;
    } catch {
      return undefined;
    }
  };
  const files = { standardFontDataUrl: folder("standard_fonts"), cMapUrl: folder("cmaps"), wasmUrl: folder("wasm") };
  return Object.fromEntries(Object.entries(files).filter(([, url]) => url !== undefined));
}

function unreadable(err) {
  if (err && err.name === "PasswordException") {
    return new InvalidRequest("the PDF is encrypted and needs a password to open", { cause: err });
  }
  return new InvalidRequest(`the file is not a readable PDF: ${err && err.message}`, { cause: err });
}

function pageOf(page) {
  const size = page.getViewport({ scale: 1 });
  const sizeMm = { widthMm: size.width / POINTS_PER_MM, heightMm: size.height / POINTS_PER_MM };

  // Draws the layout's crop of the page, turned and scaled, into the
  // context, whose canvas corner stands at `origin` on the label's canvas.
  async function draw(context, layout, origin, dotsPerMm) {
    const { contentRotation, cropBox, scale, placed } = layout;
    const dotsPerPoint = (scale * dotsPerMm.horizontal) / POINTS_PER_MM;
    const stretch = dotsPerMm.vertical / dotsPerMm.horizontal;  // 1 unless the printer's dots are not square
    const viewport = page.getViewport({ scale: dotsPerPoint, rotation: page.rotate + contentRotation });
    const crop = turnBox(cropBox, sizeMm.widthMm, sizeMm.heightMm, contentRotation);
    const x = placed.x - origin.x;
    const y = placed.y - origin.y;
    // Whole dots: the page's own coordinates then map to the dots as they
    // would for the page rendered whole at this scale.
    const shiftX = Math.round(x - crop.x * scale * dotsPerMm.horizontal);
    const shiftY = Math.round(y - crop.y * scale * dotsPerMm.horizontal * stretch);
    context.save();
    context.beginPath();
    context.rect(x, y, placed.widthDots, placed.heightDots);
    context.clip();
    try {
      await page.render({ canvasContext: context, viewport, transform: [1, 0, 0, stretch, shiftX, shiftY], intent: "print" })
        .promise;
    } finally {
      context.restore();
    }
  }

  // The page's ink on a coarse grid, for crop: "auto".
  async function findInk() {
    const viewport = page.getViewport({ scale: PROBE_DOTS_PER_MM / POINTS_PER_MM });
    const canvas = makeCanvas(Math.ceil(viewport.width), Math.ceil(viewport.height));
    const context = canvas.getContext("2d", { willReadFrequently: true });
    await page.render({ canvasContext: context, viewport, intent: "print" }).promise;
    return { grid: inkGrid(context.getImageData(0, 0, canvas.width, canvas.height), 1), cellMm: 1 / PROBE_DOTS_PER_MM };
  }

  return { sizeMm, draw, findInk, release: () => page.cleanup() };
}

// A PDF's pages; throws InvalidRequest for an encrypted or broken file.
export async function openPdf(bytes, provided) {
  const pdfjs = await loadPdfjs(provided);
  // No eval of font programs, and a damaged content stream is an error
  // rather than a page printed with parts missing.
  const task = pdfjs.getDocument({ data: bytes, isEvalSupported: false, stopAtErrors: true, ...pdfjsFiles() });
  let pdf;
  try {
    pdf = await task.promise;
  } catch (err) {
    await task.destroy();
    throw unreadable(err);
  }
  return {
    kind: "PDF",
    pageCount: pdf.numPages,
    async page(number) {
      try {
        return pageOf(await pdf.getPage(number));
      } catch (err) {
        throw unreadable(err);
      }
    },
    close: () => task.destroy(),
  };
}
