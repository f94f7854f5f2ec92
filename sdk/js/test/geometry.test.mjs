import { test } from "node:test";
import assert from "node:assert/strict";
import { InvalidRequest, labelGeometry, mmToDots } from "../index.js";
import { leadingEdge, pageTenths, printableDots } from "../src/geometry.js";

const queue = (dpi, printQuality = dpi) => ({ xDpi: dpi, yDpi: dpi, printQuality });
// A queue as getResolution answers it, with the driver's default page.
const withPage = (dpi, widthDots, heightDots) => ({ ...queue(dpi), page: { widthDots, heightDots } });
// What getCapabilities tells of a label printer: its head, the stock loaded.
const printer = (headMm, stock, landscapeRotation = 90) => ({
  paper: { name: "", widthMm: stock[0], lengthMm: stock[1] },
  maxPaper: { widthMm: headMm, lengthMm: 1000 },
  landscapeRotation,
});
const fourInch = printer(104, [101.6, 152.4]);
const twoInch = printer(56, [50.8, 25.4]);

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

test("labels as people hold them, turned the way each printer feeds", () => {
  const cases = [
    // what, resolution, label, options, rotation, canvas, picture (width along the feed), page, printed part
    ["upright 4 x 6 in at 203 dpi", withPage(203, 812, 1218), [101.6, 152.4], {},
      270, [812, 1218], [1213, 813], [101.6, 152.3], [812, 1213]],
    ["upright 4 x 6 in at 300 dpi: the whole label prints", withPage(300, 1200, 1800), [101.6, 152.4], {},
      270, [1200, 1800], [1829, 1220], [101.6, 152.4], [1200, 1800]],
    ["upright 4 x 6 in at 306 dpi", withPage(306, 1224, 1836), [101.6, 152.4], {},
      270, [1224, 1836], [1829, 1220], [101.6, 152.4], [1220, 1829]],
    ["6 x 4 in held sideways prints as drawn", withPage(203, 812, 1218), [152.4, 101.6], {},
      0, [1218, 812], [1213, 813], [152.3, 101.6], [1213, 812]],
    ["upright 2 x 1 in on a 2-inch 300-dpi printer", queue(300), [50.8, 25.4], { capabilities: twoInch },
      270, [600, 300], [305, 610], [50.8, 25.4], [600, 300]],
    ["a driver that turns landscape the other way still feeds the top first", queue(203), [101.6, 152.4],
      { capabilities: printer(104, [101.6, 152.4], 270) }, 90, [812, 1218], [1213, 813], [101.6, 152.3], [812, 1213]],
    ["the side that matches the stock loaded goes across", queue(203), [50, 100],
      { capabilities: printer(104, [100, 50]) }, 0, [400, 799], [398, 800], [49.9, 100], [398, 799]],
    ["asked to print it sideways", withPage(203, 812, 1218), [50, 30], { rotate: 180 },
      180, [400, 240], [398, 240], [49.9, 30], [398, 240]],
    ["nothing known of the printer: upright", queue(203), [50, 30], {},
      270, [400, 240], [239, 400], [50, 30], [400, 239]],
  ];
  for (const [what, resolution, [widthMm, heightMm], options, rotation, canvas, picture, page, printable] of cases) {
    const g = labelGeometry(resolution, { widthMm, heightMm }, options);
    assert.deepEqual(g, {
      label: { widthMm, heightMm },
      rotation,
      leadingEdge: leadingEdge(rotation, options.capabilities ? options.capabilities.landscapeRotation : null),
      dotsPerMm: resolution.printQuality === 203 ? 8 : 12,
      canvas: { widthDots: canvas[0], heightDots: canvas[1] },
      picture: { widthDots: picture[0], heightDots: picture[1] },
      page: { widthMm: page[0], heightMm: page[1] },
      printable: { widthDots: printable[0], heightDots: printable[1] },
    }, what);
  }
});

test("the edge that leads out of the printer", () => {
  const cases = [[270, 90, "top"], [90, 270, "top"], [0, 90, "left"], [0, 270, "right"], [180, 90, "right"],
    [90, 90, "bottom"], [270, null, "top"]];
  for (const [rotation, landscape, edge] of cases) assert.equal(leadingEdge(rotation, landscape), edge);
});

test("what does not fit is refused before anything is drawn, naming the printer's width", () => {
  const cases = [
    [queue(300), [101.6, 152.4], { capabilities: twoInch }, /fits neither way.*56 mm across/],
    [withPage(203, 812, 1218), [152.4, 152.4], {}, /fits neither way.*101\.6 mm across/],
    [queue(203), [101.6, 152.4], { rotate: 0, capabilities: fourInch }, /turned 0 degrees does not fit.*104 mm/],
    [queue(203), [50, 1200], { capabilities: fourInch }, /1000 mm along the feed/],
    [queue(203), [0.05, 30], {}, /smaller than one dot/],
    [queue(203), [50, 30], { rotate: 45 }, /rotate must be/],
  ];
  for (const [resolution, [widthMm, heightMm], options, message] of cases) {
    assert.throws(() => labelGeometry(resolution, { widthMm, heightMm }, options),
      (err) => err instanceof InvalidRequest && message.test(err.message), `${widthMm} x ${heightMm}`);
  }
});

// Die-cut stock: a page longer than the label would feed into the next one.
test("on label printers the page never exceeds the label and is the largest that does not", () => {
  for (const dpi of [203, 300, 306]) {
    for (let mm = 5; mm <= 200; mm += 0.3) {
      const size = { widthMm: Math.round(mm * 10) / 10, heightMm: Math.round((mm * 0.7 + 3) * 10) / 10 };
      const where = `${dpi} dpi, ${size.widthMm} x ${size.heightMm} mm`;
      for (const rotate of [0, 270]) {
        const g = labelGeometry(queue(dpi), size, { rotate });
        assert.ok(g.page.widthMm <= size.widthMm && g.page.heightMm <= size.heightMm, `${where}: page ${JSON.stringify(g.page)}`);
        const alongMm = rotate === 0 ? size.widthMm : size.heightMm;
        const acrossMm = rotate === 0 ? size.heightMm : size.widthMm;
        const longer = pageTenths(dpi, g.picture.widthDots + 1, g.picture.heightDots + 1);
        assert.ok(longer.length > Math.round(alongMm * 10), `${where}: one more column would still fit`);
        assert.ok(longer.width > Math.round(acrossMm * 10), `${where}: one more row would still fit`);
        // What prints is the label but for the page's rounding (a dot or
        // two), and, where the page's dots per mm fall short of the
        // printer's, their difference: 10.05 / 8 along the feed at 203 dpi,
        // 12 against 12.05 both ways at 306.
        const slack = (dots, short) => (short ? Math.ceil(dots * 0.005) + 2 : 2);
        const [across, along] = rotate === 270
          ? [[g.printable.widthDots, g.canvas.widthDots], [g.printable.heightDots, g.canvas.heightDots]]
          : [[g.printable.heightDots, g.canvas.heightDots], [g.printable.widthDots, g.canvas.widthDots]];
        for (const [[printed, canvas], short] of [[across, dpi === 306], [along, dpi !== 300]]) {
          assert.ok(printed <= canvas && printed >= canvas - slack(canvas, short), `${where}: ${printed} of ${canvas} dots print`);
        }
      }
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
