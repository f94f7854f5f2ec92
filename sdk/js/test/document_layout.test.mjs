import { test } from "node:test";
import assert from "node:assert/strict";
import { InvalidRequest } from "../index.js";
import {
  checkCrop, contentRotation, contentScale, fitsLabel, layoutPage, placeContent, turnBox,
} from "../src/document_layout.js";

const mm = (widthMm, heightMm) => ({ widthMm, heightMm });
const FOUR_BY_SIX = mm(101.6, 152.4);
const at203 = { horizontal: 203 / 25.4, vertical: 203 / 25.4 };

test("auto turns the content a quarter clockwise when it then fills the label better", () => {
  const cases = [
    // content, label, contentRotate, turn
    [FOUR_BY_SIX, FOUR_BY_SIX, "auto", 0],
    [mm(152.4, 101.6), FOUR_BY_SIX, "auto", 90],     // a landscape 6 x 4 page on upright 4 x 6 stock
    [mm(146, 99), FOUR_BY_SIX, "auto", 90],          // the label cropped from a Letter page, sideways
    [mm(100, 100), FOUR_BY_SIX, "auto", 0],          // square: left as it is
    [mm(50.8, 25.4), FOUR_BY_SIX, "auto", 90],       // a 2 x 1 on 4 x 6: larger turned
    [mm(50.8, 25.4), mm(50.8, 25.4), "auto", 0],
    [mm(152.4, 101.6), FOUR_BY_SIX, 270, 270],       // the page's own choice
    [FOUR_BY_SIX, FOUR_BY_SIX, 180, 180],
  ];
  for (const [content, label, asked, turn] of cases) {
    assert.equal(contentRotation(content, label, asked), turn, `${JSON.stringify(content)} on ${JSON.stringify(label)}`);
  }
});

test("contain fills the label, none keeps the content's size, a picture scales by whole dots where that nearly fills", () => {
  const cases = [
    // what, content, label, fit, dots per picture pixel, scale
    ["a page the size of the label", FOUR_BY_SIX, FOUR_BY_SIX, "contain", undefined, 1],
    ["a page smaller: enlarged", mm(50, 75), FOUR_BY_SIX, "contain", undefined, 101.6 / 50],
    ["a page larger: reduced", mm(203.2, 152.4), FOUR_BY_SIX, "contain", undefined, 0.5],
    ["fit none", mm(203.2, 152.4), FOUR_BY_SIX, "none", undefined, 1],
    ["a picture 1.5 % short of filling: one pixel per dot", mm(100, 100), mm(101.5, 200), "contain", 1, 1],
    ["a picture 1.5 times: scaled as it is", mm(100, 100), mm(150, 300), "contain", 1, 1.5],
    ["a picture 2.05 times: two dots per pixel", mm(100, 100), mm(205, 400), "contain", 1, 2],
    ["a 300-dpi picture on 203 dpi at its own size", FOUR_BY_SIX, FOUR_BY_SIX, "contain", 203 / 300, 1],
    ["a 100-dpi picture on 203 dpi: two dots per pixel", mm(100, 100), mm(101.6, 152.4), "contain", 2.03, 2 / 2.03],
  ];
  for (const [what, content, label, fit, pixelDots, scale] of cases) {
    assert.ok(Math.abs(contentScale(content, label, fit, pixelDots) - scale) < 1e-9, what);
  }
});

test("the content is centred on whole dots", () => {
  const canvas = (widthDots, heightDots) => ({ widthDots, heightDots });
  const cases = [
    [FOUR_BY_SIX, 1, canvas(812, 1218), at203, { x: 0, y: 0, widthDots: 812, heightDots: 1218 }],
    [mm(50, 30), 1, canvas(400, 400), { horizontal: 8, vertical: 8 }, { x: 0, y: 80, widthDots: 400, heightDots: 240 }],
    [mm(50, 30), 1, canvas(401, 241), { horizontal: 8, vertical: 8 }, { x: 0, y: 0, widthDots: 400, heightDots: 240 }],
    [mm(50, 30), 2, canvas(400, 400), { horizontal: 8, vertical: 8 }, { x: -200, y: -40, widthDots: 800, heightDots: 480 }],
    [mm(50, 30), 1, canvas(600, 300), { horizontal: 12, vertical: 6 }, { x: 0, y: 60, widthDots: 600, heightDots: 180 }],
  ];
  for (const [size, scale, area, dots, placed] of cases) assert.deepEqual(placeContent(size, scale, area, dots), placed);
});

test("a box on a page turns with the page", () => {
  const box = { x: 10, y: 20, width: 30, height: 40 };
  const cases = [
    [0, box],
    [90, { x: 140, y: 10, width: 40, height: 30 }],
    [180, { x: 60, y: 140, width: 30, height: 40 }],
    [270, { x: 20, y: 60, width: 40, height: 30 }],
  ];
  for (const [degrees, turned] of cases) assert.deepEqual(turnBox(box, 100, 200, degrees), turned, `${degrees}`);
  // Four quarter turns bring it back.
  let b = box;
  let [w, h] = [100, 200];
  for (let i = 0; i < 4; i++) {
    b = turnBox(b, w, h, 90);
    [w, h] = [h, w];
  }
  assert.deepEqual(b, box);
});

test("a page counts as the label when it fits the label at its own size, either way round", () => {
  const cases = [
    [FOUR_BY_SIX, true],
    [mm(152.4, 101.6), true],
    [mm(102.5, 153.3), true],       // within a millimetre
    [mm(103, 153), false],
    [mm(215.9, 279.4), false],      // Letter
    [mm(210, 297), false],          // A4
    [mm(50.8, 25.4), true],
  ];
  for (const [page, fits] of cases) assert.equal(fitsLabel(page, FOUR_BY_SIX), fits, JSON.stringify(page));
});

test("a crop box must lie on the page", () => {
  const letter = mm(215.9, 279.4);
  assert.deepEqual(checkCrop({ xMm: 10, yMm: 20, widthMm: 101.6, heightMm: 152.4 }, letter), { x: 10, y: 20, width: 101.6, height: 152.4 });
  // A box measured in whole millimetres may pass the edge by a fraction.
  assert.deepEqual(checkCrop({ xMm: 0, yMm: 0, widthMm: 216, heightMm: 279 }, letter), { x: 0, y: 0, width: 215.9, height: 279 });
  const refused = [
    { xMm: 200, yMm: 0, widthMm: 20, heightMm: 10 },
    { xMm: -1, yMm: 0, widthMm: 20, heightMm: 10 },
    { xMm: 0, yMm: 0, widthMm: 0, heightMm: 10 },
    { xMm: "0", yMm: 0, widthMm: 20, heightMm: 10 },
    { xMm: 0, yMm: 0, widthMm: 20 },
    null,
  ];
  for (const crop of refused) assert.throws(() => checkCrop(crop, letter), InvalidRequest, JSON.stringify(crop));
});

test("the carrier files' layouts on an upright 4 x 6 label at 203 dpi", () => {
  const canvas = { widthDots: 812, heightDots: 1218 };
  const whole = (size) => ({ x: 0, y: 0, width: size.widthMm, height: size.heightMm });
  const gif = mm(1200 / (203 / 25.4), 800 / (203 / 25.4));  // no resolution named: a pixel a dot
  const cases = [
    // what, the part of the page used, dots per picture pixel, turn, placed
    ["4 x 6 PDF", whole(FOUR_BY_SIX), undefined, 0, { x: 0, y: 0, widthDots: 812, heightDots: 1218 }],
    ["6 x 4 PDF", whole(mm(152.4, 101.6)), undefined, 90, { x: 0, y: 0, widthDots: 812, heightDots: 1218 }],
    ["the label on a Letter page", { x: 35.5, y: 23.5, width: 146, height: 99 }, undefined, 90,
      { x: 0, y: 10, widthDots: 812, heightDots: 1197 }],
    ["a sideways 1200 x 800 GIF", whole(gif), 1, 90, { x: 6, y: 9, widthDots: 800, heightDots: 1200 }],
    ["a 300-dpi PNG", whole(FOUR_BY_SIX), 203 / 300, 0, { x: 0, y: 0, widthDots: 812, heightDots: 1218 }],
  ];
  for (const [what, crop, pixelDots, turn, placed] of cases) {
    const layout = layoutPage({ crop, label: FOUR_BY_SIX, canvas, dotsPerMm: at203, fit: "contain",
      contentRotate: "auto", pixelDots });
    assert.deepEqual([layout.contentRotation, layout.placed], [turn, placed], what);
  }
});
