import { test } from "node:test";
import assert from "node:assert/strict";
import { findLabel, inkGrid } from "../src/label_finder.js";

const FOUR_BY_SIX = { widthMm: 101.6, heightMm: 152.4 };

// A sheet of 1 mm cells with ink in the given boxes [x0, y0, x1, y1]
// (inclusive); a box with a step inks every step-th column only.
function sheet(widthMm, heightMm, boxes) {
  const ink = new Uint8Array(widthMm * heightMm);
  for (const [x0, y0, x1, y1, step = 1] of boxes) {
    for (let y = y0; y <= y1; y++) for (let x = x0; x <= x1; x += step) ink[y * widthMm + x] = 1;
  }
  return { width: widthMm, height: heightMm, ink };
}

// A 4 x 6 inch label lying sideways with its ink from (35, 27) to
// (181, 124): a heading, address lines, rules, a barcode and a PDF417,
// each a few millimetres from the next.
const SIDEWAYS_LABEL = [
  [35, 30, 45, 124], [52, 30, 100, 60], [105, 27, 106, 124], [112, 40, 170, 110, 2], [175, 27, 181, 80],
];

test("crop auto finds the label on a sheet and leaves what surrounds it", () => {
  const cases = [
    ["a Letter page: heading above, fold line and instructions below",
      sheet(216, 279, [...SIDEWAYS_LABEL, [19, 8, 120, 12], [13, 140, 203, 140, 4], [19, 160, 200, 163], [19, 168, 180, 171]]),
      { box: { x: 33, y: 25, width: 151, height: 102 }, leftOut: true }],
    ["the label alone on the page", sheet(216, 279, SIDEWAYS_LABEL),
      { box: { x: 33, y: 25, width: 151, height: 102 }, leftOut: false }],
    ["a label whose two parts lie 20 mm apart: both", sheet(210, 297, [[10, 10, 90, 50], [10, 71, 90, 110]]),
      { box: { x: 8, y: 8, width: 85, height: 105 }, leftOut: false }],
    ["a label at the sheet's corner: its margin stops at the edge", sheet(216, 279, [[0, 0, 95, 140]]),
      { box: { x: 0, y: 0, width: 98, height: 143 }, leftOut: false }],
    ["two labels on one sheet: the first, the second left out", sheet(216, 279, [[5, 5, 100, 150], [112, 5, 207, 150]]),
      { box: { x: 3, y: 3, width: 100, height: 150 }, leftOut: true }],
  ];
  for (const [what, grid, found] of cases) assert.deepEqual(findLabel(grid, 1, FOUR_BY_SIX), found, what);
});

test("a sheet without ink holds no label", () => {
  assert.equal(findLabel(sheet(216, 279, []), 1, FOUR_BY_SIX), null);
});

test("a grid cell is ink when any pixel in it is dark, not when it is pale", () => {
  const white = [255, 255, 255, 255];
  const pixels = Array.from({ length: 16 }, () => white);
  pixels[1 * 4 + 3] = [0, 0, 0, 255];         // cell (1, 0)
  pixels[0] = [200, 200, 200, 255];          // cell (0, 0): pale
  pixels[3 * 4 + 0] = [0, 0, 0, 0];          // cell (0, 1): transparent is paper
  pixels[3 * 4 + 3] = [60, 60, 60, 255];     // cell (1, 1)
  const grid = inkGrid({ width: 4, height: 4, data: new Uint8ClampedArray(pixels.flat()) }, 2);
  assert.deepEqual([grid.width, grid.height, [...grid.ink]], [2, 2, [0, 1, 0, 1]]);
});
