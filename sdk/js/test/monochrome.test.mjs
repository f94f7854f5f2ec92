import { test } from "node:test";
import assert from "node:assert/strict";
import { toMonochrome } from "../index.js";
import { ditherToMonochrome, inkOutside } from "../src/monochrome.js";

const image = (width, height, pixels) => ({ width, height, data: new Uint8ClampedArray(pixels.flat()) });

test("pixels become black or white by their lightness over white paper", () => {
  const cases = [
    // RGBA in, threshold, black?
    [[255, 255, 255, 255], 128, false],
    [[0, 0, 0, 255], 128, true],
    [[127, 127, 127, 255], 128, true],
    [[128, 128, 128, 255], 128, false],
    [[0, 0, 0, 0], 128, false],          // transparent: paper
    [[0, 0, 0, 128], 128, true],         // half-covered black: 127 over white
    [[0, 0, 0, 127], 128, false],
    [[255, 0, 0, 255], 128, true],       // red is dark (76)
    [[255, 255, 0, 255], 128, false],    // yellow is light (226)
    [[200, 200, 200, 255], 201, true],
    [[200, 200, 200, 255], 200, false],
    [[254, 254, 254, 255], 256, true],
  ];
  for (const [rgba, threshold, black] of cases) {
    const out = toMonochrome(image(1, 1, [rgba]), threshold).data;
    const v = black ? 0 : 255;
    assert.deepEqual([...out], [v, v, v, 255], `${rgba} at ${threshold}`);
  }
});

test("the threshold defaults to the middle", () => {
  assert.deepEqual([...toMonochrome(image(2, 1, [[127, 127, 127, 255], [128, 128, 128, 255]])).data],
    [0, 0, 0, 255, 255, 255, 255, 255]);
});

test("ink outside the printable part is found, and only there", () => {
  const W = [255, 255, 255, 255];
  const K = [0, 0, 0, 255];
  const area = { widthDots: 3, heightDots: 2 };  // of a 4 x 3 picture
  const at = (x, y, pixel) => {
    const pixels = Array.from({ length: 12 }, () => W);
    pixels[y * 4 + x] = pixel;
    return image(4, 3, pixels);
  };
  const cases = [
    [at(2, 1, K), false],                 // the last printable dot
    [at(3, 0, K), true],                  // right of the area
    [at(0, 2, K), true],                  // below it
    [at(3, 2, K), true],
    [at(3, 0, [254, 254, 254, 255]), true],
    [at(3, 0, [0, 0, 0, 0]), false],      // transparent is paper
  ];
  for (const [picture, expected] of cases) assert.equal(inkOutside(picture, area), expected);
});

test("error diffusion keeps black and white as they are and turns a grey into its share of black dots", () => {
  const flat = (grey, alpha = 255) => image(64, 64, Array.from({ length: 64 * 64 }, () => [grey, grey, grey, alpha]));
  const blackShare = (img) => img.data.filter((v, i) => i % 4 === 0 && v === 0).length / (img.width * img.height);
  const cases = [
    // grey, alpha, share of black dots expected, within
    [255, 255, 0, 0],
    [0, 255, 1, 0],
    [0, 0, 0, 0],            // transparent is paper
    [128, 255, 0.5, 0.02],
    [192, 255, 0.25, 0.02],
    [64, 255, 0.75, 0.02],
  ];
  for (const [grey, alpha, share, within] of cases) {
    const out = ditherToMonochrome(flat(grey, alpha));
    assert.ok(out.data.every((v, i) => (i % 4 === 3 ? v === 255 : v === 0 || v === 255)), `${grey}: black and white`);
    assert.ok(Math.abs(blackShare(out) - share) <= within, `${grey}/${alpha}: ${blackShare(out)} black`);
  }
});
