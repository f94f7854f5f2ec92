// crop: "auto" on a sheet that holds a label (a marketplace's "print on
// plain paper" Letter or A4 page): where the label is. The page is seen as
// a grid of small cells, ink or not; ink closer than a few millimetres
// forms one block (a line of text, a barcode, a rule). The largest block
// starts the label; the nearest blocks join it one by one while the whole
// still goes on the label stock about as large as before, so a heading,
// a fold line or instructions beside or below the label stay out.
import { containScale } from "./document_layout.js";
import { lightnessOverWhite } from "./monochrome.js";

// Ink closer than this is one block.
const BLOCK_GAP_MM = 4;
const MARGIN_MM = 2;
// A block joins the label when the label then prints at least this share
// of its size before.
const JOIN_WITHIN = 0.95;
// Lighter than this (of 255) is no ink that decides where the label is (a pale
// background, a hairline blurred by the coarse grid).
const INK_BELOW = 160 * 1000;

// A grid of cells of `cellPx` x `cellPx` pixels of `image` (RGBA), a cell
// ink when any of its pixels is darker than INK_BELOW over white.
export function inkGrid(image, cellPx) {
  const width = Math.ceil(image.width / cellPx);
  const height = Math.ceil(image.height / cellPx);
  const ink = new Uint8Array(width * height);
  const { data } = image;
  for (let y = 0; y < image.height; y++) {
    const row = Math.floor(y / cellPx) * width;
    for (let x = 0; x < image.width; x++) {
      if (lightnessOverWhite(data, (y * image.width + x) * 4) < INK_BELOW) ink[row + Math.floor(x / cellPx)] = 1;
    }
  }
  return { width, height, ink };
}

// Cells within `radius` cells of ink along one direction: a cell is kept
// when its window of 2 x radius + 1 cells holds ink.
function dilateLines(source, length, count, index, radius) {
  const out = new Uint8Array(source.length);
  const sums = new Int32Array(length + 1);
  for (let line = 0; line < count; line++) {
    for (let i = 0; i < length; i++) sums[i + 1] = sums[i] + source[index(line, i)];
    for (let i = 0; i < length; i++) {
      if (sums[Math.min(length, i + radius + 1)] > sums[Math.max(0, i - radius)]) out[index(line, i)] = 1;
    }
  }
  return out;
}

// Cells within `radius` cells of ink, along rows then columns.
function dilate({ width, height, ink }, radius) {
  const rows = dilateLines(ink, width, height, (y, x) => y * width + x, radius);
  return dilateLines(rows, height, width, (x, y) => y * width + x, radius);
}

// Blocks of the dilated grid (4-connected), each with the box of the ink
// cells inside it, in cells.
function blocks(grid, joined) {
  const { width, height, ink } = grid;
  const owner = new Int32Array(width * height).fill(-1);
  const found = [];
  const queue = new Int32Array(width * height);
  for (let start = 0; start < joined.length; start++) {
    if (!joined[start] || owner[start] !== -1) continue;
    const id = found.length;
    const box = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
    let head = 0;
    let tail = 0;
    queue[tail++] = start;
    owner[start] = id;
    while (head < tail) {
      const cell = queue[head++];
      const x = cell % width;
      const y = (cell - x) / width;
      if (ink[cell]) {
        box.x0 = Math.min(box.x0, x); box.y0 = Math.min(box.y0, y);
        box.x1 = Math.max(box.x1, x); box.y1 = Math.max(box.y1, y);
      }
      for (const [nx, ny] of [[x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]]) {
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        const n = ny * width + nx;
        if (joined[n] && owner[n] === -1) {
          owner[n] = id;
          queue[tail++] = n;
        }
      }
    }
    if (box.x1 >= 0) found.push(box);
  }
  return found;
}

const union = (a, b) => ({ x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1) });
const area = (b) => (b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);

// How large the box (with its margin) prints on the label, either way
// round, at most at its own size.
function printedScale(box, cellMm, label) {
  const size = { widthMm: (box.x1 - box.x0 + 1) * cellMm + 2 * MARGIN_MM, heightMm: (box.y1 - box.y0 + 1) * cellMm + 2 * MARGIN_MM };
  const either = Math.max(containScale(size, label), containScale({ widthMm: size.heightMm, heightMm: size.widthMm }, label));
  return Math.min(1, either);
}

// The gap between two boxes in cells (0 when they touch or overlap).
function gap(a, b) {
  return Math.max(0, a.x0 - b.x1 - 1, b.x0 - a.x1 - 1) + Math.max(0, a.y0 - b.y1 - 1, b.y0 - a.y1 - 1);
}

// The label on a sheet of `grid` cells of `cellMm`: its box in millimetres
// with a small margin, inside the sheet, and whether ink was left out; null
// when the sheet holds no ink.
export function findLabel(grid, cellMm, label) {
  const rest = blocks(grid, dilate(grid, Math.ceil(BLOCK_GAP_MM / 2 / cellMm)));
  if (rest.length === 0) return null;
  rest.sort((a, b) => area(b) - area(a) || a.y0 - b.y0 || a.x0 - b.x0);  // the largest; of equals the first read
  let box = rest.shift();
  let leftOut = false;
  while (rest.length > 0) {
    const nearest = rest.reduce((best, block, i) => (gap(box, block) < gap(box, rest[best]) ? i : best), 0);
    const [block] = rest.splice(nearest, 1);
    const joined = union(box, block);
    if (printedScale(joined, cellMm, label) >= printedScale(box, cellMm, label) * JOIN_WITHIN) box = joined;
    else leftOut = true;
  }
  const sheet = { width: grid.width * cellMm, height: grid.height * cellMm };
  const x = Math.max(0, box.x0 * cellMm - MARGIN_MM);
  const y = Math.max(0, box.y0 * cellMm - MARGIN_MM);
  return {
    box: {
      x,
      y,
      width: Math.min(sheet.width, (box.x1 + 1) * cellMm + MARGIN_MM) - x,
      height: Math.min(sheet.height, (box.y1 + 1) * cellMm + MARGIN_MM) - y,
    },
    leftOut,
  };
}
