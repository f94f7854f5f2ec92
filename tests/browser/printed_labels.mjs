// What the carrier-label checks ask of every printed page, natively and
// under Wine: every barcode on it scans with its content (zxing-cpp for all
// four kinds, zbar for the linear and QR codes), and its dots agree with
// the carrier's PDF rendered directly at the same dots and turned as the
// library reports, so that it reads the right way up.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { show } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
// The share of dots that must agree (within a dot) with the directly
// rendered PDF; a label turned the wrong way or cut elsewhere agrees far
// less, though its white still does.
export const AGREEMENT = 0.99;
const ZBAR_READS = ["Code128", "QRCode"];

function python(script, args) {
  return JSON.parse(execFileSync("/usr/bin/python3", [join(here, script), ...args], { encoding: "utf8" }));
}

// What the readers found on the page's top-left `printed` part (turned
// the way the printer feeds), against the codes the file holds.
export function readCodes(pagePng, printedSize, codes) {
  const found = python("read_barcodes.py", [pagePng, String(printedSize[0]), String(printedSize[1])]);
  const missing = [];
  for (const [format, text] of Object.entries(codes)) {
    if (JSON.stringify(found.zxing[format]) !== JSON.stringify([text])) missing.push(`zxing ${format}`);
    if (ZBAR_READS.includes(format) && JSON.stringify(found.zbar[format]) !== JSON.stringify([text])) missing.push(`zbar ${format}`);
  }
  return { missing, found };
}

// The reference a printed page is compared with: the fixture's PDF page at
// the scale and turn the library reports; a picture's, the PDF it was
// rasterised from, upright at the scale it was placed at.
function referenceOf(fixture, pageNumber, result, dpi) {
  const { placement } = result;
  if (fixture.madeFrom) {
    const [w, h] = fixture.madeFrom.pageMm;
    return { pdf: fixture.madeFrom.file, pageNumber: 1, dpi: (placement.widthDots * 25.4) / w, contentRotation: 0,
      cropMm: [0, 0, w, h], pageMm: [w, h] };
  }
  const { crop } = placement;
  return { pdf: fixture.file, pageNumber, dpi: dpi * placement.scale, contentRotation: placement.contentRotation,
    cropMm: [crop.xMm, crop.yMm, crop.widthMm, crop.heightMm], pageMm: fixture.pageMm };
}

// Checks one printed page: `result` is printDocument's report of it,
// `pageNumber` its page in the fixture, `dpi` the printer's.
export function checkPrintedLabel(check, { what, pagePng, fixture, pageNumber, result, dpi, work }) {
  const { geometry, placement } = result;
  const { printable, rotation } = geometry;
  const turned = rotation === 90 || rotation === 270 ? [printable.heightDots, printable.widthDots]
    : [printable.widthDots, printable.heightDots];
  const codes = fixture.codes[pageNumber - 1];
  const read = readCodes(pagePng, turned, codes);
  check(`${what}: every barcode scans with its content (${Object.keys(codes).join(", ")})`, read.missing.length === 0,
    `not read: ${read.missing.join(", ")}; found ${show(read.found)}`);
  const comparison = join(work, `${basename(pagePng, ".png")}-comparison.json`);
  writeFileSync(comparison, JSON.stringify({ page: pagePng, rotation, printable: [printable.widthDots, printable.heightDots],
    placed: [placement.x, placement.y, placement.widthDots, placement.heightDots],
    ...referenceOf(fixture, pageNumber, result, dpi) }));
  const compared = python("compare_document.py", [comparison]);
  // The same label upside down must score below the bar, or the bar would
  // not tell which way up the label reads.
  check(`${what}: reads the right way up, ${compared.agreement} of its dots as the PDF rendered directly ` +
    `(turned ${placement.contentRotation}° onto the label, ${rotation}° for the printer; upside down ${compared.upsideDown})`,
  compared.agreement >= AGREEMENT && compared.upsideDown < AGREEMENT, show(compared));
}
