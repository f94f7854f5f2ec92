// A picture file brought to the printer's dots as a plane of lightness
// (0 black to 255 white, over white paper): cut, turned in quarter turns,
// and resampled by the share of each dot that each picture pixel covers.
// After the threshold every bar edge then lies on the dot edge nearest to
// it: a bar stays one bar, within a dot of its width, never blurred across
// its edges or doubled, whatever the scale.
import { lightnessOverWhite } from "./monochrome.js";

export function lightnessPlane(image) {
  const { width, height, data } = image;
  const plane = new Uint8ClampedArray(width * height);
  for (let p = 0; p < plane.length; p++) plane[p] = lightnessOverWhite(data, p * 4) / 1000;
  return { width, height, data: plane };
}

// The part of `plane` in the box of whole pixels { x, y, width, height }.
export function cropPlane(plane, box) {
  if (box.x === 0 && box.y === 0 && box.width === plane.width && box.height === plane.height) return plane;
  const data = new Uint8ClampedArray(box.width * box.height);
  for (let y = 0; y < box.height; y++) {
    const from = (box.y + y) * plane.width + box.x;
    data.set(plane.data.subarray(from, from + box.width), y * box.width);
  }
  return { width: box.width, height: box.height, data };
}

// `plane` turned `degrees` clockwise.
export function turnPlane(plane, degrees) {
  if (degrees === 0) return plane;
  const { width, height, data } = plane;
  const quarter = degrees === 90 || degrees === 270;
  const out = { width: quarter ? height : width, height: quarter ? width : height };
  const turned = new Uint8ClampedArray(data.length);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let to;
      if (degrees === 90) to = x * out.width + (height - 1 - y);
      else if (degrees === 180) to = (height - 1 - y) * width + (width - 1 - x);
      else to = (width - 1 - x) * out.width + y;
      turned[to] = data[y * width + x];
    }
  }
  return { ...out, data: turned };
}

// For each of `target` cells along a line of `source` pixels: the first
// pixel it covers and the share of the cell each covered pixel takes.
function coverage(source, target) {
  const step = source / target;
  const cells = [];
  for (let i = 0; i < target; i++) {
    const start = i * step;
    const end = start + step;
    const first = Math.floor(start);
    const last = Math.min(source - 1, Math.ceil(end) - 1);
    const shares = new Float32Array(last - first + 1);
    for (let p = first; p <= last; p++) shares[p - first] = (Math.min(end, p + 1) - Math.max(start, p)) / step;
    cells.push({ first, shares });
  }
  return cells;
}

// `plane` resampled to `width` x `height` by area, along rows then columns.
export function resamplePlane(plane, width, height) {
  if (width === plane.width && height === plane.height) return plane;
  const across = coverage(plane.width, width);
  const down = coverage(plane.height, height);
  const rows = new Float32Array(width * plane.height);
  for (let y = 0; y < plane.height; y++) {
    const line = y * plane.width;
    for (let x = 0; x < width; x++) {
      const { first, shares } = across[x];
      let sum = 0;
      for (let k = 0; k < shares.length; k++) sum += shares[k] * plane.data[line + first + k];
      rows[y * width + x] = sum;
    }
  }
  const data = new Uint8ClampedArray(width * height);
  for (let y = 0; y < height; y++) {
    const { first, shares } = down[y];
    for (let x = 0; x < width; x++) {
      let sum = 0;
      for (let k = 0; k < shares.length; k++) sum += shares[k] * rows[(first + k) * width + x];
      data[y * width + x] = sum;
    }
  }
  return { width, height, data };
}

// Writes `plane` as grey into `image` (RGBA) with its top-left corner at
// (x, y); what falls outside the image is left out.
export function paintPlane(image, plane, x, y) {
  const left = Math.max(0, x);
  const right = Math.min(image.width, x + plane.width);
  for (let row = Math.max(0, y); row < Math.min(image.height, y + plane.height); row++) {
    for (let col = left; col < right; col++) {
      const value = plane.data[(row - y) * plane.width + (col - x)];
      const i = (row * image.width + col) * 4;
      image.data[i] = image.data[i + 1] = image.data[i + 2] = value;
      image.data[i + 3] = 255;
    }
  }
  return image;
}
