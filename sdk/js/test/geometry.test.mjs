import { test } from "node:test";
import assert from "node:assert/strict";
import { InvalidRequest, labelGeometry, mmToDots } from "../index.js";
import { pageTenths, printableDots } from "../src/geometry.js";

const queue = (dpi, printQuality = dpi) => ({ xDpi: dpi, yDpi: dpi, printQuality });

test("the page is sized as the service sizes it", () => {
  const cases = [
    // print quality, picture width x height, paper length x width in tenths of a mm
    [306, 600, 300, 500, 250],
    [300, 457, 229, 380, 190],
    [203, 800, 400, 1005, 500],
    [203, 398, 240, 499, 300],  // 398 x 10.05 / 8 is 499.99...: truncated
    [600, 400, 240, 502, 300],
    [-3, 400, 240, 502, 300],
  ];
  for (const [quality, w, h, length, width] of cases) {
    assert.deepEqual(pageTenths(quality, w, h), { length, width }, `${quality}: ${w} x ${h}`);
  }
});

test("a picture drawn at 300 dpi loses the columns and rows its page does not reach", () => {
  // 50 x 30 mm at 300 dpi is 591 x 354 dots; the page made for it is 49.2 x 29.5 mm.
  assert.deepEqual(printableDots(queue(300), 591, 354), { widthDots: 581, heightDots: 348 });
  assert.deepEqual(printableDots(queue(306), 602, 361), { widthDots: 602, heightDots: 361 });
});

test("a 50 x 30 mm label on each kind of queue", () => {
  const cases = [
    [queue(306), 12, [602, 361], [50.1, 30], [602, 361]],
    // Grown to 12 dots per mm so that the page is the whole label; the page
    // holds the label's 591 x 354 dots at 300 dpi.
    [queue(300), 12, [600, 360], [50, 30], [591, 354]],
    [queue(203), 8, [400, 240], [50.2, 30], [400, 240]],
    // A printer of another resolution prints the picture at its own size.
    [queue(600), 8, [1181, 709], [148.3, 88.6], [1181, 709]],
    // A quality code (-4 to -1) with the device's resolution.
    [queue(600, -4), 8, [1181, 709], [148.3, 88.6], [1181, 709]],
    // No resolution reported: the page's own rule.
    [queue(0, 0), 8, [400, 240], [50.2, 30], [400, 240]],
  ];
  for (const [resolution, dotsPerMm, picture, page, printable] of cases) {
    const g = labelGeometry(resolution, { widthMm: 50, heightMm: 30 });
    assert.deepEqual(g, {
      dotsPerMm,
      picture: { widthDots: picture[0], heightDots: picture[1] },
      page: { widthMm: page[0], heightMm: page[1] },
      printable: { widthDots: printable[0], heightDots: printable[1] },
    }, JSON.stringify(resolution));
  }
});

test("on label printers the printable part covers the whole label, at every size", () => {
  for (const dpi of [203, 300, 306]) {
    for (let mm = 5; mm <= 200; mm += 0.25) {
      const g = labelGeometry(queue(dpi), { widthMm: mm, heightMm: mm });
      const label = mmToDots(mm, dpi);
      const where = `${dpi} dpi, ${mm} mm`;
      assert.ok(g.printable.widthDots >= label - 1, `${where}: width ${g.printable.widthDots} < ${label}`);
      assert.ok(g.printable.heightDots >= label - 1, `${where}: height ${g.printable.heightDots} < ${label}`);
      assert.ok(g.page.widthMm >= mm - 0.05 && g.page.heightMm >= mm - 0.05, `${where}: page ${JSON.stringify(g.page)}`);
      // No wider than needed: one pixel less would give a shorter page or a smaller label.
      const narrower = pageTenths(dpi, g.picture.widthDots - 1, 1).length;
      assert.ok(narrower < Math.round(mm * 10) || g.picture.widthDots - 1 < label, `${where}: picture larger than needed`);
    }
  }
});

test("mmToDots rounds to the nearest dot", () => {
  const cases = [[50, 203, 400], [30, 203, 240], [50, 306, 602], [30, 300, 354], [0.1, 203, 1], [0, 300, 0]];
  for (const [mm, dpi, dots] of cases) assert.equal(mmToDots(mm, dpi), dots, `${mm} mm at ${dpi}`);
});

test("a label size must be positive millimetres", () => {
  const sizes = [undefined, {}, { widthMm: 0, heightMm: 30 }, { widthMm: 50, heightMm: -1 },
    { widthMm: NaN, heightMm: 30 }, { widthMm: "50", heightMm: 30 }, { widthMm: Infinity, heightMm: 30 }];
  for (const size of sizes) {
    assert.throws(() => labelGeometry(queue(203), size), InvalidRequest, JSON.stringify(size));
  }
});
