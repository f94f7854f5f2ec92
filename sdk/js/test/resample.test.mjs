import { test } from "node:test";
import assert from "node:assert/strict";
import { cropPlane, paintPlane, resamplePlane, turnPlane } from "../src/resample.js";

const plane = (width, rows) => ({ width, height: rows.length, data: new Uint8ClampedArray(rows.flat()) });
const rowsOf = (p) => Array.from({ length: p.height }, (_, y) => [...p.data.subarray(y * p.width, (y + 1) * p.width)]);

// A row of bars: `modules` widths in pixels, bar first.
function barRow(modules) {
  return modules.flatMap((w, i) => Array(w).fill(i % 2 === 0 ? 0 : 255));
}
// The widths of the runs of black and white after the threshold.
function runs(row) {
  const out = [];
  let last = -1;
  for (const v of row) {
    const black = v < 128 ? 0 : 1;
    if (black === last) out[out.length - 1]++;
    else out.push(1);
    last = black;
  }
  return out;
}

test("bars stay bars: each edge lands on the nearest dot edge whatever the scale", () => {
  const modules = [3, 3, 6, 3, 9, 3, 3, 6, 3, 3, 12, 3, 3, 3];  // a Code 128 stretch at 3 pixels a module
  const row = barRow(modules);
  const edges = modules.reduce((acc, w) => [...acc, acc.at(-1) + w], [0]);
  const cases = [
    ["300 dpi onto 203", 203 / 300],
    ["200 dpi onto 306", 306 / 200],
    ["twice", 2],
    ["300 dpi onto 300", 1],
  ];
  for (const [what, scale] of cases) {
    const width = Math.round(row.length * scale);
    const out = rowsOf(resamplePlane(plane(row.length, [row]), width, 1))[0];
    const widths = runs(out);
    assert.equal(widths.length, modules.length, `${what}: as many bars and spaces`);
    // Every edge within half a dot of where the scale puts it (an edge exactly
    // half-way may go either way).
    const printed = widths.reduce((acc, w) => [...acc, acc.at(-1) + w], [0]);
    printed.forEach((edge, i) => assert.ok(Math.abs(edge - edges[i] * (width / row.length)) <= 0.5 + 1e-9,
      `${what}: edge ${i} at ${edge}, drawn at ${edges[i] * (width / row.length)}`));
  }
});

test("resampling by area keeps the share of ink", () => {
  const p = plane(4, [[0, 255, 0, 255], [255, 255, 255, 255]]);
  assert.deepEqual(rowsOf(resamplePlane(p, 2, 1)), [[191, 191]]);  // a quarter of each dot black
  assert.deepEqual(rowsOf(resamplePlane(plane(2, [[0, 255]]), 4, 2)), [[0, 0, 255, 255], [0, 0, 255, 255]]);
  assert.equal(resamplePlane(p, 4, 2), p);
});

test("planes turn clockwise in quarter turns, and are cut and painted in whole pixels", () => {
  const p = plane(3, [[1, 2, 3], [4, 5, 6]]);
  const cases = [
    [0, [[1, 2, 3], [4, 5, 6]]],
    [90, [[4, 1], [5, 2], [6, 3]]],
    [180, [[6, 5, 4], [3, 2, 1]]],
    [270, [[3, 6], [2, 5], [1, 4]]],
  ];
  for (const [degrees, rows] of cases) assert.deepEqual(rowsOf(turnPlane(p, degrees)), rows, `${degrees}`);
  assert.deepEqual(rowsOf(cropPlane(p, { x: 1, y: 1, width: 2, height: 1 })), [[5, 6]]);

  // Painted with its corner off the image: only what falls inside.
  const image = { width: 3, height: 2, data: new Uint8ClampedArray(24).fill(255) };
  paintPlane(image, plane(2, [[10, 20], [30, 40]]), 2, -1);
  const greys = Array.from({ length: 6 }, (_, i) => image.data[i * 4]);
  assert.deepEqual(greys, [255, 255, 30, 255, 255, 255]);
});
