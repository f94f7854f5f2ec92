// A label prints as drawn when it reaches the printer as black and white
// dots: grey or anti-aliased edges are otherwise left to the driver, which
// dithers or drops them. Lightness is taken over a white background, since
// a transparent pixel prints as paper.

// Lightness of pixel i over white, in thousandths of a step (0 to 255000);
// integer weights keep pure white exactly white.
export function lightnessOverWhite(data, i) {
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

// Error diffusion (Floyd and Steinberg): greys become black and white dots
// whose density follows the grey, for photographs and grey logos, in place.
// Not for barcodes: it scatters dots along every edge that is not exactly
// black on white.
export function ditherToMonochrome(imageData) {
  const { width, height, data } = imageData;
  let errors = new Float32Array(width + 2);  // this row's, offset by one
  let below = new Float32Array(width + 2);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const value = lightnessOverWhite(data, i) / 1000 + errors[x + 1];
      const dot = value < 128 ? 0 : 255;
      const error = value - dot;
      errors[x + 2] += (error * 7) / 16;
      below[x] += (error * 3) / 16;
      below[x + 1] += (error * 5) / 16;
      below[x + 2] += error / 16;
      data[i] = data[i + 1] = data[i + 2] = dot;
      data[i + 3] = 255;
    }
    [errors, below] = [below, errors.fill(0)];
  }
  return imageData;
}
