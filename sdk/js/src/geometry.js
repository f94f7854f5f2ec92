// Label geometry: how a label of W x H mm, as a person holds it, becomes the
// picture the service prints, and which part of the label that prints.
//
// The service prints a picture on a landscape page sized from the picture's
// pixels and the queue's print quality: at 12 dots per millimetre for 300
// and 306, at 8 for anything else (with a length factor of 10.05). Its page
// runs along the printer's feed with the picture's width, and across the
// printhead with the picture's height. So a label is drawn upright, then
// turned so that the side that fits across the printhead goes across.
//
// The picture is the largest whose page does not exceed the label: on
// die-cut stock a page longer than the label feeds part of the next one.
// The printer puts one picture pixel on each of its dots, so what prints is
// the part of the picture the page holds; where the printer's dots per mm
// differ from the page's (300 dpi is 11.8 per mm), that is a few dots less
// than the label.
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

// Whole tenths of a millimetre within `mm` (152.4 mm is 1524, not 1523.99...).
function tenthsWithin(mm) {
  return Math.floor(mm * 10 + 1e-6);
}

// The most pixels along one side whose page side stays within `tenths`.
function pixelsWithin(tenths, sideOfPage, dotsPerMm) {
  let pixels = Math.max(0, Math.floor(((tenths + 1) * dotsPerMm) / 10) + 2);
  while (pixels > 0 && sideOfPage(pixels) > tenths) pixels--;
  return pixels;
}

// The part of a picture of the given size that its page prints, in the
// picture's own directions (width along the feed).
export function printableDots(resolution, pictureWidth, pictureHeight) {
  const { printQuality } = resolution;
  const page = pageTenths(printQuality, pictureWidth, pictureHeight);
  return {
    widthDots: Math.min(pictureWidth, tenthsToDots(page.length, printerDpi(resolution.xDpi, printQuality))),
    heightDots: Math.min(pictureHeight, tenthsToDots(page.width, printerDpi(resolution.yDpi, printQuality))),
  };
}

const ROTATIONS = [0, 90, 180, 270];
const sideways = (rotation) => rotation === 0 || rotation === 180;

// The upright label's edge that leads out of the printer. A driver turns
// portrait 90 degrees counterclockwise to make landscape (most do, and all
// label drivers seen), so the picture's left edge is the page's top, which
// feeds first; one that turns 270 degrees feeds the picture's right edge first.
export function leadingEdge(rotation, landscapeRotation) {
  const picturesLeft = { 0: "left", 90: "bottom", 180: "right", 270: "top" };
  const opposite = { left: "right", right: "left", top: "bottom", bottom: "top" };
  const edge = picturesLeft[rotation];
  return landscapeRotation === 270 ? opposite[edge] : edge;
}

// The turns that put the label's top (upright) or its left edge (sideways)
// first out of the printer.
function uprightTurn(landscapeRotation) {
  return landscapeRotation === 270 ? 90 : 270;
}
function sidewaysTurn(landscapeRotation) {
  return landscapeRotation === 270 ? 180 : 0;
}

function checkSize(size) {
  const ok = (mm) => typeof mm === "number" && Number.isFinite(mm) && mm > 0;
  if (!size || !ok(size.widthMm) || !ok(size.heightMm)) {
    throw new InvalidRequest("a label size needs widthMm and heightMm, positive numbers of millimetres");
  }
}

// What the printer takes, in millimetres: the widest label across its head
// and the longest along the feed (undefined where unknown), the loaded
// stock's width, and how its driver turns landscape pages.
export function printerLimits(resolution, capabilities) {
  const mm = (tenths) => (tenths > 0 ? tenths / 10 : undefined);
  const fromDots = (dots, dpi) => (dots > 0 && dpi > 0 ? (dots * 25.4) / dpi : undefined);
  const stockMm = capabilities && capabilities.paper
    ? capabilities.paper.widthMm
    : fromDots(resolution.page && resolution.page.widthDots, resolution.xDpi);
  const max = capabilities && capabilities.maxPaper;
  return {
    acrossMm: max ? max.widthMm : stockMm,
    alongMm: max ? max.lengthMm : undefined,
    stockMm,
    landscapeRotation: capabilities ? capabilities.landscapeRotation : null,
  };
}

// The picture, its page and its printed part for one turn of the label.
function turnGeometry(resolution, size, rotation) {
  const { printQuality } = resolution;
  const dotsPerMm = pageDotsPerMm(printQuality);
  const alongMm = sideways(rotation) ? size.widthMm : size.heightMm;
  const acrossMm = sideways(rotation) ? size.heightMm : size.widthMm;
  const width = pixelsWithin(tenthsWithin(alongMm), (w) => pageTenths(printQuality, w, 1).length, dotsPerMm);
  const height = pixelsWithin(tenthsWithin(acrossMm), (h) => pageTenths(printQuality, 1, h).width, dotsPerMm);
  const page = pageTenths(printQuality, width, height);
  const alongDpi = printerDpi(resolution.xDpi, printQuality);
  const acrossDpi = printerDpi(resolution.yDpi, printQuality);
  return { dotsPerMm, width, height, page, alongMm, acrossMm, alongDpi, acrossDpi };
}

function fits(turn, limits) {
  const acrossOk = limits.acrossMm === undefined || turn.page.width <= Math.round(limits.acrossMm * 10);
  const alongOk = limits.alongMm === undefined || turn.page.length <= Math.round(limits.alongMm * 10);
  return acrossOk && alongOk;
}

function describeLimits(limits) {
  if (limits.acrossMm === undefined) return "";
  const along = limits.alongMm === undefined ? "" : ` and ${limits.alongMm} mm along the feed`;
  return `: the printer takes labels up to ${limits.acrossMm} mm across its printhead${along}`;
}

// "auto": the side that matches the loaded stock goes across, else the
// label upright if it fits, else sideways.
function chooseRotation(resolution, size, limits) {
  const upright = uprightTurn(limits.landscapeRotation);
  const side = sidewaysTurn(limits.landscapeRotation);
  const candidates = [upright, side].filter((r) => fits(turnGeometry(resolution, size, r), limits));
  const matchesStock = (r) => limits.stockMm !== undefined &&
    Math.abs((sideways(r) ? size.heightMm : size.widthMm) - limits.stockMm) <= 1;
  const choice = candidates.find(matchesStock) ?? candidates[0];
  if (choice === undefined) {
    throw new InvalidRequest(`a ${size.widthMm} x ${size.heightMm} mm label fits neither way${describeLimits(limits)}`);
  }
  return choice;
}

function checkRotation(rotate) {
  if (rotate !== "auto" && !ROTATIONS.includes(rotate)) {
    throw new InvalidRequest('rotate must be "auto", 0, 90, 180 or 270');
  }
}

// Dots per inch of the upright canvas, left to right and top to bottom:
// the picture's width runs along the feed at xDpi, its height at yDpi.
export function canvasDpi(resolution, rotation) {
  const along = printerDpi(resolution.xDpi, resolution.printQuality);
  const across = printerDpi(resolution.yDpi, resolution.printQuality);
  return sideways(rotation) ? { horizontal: along, vertical: across } : { horizontal: across, vertical: along };
}

// `resolution`: xDpi, yDpi, printQuality (and page, the driver's default
// page in dots, which stands for the stock without capabilities);
// `capabilities`: what the printer takes (getCapabilities), when known.
export function labelGeometry(resolution, size, { rotate = "auto", capabilities } = {}) {
  checkSize(size);
  checkRotation(rotate);
  const limits = printerLimits(resolution, capabilities);
  const anyTurn = turnGeometry(resolution, size, 0);
  if (anyTurn.width < 1 || anyTurn.height < 1) {
    throw new InvalidRequest(`a ${size.widthMm} x ${size.heightMm} mm label is smaller than one dot of the page`);
  }
  const rotation = rotate === "auto" ? chooseRotation(resolution, size, limits) : rotate;
  const turn = turnGeometry(resolution, size, rotation);
  if (!fits(turn, limits)) {
    throw new InvalidRequest(`a ${size.widthMm} x ${size.heightMm} mm label turned ${rotation} degrees does not fit` +
      describeLimits(limits));
  }
  const printed = printableDots(resolution, turn.width, turn.height);
  const upright = (along, across) => (sideways(rotation) ? [along, across] : [across, along]);
  const [canvasWidth, canvasHeight] = upright(mmToDots(turn.alongMm, turn.alongDpi), mmToDots(turn.acrossMm, turn.acrossDpi));
  const [pageWidth, pageHeight] = upright(turn.page.length / 10, turn.page.width / 10);
  const [printedWidth, printedHeight] = upright(printed.widthDots, printed.heightDots);
  return {
    label: { widthMm: size.widthMm, heightMm: size.heightMm },
    rotation,
    leadingEdge: leadingEdge(rotation, limits.landscapeRotation),
    dotsPerMm: turn.dotsPerMm,
    canvas: { widthDots: canvasWidth, heightDots: canvasHeight },
    picture: { widthDots: turn.width, heightDots: turn.height },
    page: { widthMm: pageWidth, heightMm: pageHeight },
    printable: { widthDots: Math.min(printedWidth, canvasWidth), heightDots: Math.min(printedHeight, canvasHeight) },
  };
}
