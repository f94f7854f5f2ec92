// What printDocument and renderDocument are asked, checked before anything
// is fetched or sent: the options, the document's bytes and type, the
// label, and the pages.
import { InvalidRequest } from "./errors.js";
import { checkTurn } from "./document_layout.js";
import { documentType } from "./document_type.js";
import { openPdf } from "./pdf_document.js";
import { openPicture } from "./picture_document.js";

const FITS = ["contain", "none"];
const REDUCTIONS = ["threshold", "dither", "none"];
const CROPS = ["auto", "none"];

function checkPages(pages) {
  if (pages === undefined) return;
  if (!Array.isArray(pages) || pages.length === 0 || !pages.every((n) => Number.isInteger(n) && n >= 1)) {
    throw new InvalidRequest("pages must be a list of page numbers from 1");
  }
}

export function documentOptions(options = {}) {
  const {
    pages, label = "auto", rotate = "auto", contentRotate = "auto", crop = "auto", fit = "contain",
    monochrome = "threshold", threshold = 128, onProgress, pdfjs,
  } = options;
  checkPages(pages);
  checkTurn(rotate, "rotate");
  checkTurn(contentRotate, "contentRotate");
  if (!FITS.includes(fit)) throw new InvalidRequest('fit must be "contain" or "none"');
  if (!REDUCTIONS.includes(monochrome)) throw new InvalidRequest('monochrome must be "threshold", "dither" or "none"');
  if (typeof threshold !== "number" || !(threshold >= 0 && threshold <= 256)) {
    throw new InvalidRequest("threshold must be a lightness from 0 to 256");
  }
  if (typeof crop === "string" ? !CROPS.includes(crop) : typeof crop !== "object" || crop === null) {
    throw new InvalidRequest('crop must be "auto", "none" or { xMm, yMm, widthMm, heightMm }');
  }
  if (label !== "auto" && (typeof label !== "object" || label === null)) {
    throw new InvalidRequest('label must be "auto" or { widthMm, heightMm }');
  }
  if (onProgress !== undefined && typeof onProgress !== "function") throw new InvalidRequest("onProgress must be a function");
  return { pages, label, rotate, contentRotate, crop, fit, monochrome, threshold, onProgress, pdfjs };
}

async function fetchBytes(url) {
  let response;
  try {
    response = await fetch(url);
  } catch (err) {
    throw new InvalidRequest(`the document at ${url} cannot be fetched: ${err.message}`, { cause: err });
  }
  if (!response.ok) throw new InvalidRequest(`the document at ${url} cannot be fetched: HTTP ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The document's bytes, copied when called: PDF.js takes the buffer it
// reads for its worker, and the page may go on using its own.
export function readDocument(source) {
  if (typeof Blob !== "undefined" && source instanceof Blob) return source.arrayBuffer().then((b) => new Uint8Array(b));
  if (source instanceof ArrayBuffer) return Promise.resolve(new Uint8Array(source.slice(0)));
  if (ArrayBuffer.isView(source)) {
    return Promise.resolve(new Uint8Array(source.buffer.slice(source.byteOffset, source.byteOffset + source.byteLength)));
  }
  if (typeof source === "string" || (typeof URL !== "undefined" && source instanceof URL)) return fetchBytes(String(source));
  return Promise.reject(new InvalidRequest("a document is a Blob or File, an ArrayBuffer or typed array, or a URL"));
}

// The document, a PDF or a picture by its content whatever its name.
export async function openDocument(bytes, pdfjs) {
  const type = documentType(bytes);
  if (type === null) throw new InvalidRequest("the file is neither a PDF nor a picture (PNG, GIF, JPEG, BMP or WebP)");
  return type === "pdf" ? openPdf(bytes, pdfjs) : openPicture(bytes, type);
}

// The label stock: as given, or "auto", the paper loaded in the printer
// (its width across the printhead is the label's width upright).
export function documentLabel(label, { resolution, capabilities }) {
  if (label !== "auto") return label;
  const paper = capabilities && capabilities.paper;
  if (paper && paper.widthMm > 0 && paper.lengthMm > 0) return { widthMm: paper.widthMm, heightMm: paper.lengthMm };
  const { page, xDpi, yDpi } = resolution;
  if (!capabilities && page.widthDots > 0 && page.heightDots > 0 && xDpi > 0 && yDpi > 0) {
    const mm = (dots, dpi) => Math.round((dots * 254) / dpi) / 10;
    return { widthMm: mm(page.widthDots, xDpi), heightMm: mm(page.heightDots, yDpi) };
  }
  throw new InvalidRequest('label: "auto" needs the paper loaded, which this printer does not report: give { widthMm, heightMm }');
}

export function pageNumbers(pages, count, kind) {
  if (pages === undefined) return Array.from({ length: count }, (_, i) => i + 1);
  const beyond = pages.find((n) => n > count);
  if (beyond !== undefined) {
    throw new InvalidRequest(`page ${beyond} is out of range: the ${kind} has ${count} page${count === 1 ? "" : "s"}`);
  }
  return pages;
}
