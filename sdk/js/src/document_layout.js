// Where a document's page lands on an upright label: which part of the page
// (the crop), turned which way onto the label, at what scale, at which dots.
// Sizes are in millimetres, boxes { x, y, width, height } from the top-left
// corner of the page as a viewer shows it.
import { InvalidRequest } from "./errors.js";

const TURNS = [0, 90, 180, 270];
export const isQuarterTurn = (degrees) => degrees === 90 || degrees === 270;

// A page this much larger than the label still counts as the label itself:
// a 4 x 6 inch PDF is 101.6 x 152.4 mm, its label stock the same.
const FITS_TOLERANCE_MM = 1;

// Whether a page of `size` goes on the label at its own size, either way
// round: then it is the label, not a sheet that holds one.
export function fitsLabel(size, label) {
  const within = (w, h) => w <= label.widthMm + FITS_TOLERANCE_MM && h <= label.heightMm + FITS_TOLERANCE_MM;
  return within(size.widthMm, size.heightMm) || within(size.heightMm, size.widthMm);
}

// The largest scale at which `size` fits in `area`, aspect kept.
export function containScale(size, area) {
  return Math.min(area.widthMm / size.widthMm, area.heightMm / size.heightMm);
}

const turned = (size, degrees) => (isQuarterTurn(degrees) ? { widthMm: size.heightMm, heightMm: size.widthMm } : size);

// The clockwise turn that puts the content upright on the label: "auto"
// turns it a quarter when it then fills the label better (a landscape page
// on a portrait label), else leaves it as it is.
export function contentRotation(size, label, contentRotate = "auto") {
  if (contentRotate !== "auto") return contentRotate;
  return containScale(turned(size, 90), label) > containScale(size, label) * 1.001 ? 90 : 0;
}

// A picture pixel becomes a whole number of dots when a whole scale fills
// the label within a tenth: every bar then keeps its width in dots.
const WHOLE_SCALE_WITHIN = 0.9;

// The scale for the content: "contain" as large as fits, "none" its own
// size. `pixelDots` (pictures only): dots per picture pixel at its own size.
export function contentScale(size, label, fit, pixelDots) {
  if (fit === "none") return 1;
  const scale = containScale(size, label);
  if (pixelDots === undefined) return scale;
  const whole = Math.floor(scale * pixelDots + 1e-9);
  return whole >= 1 && whole >= scale * pixelDots * WHOLE_SCALE_WITHIN ? whole / pixelDots : scale;
}

// The content's place on the canvas in dots, centred (whole dots, so that
// an edge of the content falls on a dot's edge).
export function placeContent(size, scale, canvas, dotsPerMm) {
  const widthDots = Math.max(1, Math.round(size.widthMm * scale * dotsPerMm.horizontal));
  const heightDots = Math.max(1, Math.round(size.heightMm * scale * dotsPerMm.vertical));
  return {
    x: Math.floor((canvas.widthDots - widthDots) / 2),
    y: Math.floor((canvas.heightDots - heightDots) / 2),
    widthDots,
    heightDots,
  };
}

// A box on a page of `width` x `height`, after the page is turned
// `degrees` clockwise.
export function turnBox(box, width, height, degrees) {
  switch (degrees) {
    case 90: return { x: height - box.y - box.height, y: box.x, width: box.height, height: box.width };
    case 180: return { x: width - box.x - box.width, y: height - box.y - box.height, width: box.width, height: box.height };
    case 270: return { x: box.y, y: width - box.x - box.width, width: box.height, height: box.width };
    default: return { ...box };
  }
}

// A crop box a page asked for: inside the page, or refused.
export function checkCrop(crop, page) {
  const fields = ["xMm", "yMm", "widthMm", "heightMm"];
  if (!crop || !fields.every((f) => typeof crop[f] === "number" && Number.isFinite(crop[f]))) {
    throw new InvalidRequest('crop must be "auto", "none" or { xMm, yMm, widthMm, heightMm }');
  }
  const box = { x: crop.xMm, y: crop.yMm, width: crop.widthMm, height: crop.heightMm };
  const slack = 0.5;  // a box measured on a page rounded to whole millimetres
  const inside = box.x >= 0 && box.y >= 0 && box.width > 0 && box.height > 0 &&
    box.x + box.width <= page.widthMm + slack && box.y + box.height <= page.heightMm + slack;
  if (!inside) {
    throw new InvalidRequest(`the crop box ${box.width} x ${box.height} mm at (${box.x}, ${box.y}) is not inside ` +
      `the ${round1(page.widthMm)} x ${round1(page.heightMm)} mm page`);
  }
  return {
    x: box.x,
    y: box.y,
    width: Math.min(box.width, page.widthMm - box.x),
    height: Math.min(box.height, page.heightMm - box.y),
  };
}

export const round1 = (mm) => Math.round(mm * 10) / 10;

// The whole layout of one page: `crop` the part of it used, `label` the
// upright label in millimetres as its canvas holds it.
export function layoutPage({ crop, label, canvas, dotsPerMm, fit, contentRotate, pixelDots }) {
  const cropped = { widthMm: crop.width, heightMm: crop.height };
  const rotation = contentRotation(cropped, label, contentRotate);
  const upright = turned(cropped, rotation);
  const scale = contentScale(upright, label, fit, pixelDots);
  return {
    contentRotation: rotation,
    crop: { xMm: round1(crop.x), yMm: round1(crop.y), widthMm: round1(crop.width), heightMm: round1(crop.height) },
    cropBox: crop,
    scale,
    placed: placeContent(upright, scale, canvas, dotsPerMm),
  };
}

export function checkTurn(value, name) {
  if (value !== "auto" && !TURNS.includes(value)) throw new InvalidRequest(`${name} must be "auto", 0, 90, 180 or 270`);
}
