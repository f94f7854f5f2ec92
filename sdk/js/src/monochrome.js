// A label prints as drawn when it reaches the printer as black and white
// dots: grey or anti-aliased edges are otherwise left to the driver, which
// dithers or drops them. Lightness is taken over a white background, since
// a transparent pixel prints as paper.

// Lightness of pixel i over white, in thousandths of a step (0 to 255000);
// integer weights keep pure white exactly white.
function lightnessOverWhite(data, i) {
  const luma = 299 * data[i] + 587 * data[i + 1] + 114 * data[i + 2];
  const alpha = data[i + 3];
  return (luma * alpha + 255000 * (255 - alpha)) / 255;
}

// Turns every pixel black or white by a threshold (0 to 256) on its
// lightness, in place.
export function toMonochrome(imageData, threshold = 128) {
  const { data } = imageData;
  const limit = threshold * 1000;
  for (let i = 0; i < data.length; i += 4) {
    const value = lightnessOverWhite(data, i) < limit ? 0 : 255;
    data[i] = data[i + 1] = data[i + 2] = value;
    data[i + 3] = 255;
  }
  return imageData;
}

// Whether anything but white lies outside the top-left `area` of the
// picture (the part the page prints).
export function inkOutside(imageData, area) {
  const { width, height, data } = imageData;
  for (let y = 0; y < height; y++) {
    for (let x = y < area.heightDots ? area.widthDots : 0; x < width; x++) {
      if (lightnessOverWhite(data, (y * width + x) * 4) < 255000) return true;
    }
  }
  return false;
}
