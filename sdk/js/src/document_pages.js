// A document's pages as labels: each page's crop placed upright on the
// label's canvas at the printer's dots, reduced to black and white, turned
// the way the printer feeds; then handed on (sent, or kept for a preview)
// one after another, the next page rendering while the last is sent.
import { InvalidRequest, PrintServiceError } from "./errors.js";
import { canvasDpi, labelGeometry } from "./geometry.js";
import { checkCrop, fitsLabel, layoutPage, round1 } from "./document_layout.js";
import { documentLabel, pageNumbers } from "./document_options.js";
import { findLabel } from "./label_finder.js";
import { turnIntoPicture } from "./label.js";
import { ditherToMonochrome, inkOutside, lightnessOverWhite, toMonochrome } from "./monochrome.js";
import { makeCanvas } from "./source.js";

// The label every page goes on, and the printer's dots on its canvas.
export function documentTarget(printer, options) {
  const label = documentLabel(options.label, printer);
  const geometry = labelGeometry(printer.resolution, label, { rotate: options.rotate, capabilities: printer.capabilities });
  const dpi = canvasDpi(printer.resolution, geometry.rotation);
  const dotsPerMm = { horizontal: dpi.horizontal / 25.4, vertical: dpi.vertical / 25.4 };
  const labelMm = { widthMm: geometry.canvas.widthDots / dotsPerMm.horizontal, heightMm: geometry.canvas.heightDots / dotsPerMm.vertical };
  return { ...printer, geometry, dpi, dotsPerMm, labelMm };
}

function warn(warnings, page, code, message) {
  const text = `page ${page}: ${message}`;
  console.warn(`orvi-print-client: ${text}`);
  warnings.push({ code, message: text });
}

async function cropOf(page, label, crop, note) {
  const { widthMm, heightMm } = page.sizeMm;
  const whole = { x: 0, y: 0, width: widthMm, height: heightMm };
  if (crop === "none") return whole;
  if (crop !== "auto") return checkCrop(crop, page.sizeMm);
  if (fitsLabel(page.sizeMm, label)) return whole;
  const { grid, cellMm } = await page.findInk();
  const found = findLabel(grid, cellMm, label);
  if (!found) return whole;
  const { x, y, width, height } = found.box;
  if (found.leftOut) {
    note("ink-left-out", `crop "auto" took the label at ${round1(width)} x ${round1(height)} mm from (${round1(x)}, ` +
      `${round1(y)}) mm and left out other ink on the page; give crop to choose another part`);
  }
  return { x, y, width: Math.min(width, widthMm - x), height: Math.min(height, heightMm - y) };
}

function reduce(image, { monochrome, threshold }) {
  if (monochrome === "threshold") toMonochrome(image, threshold);
  else if (monochrome === "dither") ditherToMonochrome(image);
}

// Whether anything but white lies outside `area` of `image`.
function inkBeyond(image, area) {
  for (let y = 0; y < image.height; y++) {
    const inside = y >= area.y && y < area.y + area.height;
    for (let x = 0; x < image.width; x++) {
      if (inside && x >= area.x && x < area.x + area.width) continue;
      if (lightnessOverWhite(image.data, (y * image.width + x) * 4) < 255000) return true;
    }
  }
  return false;
}

const context2d = (canvas) => canvas.getContext("2d", { willReadFrequently: true });

// Draws the page's layout on the label's canvas. Content placed beyond the
// label (fit: "none") is drawn on a larger canvas first, to tell whether
// ink lies there.
async function drawLayout(page, layout, target, options) {
  const { widthDots, heightDots } = target.geometry.canvas;
  const { placed } = layout;
  const origin = { x: Math.min(0, placed.x), y: Math.min(0, placed.y) };
  const work = {
    width: Math.max(widthDots, placed.x + placed.widthDots) - origin.x,
    height: Math.max(heightDots, placed.y + placed.heightDots) - origin.y,
  };
  const canvas = makeCanvas(widthDots, heightDots);
  const overflows = work.width !== widthDots || work.height !== heightDots;
  const context = context2d(overflows ? makeCanvas(work.width, work.height) : canvas);
  context.fillStyle = "#fff";
  context.fillRect(0, 0, work.width, work.height);
  const drawn = (await page.draw(context, layout, origin, target.dotsPerMm)) || {};
  const image = context.getImageData(0, 0, work.width, work.height);
  reduce(image, options);
  if (!overflows) {
    context.putImageData(image, 0, 0);
    return { canvas, image, scaled: drawn.scaled, beyondLabel: false };
  }
  const label = context2d(canvas);
  label.putImageData(image, origin.x, origin.y);
  const beyondLabel = inkBeyond(image, { x: -origin.x, y: -origin.y, width: widthDots, height: heightDots });
  return { canvas, image: label.getImageData(0, 0, widthDots, heightDots), scaled: drawn.scaled, beyondLabel };
}

const EVERYWHERE_OUTSIDE = { widthDots: 0, heightDots: 0 };

async function renderPage(doc, number, target, options) {
  const page = await doc.page(number, target.dpi);
  try {
    const warnings = [];
    const note = (code, message) => warn(warnings, number, code, message);
    const { geometry, labelMm } = target;
    const crop = await cropOf(page, labelMm, options.crop, note);
    const layout = layoutPage({
      crop, label: labelMm, canvas: geometry.canvas, dotsPerMm: target.dotsPerMm,
      fit: options.fit, contentRotate: options.contentRotate, pixelDots: page.pixelDots,
    });
    const { canvas, image, scaled, beyondLabel } = await drawLayout(page, layout, target, options);
    const { printable } = geometry;
    if (beyondLabel) {
      note("content-outside", `the content reaches beyond the ${round1(labelMm.widthMm)} x ${round1(labelMm.heightMm)} mm ` +
        "label; that part is not printed");
    }
    if (inkOutside(image, printable)) {
      note("content-outside", `the content reaches outside the ${printable.widthDots} x ${printable.heightDots} dots ` +
        "that the page prints; that part is not printed");
    }
    if (!inkOutside(image, EVERYWHERE_OUTSIDE)) note("page-empty", "nothing on it prints");
    if (scaled) {
      const made = doc.ownDpi ? `made for ${doc.ownDpi.x} dpi` : "that names no resolution";
      note("raster-scaled", `the ${doc.kind} ${made} was scaled by ${Math.round(layout.scale * page.pixelDots * 1000) / 1000} ` +
        `for this ${Math.round(target.dpi.horizontal)}-dpi printer: its bars may be a dot wider or narrower than drawn`);
    }
    const { placed, contentRotation, crop: cropMm, scale } = layout;
    return {
      page: number,
      canvas,
      picture: turnIntoPicture(canvas, geometry),
      geometry,
      placement: { contentRotation, crop: cropMm, scale, ...placed },
      warnings,
    };
  } finally {
    page.release();
  }
}

// The opened document and the pages asked for; a page out of range closes
// it again before anything is rendered.
export async function openJob(doc, options, target) {
  let numbers;
  try {
    numbers = pageNumbers(options.pages, doc.pageCount, doc.kind);
  } catch (err) {
    await doc.close();
    throw err;
  }
  return {
    numbers,
    pageCount: doc.pageCount,
    async render(number) {
      try {
        return await renderPage(doc, number, target, options);
      } catch (err) {
        if (err instanceof PrintServiceError) throw err;
        throw new InvalidRequest(`page ${number} of the ${doc.kind} cannot be rendered: ${err.message}`, { cause: err });
      }
    },
    close: () => doc.close(),
  };
}

// Renders the job's pages in order and hands each to `take` (which may
// send it) while the next one renders; `done` collects what `take` gave
// back, also when a page fails.
export async function runPages(job, take, onProgress, done = []) {
  let taking = Promise.resolve();
  try {
    for (const number of job.numbers) {
      const page = await job.render(number);
      await taking;
      taking = take(page).then((result) => {
        done.push(result);
        if (onProgress) onProgress({ done: done.length, total: job.numbers.length, page: number });
      });
      taking.catch(() => {});  // awaited below; not an unhandled rejection meanwhile
    }
    await taking;
    return done;
  } catch (err) {
    await taking.catch(() => {});
    throw err;
  } finally {
    await job.close();
  }
}
