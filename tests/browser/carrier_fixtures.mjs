// The carrier files the document checks print, made in the test run: PDFs
// drawn with pdf-lib, their barcodes as vector bars and modules from
// bwip-js's encoders; the picture files rasterised from them by poppler
// and written by Pillow, as a carrier's API hands them out. Every file
// comes with the barcodes it holds, so a printed page can be read back.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import bwipjs from "bwip-js";
import { degrees, PDFDocument, rgb, StandardFonts } from "pdf-lib";

const INCH = 72;
const MM = 72 / 25.4;
const BLACK = rgb(0, 0, 0);

// A linear code's bars: bwip-js's widths in modules, bar first.
function drawLinear(page, { text, x, y, module, height }) {
  const [{ sbs }] = bwipjs.raw("code128", text, "");
  let at = x;
  sbs.forEach((width, i) => {
    if (i % 2 === 0) page.drawRectangle({ x: at, y, width: width * module, height, color: BLACK });
    at += width * module;
  });
  return at - x;
}

// A matrix code's dark modules, one rectangle per run along a row; a row
// may be several modules high (PDF417's are three).
function drawMatrix(page, { type, text, options = "", x, y, module }) {
  const [{ pixs, pixx, pixy }] = bwipjs.raw(type, text, options);
  const rows = pixs.length / pixx;
  const rowHeight = pixy / rows;
  const top = y + pixy * module;
  for (let row = 0; row < rows; row++) {
    for (let col = 0; col < pixx;) {
      if (!pixs[row * pixx + col]) { col++; continue; }
      let end = col;
      while (end < pixx && pixs[row * pixx + end]) end++;
      page.drawRectangle({ x: x + col * module, y: top - (row + 1) * rowHeight * module, width: (end - col) * module,
        height: rowHeight * module, color: BLACK });
      col = end;
    }
  }
}

// The codes on a shipping label with tracking number `tracking`.
export function shippingCodes(tracking) {
  return {
    Code128: tracking,
    PDF417: `ORVI|${tracking}|2.5KG|10115 BERLIN|DE`,
    DataMatrix: `ORVI-DM-${tracking.slice(-6)}`,
    QRCode: `https://orvi.example/t/${tracking}`,
  };
}

// A 4 x 6 inch shipping label drawn upright on `page` with its bottom-left
// corner at (x, y): a heading, addresses, the four codes and a frame of
// rules, within 10 points of its edges.
function drawShippingLabel(page, fonts, tracking) {
  const codes = shippingCodes(tracking);
  const w = 4 * INCH;
  const h = 6 * INCH;
  const text = (s, x, y, size, font = fonts.regular) => page.drawText(s, { x, y, size, font, color: BLACK });
  text("ORVI GROUND", 12, h - 34, 22, fonts.bold);
  text("SHIP FROM: ORVI LABS, 1 DOCK ROAD, HAMBURG", 12, h - 52, 7);
  page.drawRectangle({ x: 10, y: h - 60, width: w - 20, height: 1.5, color: BLACK });
  text("SHIP TO:", 12, h - 78, 9, fonts.bold);
  ["ERIKA MUSTERMANN", "HAUPTSTRASSE 5", "10115 BERLIN", "GERMANY"].forEach((line, i) => text(line, 12, h - 94 - i * 13, 11));
  drawMatrix(page, { type: "qrcode", text: codes.QRCode, x: w - 92, y: h - 150, module: 0.53 * MM });
  page.drawRectangle({ x: 10, y: h - 160, width: w - 20, height: 1.5, color: BLACK });
  drawMatrix(page, { type: "datamatrix", text: codes.DataMatrix, x: 14, y: h - 232, module: 0.6 * MM });
  text("ZONE 4 / ROUTE 17", 80, h - 190, 14, fonts.bold);
  text(`WEIGHT 2.5 KG   ${tracking.slice(-6)}`, 80, h - 210, 9);
  page.drawRectangle({ x: 10, y: h - 244, width: w - 20, height: 1.5, color: BLACK });
  text("TRACKING #", 12, h - 258, 8, fonts.bold);
  drawLinear(page, { text: codes.Code128, x: (w - 189 * 0.38 * MM) / 2, y: h - 338, module: 0.38 * MM, height: 72 });
  text(tracking, (w - fonts.regular.widthOfTextAtSize(tracking, 10)) / 2, h - 352, 10);
  page.drawRectangle({ x: 10, y: h - 362, width: w - 20, height: 1.5, color: BLACK });
  drawMatrix(page, { type: "pdf417", text: codes.PDF417, options: "columns=4", x: 14, y: 14, module: 0.3 * MM });
  text("BILLING: P/P", 180, 60, 9, fonts.bold);
  text("REF: ORDER 4711", 180, 44, 9);
  return codes;
}

async function newDocument() {
  const pdf = await PDFDocument.create();
  const fonts = { regular: await pdf.embedFont(StandardFonts.Helvetica), bold: await pdf.embedFont(StandardFonts.HelveticaBold) };
  return { pdf, fonts };
}

// A PDF of one 4 x 6 inch shipping label per tracking number.
export async function labelPdf(trackings) {
  const { pdf, fonts } = await newDocument();
  for (const tracking of trackings) drawShippingLabel(pdf.addPage([4 * INCH, 6 * INCH]), fonts, tracking);
  return pdf;
}

// The label as a page of its own, placed sideways (a quarter turn
// counterclockwise: its top to the left) on a bigger page, its footprint's
// bottom-left corner at (x, y).
async function placeSideways(pdf, page, x, y, tracking) {
  const [label] = await pdf.embedPdf(await (await labelPdf([tracking])).save());
  page.drawPage(label, { x: x + 6 * INCH, y, rotate: degrees(90) });
}

// A marketplace's "print on plain paper" page: a heading, the label
// sideways in the upper half, a fold line and instructions below.
async function letterPdf(tracking) {
  const { pdf, fonts } = await newDocument();
  const page = pdf.addPage([8.5 * INCH, 11 * INCH]);
  page.drawText("Your return label - print this page", { x: 54, y: 11 * INCH - 30, size: 14, font: fonts.bold });
  await placeSideways(pdf, page, 90, 11 * INCH - 63 - 4 * INCH, tracking);
  for (let x = 36; x < 8.5 * INCH - 36; x += 12) page.drawRectangle({ x, y: 5.5 * INCH, width: 6, height: 0.8, color: BLACK });
  const lines = [
    "1. Fold this page along the dashed line and place it in a clear pouch on the parcel.",
    "2. Cover any old labels or barcodes on the box.",
    "3. Hand the parcel to any ORVI drop-off point within 14 days.",
    "Keep the lower part of this page as your receipt. Questions: help@orvi.example",
  ];
  lines.forEach((line, i) => page.drawText(line, { x: 54, y: 5.5 * INCH - 60 - i * 18, size: 10, font: fonts.regular }));
  return pdf;
}

async function landscapePdf(tracking) {
  const { pdf } = await newDocument();
  await placeSideways(pdf, pdf.addPage([6 * INCH, 4 * INCH]), 0, 0, tracking);
  return pdf;
}

export const PRODUCT_CODES = { Code128: "SKU-4711-B", QRCode: "https://orvi.example/p/4711" };

// A 2 x 1 inch product label: name and price beside a QR code, a Code 128
// SKU below across the label.
async function productPdf() {
  const { pdf, fonts } = await newDocument();
  const page = pdf.addPage([2 * INCH, 1 * INCH]);
  page.drawText("ORVI MUG 350ML", { x: 6, y: 60, size: 7, font: fonts.bold });
  page.drawText("EUR 12.90", { x: 6, y: 50, size: 7, font: fonts.regular });
  const module = 0.25 * MM;
  drawLinear(page, { text: PRODUCT_CODES.Code128, x: (2 * INCH - 145 * module) / 2, y: 5, module, height: 28 });
  drawMatrix(page, { type: "qrcode", text: PRODUCT_CODES.QRCode, x: 2 * INCH - 6 - 25 * 0.42 * MM, y: 39, module: 0.42 * MM });
  return pdf;
}

// Rasterises a PDF's page at `dpi` into black and white, then lets Pillow
// turn it and write it as the carrier's picture file.
function picture(pdfPath, dpi, out, { turnCounterclockwise = 0, format }) {
  const prefix = out + ".raster";
  execFileSync("pdftoppm", ["-r", String(dpi), "-gray", "-png", "-singlefile", pdfPath, prefix]);
  const script = [
    "import sys",
    "from PIL import Image",
    "src, out, turn, dpi, fmt = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]",
    "im = Image.open(src).convert('L').point(lambda v: 0 if v < 128 else 255).convert('1')",
    "im = im.rotate(turn, expand=True) if turn else im",
    "im.save(out, fmt, dpi=(dpi, dpi)) if fmt == 'PNG' else im.convert('P').save(out, fmt)",
  ].join("\n");
  execFileSync("/usr/bin/python3", ["-c", script, prefix + ".png", out, String(turnCounterclockwise), String(dpi), format]);
  return out;
}

// Writes every fixture into `dir`: { name: { file, codes: [per page: { format: text }], ... } }.
export async function makeCarrierFixtures(dir) {
  const save = async (name, pdf) => {
    const file = join(dir, name);
    writeFileSync(file, await pdf.save());
    return file;
  };
  const tracking = "1Z999AA10123456784";
  const threePages = ["1Z999AA10000000011", "1Z999AA10000000022", "1Z999AA10000000033"];
  const label = await save("label-4x6.pdf", await labelPdf([tracking]));
  const codes = [shippingCodes(tracking)];
  const fourBySix = [101.6, 152.4];
  // `pageMm`: each page's size as a viewer shows it; `madeFrom`: the PDF a
  // picture was rasterised from, upright.
  const fixtures = {
    label4x6: { file: label, codes, pageMm: fourBySix },
    letter: { file: await save("letter-page.pdf", await letterPdf(tracking)), codes, pageMm: [215.9, 279.4] },
    landscape: { file: await save("landscape-6x4.pdf", await landscapePdf(tracking)), codes, pageMm: [152.4, 101.6] },
    threePages: { file: await save("three-labels.pdf", await labelPdf(threePages)), codes: threePages.map(shippingCodes),
      pageMm: fourBySix },
    product: { file: await save("product-2x1.pdf", await productPdf()), codes: [PRODUCT_CODES], pageMm: [50.8, 25.4] },
    gif: { file: picture(label, 200, join(dir, "label-sideways.gif"), { turnCounterclockwise: 90, format: "GIF" }),
      codes, madeFrom: { file: label, pageMm: fourBySix } },
    png300: { file: picture(label, 300, join(dir, "label-300dpi.png"), { format: "PNG" }), codes,
      madeFrom: { file: label, pageMm: fourBySix } },
  };
  const text = join(dir, "notes.txt");
  writeFileSync(text, "Not a label: a text file named as a customer would.\n");
  const broken = join(dir, "broken.pdf");
  const bytes = Buffer.from(await (await labelPdf([tracking])).save());
  writeFileSync(broken, Buffer.concat([bytes.subarray(0, 300), Buffer.from("\u0000garbage\u0000".repeat(40))]));
  const encrypted = join(dir, "encrypted.pdf");
  execFileSync("qpdf", ["--encrypt", "user-secret", "owner-secret", "256", "--", label, encrypted]);
  return { ...fixtures, refused: { text, broken, encrypted } };
}
