// Label geometry: what picture to draw for a label of W x H mm on a queue,
// and which part of that picture the printed page holds.
//
// The service sizes a landscape page from the picture's pixels and the
// queue's print quality: at 12 dots per millimetre for 300 and 306, at 8
// for anything else (with a length factor of 10.05). The printer then puts
// one picture pixel on each of its own dots. Where the printer's dots per
// millimetre differ from the page's (300 dpi is 11.8 per mm), a picture
// drawn at the printer's resolution gets a page shorter than itself: at
// 300 dpi a 50 x 30 mm picture of 591 x 354 dots gets a page of 49.2 x
// 29.5 mm, and its last 10 columns and 6 rows are not printed. So the
// picture is grown until its page covers the label, and the part the page
// prints is what the page may draw on.
import { InvalidRequest } from "./errors.js";

export function pageDotsPerMm(printQuality) {
  return printQuality === 300 || printQuality === 306 ? 12 : 8;
}

// The page's length (along the picture's width) and width, in tenths of a
// millimetre, computed with the same arithmetic as the service.
export function pageTenths(printQuality, pictureWidth, pictureHeight) {
  if (pageDotsPerMm(printQuality) === 12) {
    return { length: Math.trunc((pictureWidth * 10) / 12), width: Math.trunc((pictureHeight * 10) / 12) };
  }
  return { length: Math.trunc((pictureWidth * 10.05) / 8), width: Math.trunc((pictureHeight * 10) / 8) };
}

export function mmToDots(mm, dpi) {
  return Math.round((mm * dpi) / 25.4);
}

// Drivers turn tenths of a millimetre into their dots rounded to nearest.
function tenthsToDots(tenths, dpi) {
  return Math.round((tenths * dpi) / 254);
}

// A queue that reports no resolution prints at the page's own rule.
function printerDpi(dpi, printQuality) {
  return dpi > 0 ? dpi : pageDotsPerMm(printQuality) * 25.4;
}

// The part of a picture of the given size that its page prints.
export function printableDots(resolution, pictureWidth, pictureHeight) {
  const { printQuality } = resolution;
  const page = pageTenths(printQuality, pictureWidth, pictureHeight);
  return {
    widthDots: Math.min(pictureWidth, tenthsToDots(page.length, printerDpi(resolution.xDpi, printQuality))),
    heightDots: Math.min(pictureHeight, tenthsToDots(page.width, printerDpi(resolution.yDpi, printQuality))),
  };
}

// The fewest pixels along one side whose page side reaches `tenths`.
function pixelsReaching(tenths, sideOfPage, dotsPerMm) {
  let pixels = Math.max(1, Math.floor((tenths * dotsPerMm) / 10.05) - 2);
  while (sideOfPage(pixels) < tenths) pixels++;
  return pixels;
}

function checkSize(size) {
  const ok = (mm) => typeof mm === "number" && Number.isFinite(mm) && mm > 0;
  if (!size || !ok(size.widthMm) || !ok(size.heightMm)) {
    throw new InvalidRequest("a label size needs widthMm and heightMm, positive numbers of millimetres");
  }
}

export function labelGeometry(resolution, size) {
  checkSize(size);
  const { printQuality } = resolution;
  const dotsPerMm = pageDotsPerMm(printQuality);
  const width = Math.max(
    mmToDots(size.widthMm, printerDpi(resolution.xDpi, printQuality)),
    pixelsReaching(Math.round(size.widthMm * 10), (w) => pageTenths(printQuality, w, 1).length, dotsPerMm));
  const height = Math.max(
    mmToDots(size.heightMm, printerDpi(resolution.yDpi, printQuality)),
    pixelsReaching(Math.round(size.heightMm * 10), (h) => pageTenths(printQuality, 1, h).width, dotsPerMm));
  const page = pageTenths(printQuality, width, height);
  return {
    dotsPerMm,
    picture: { widthDots: width, heightDots: height },
    page: { widthMm: page.length / 10, heightMm: page.width / 10 },
    printable: printableDots(resolution, width, height),
  };
}
