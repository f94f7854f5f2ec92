// A picture file (PNG, GIF, JPEG, BMP, WebP) as a document of one page.
// Its size on paper comes from the resolution the file names; a file that
// names none counts one pixel per printer dot.
import { InvalidRequest } from "./errors.js";
import { pictureDpi } from "./document_type.js";
import { inkGrid } from "./label_finder.js";
import { cropPlane, lightnessPlane, paintPlane, resamplePlane, turnPlane } from "./resample.js";
import { makeCanvas } from "./source.js";

// crop: "auto" looks for the label on cells of about this size.
const PROBE_CELL_MM = 0.5;

async function decode(bytes, type) {
  try {
    // Greys as the file holds them: no colour management moves a bar's edge.
    return await createImageBitmap(new Blob([bytes], { type: "image/" + type }), { colorSpaceConversion: "none" });
  } catch (err) {
    throw new InvalidRequest(`the ${type.toUpperCase()} file cannot be decoded: ${err.message}`, { cause: err });
  }
}

function readPixels(bitmap) {
  const canvas = makeCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return context.getImageData(0, 0, canvas.width, canvas.height);
}

// The whole pixels a box in millimetres covers.
function pixelBox(box, perMm, plane) {
  const x = Math.max(0, Math.floor(box.x * perMm.x + 1e-6));
  const y = Math.max(0, Math.floor(box.y * perMm.y + 1e-6));
  const right = Math.min(plane.width, Math.ceil((box.x + box.width) * perMm.x - 1e-6));
  const bottom = Math.min(plane.height, Math.ceil((box.y + box.height) * perMm.y - 1e-6));
  return { x, y, width: Math.max(1, right - x), height: Math.max(1, bottom - y) };
}

export async function openPicture(bytes, type) {
  const pixels = readPixels(await decode(bytes, type));
  const plane = lightnessPlane(pixels);
  const ownDpi = pictureDpi(bytes, type);
  return {
    kind: type.toUpperCase(),
    pageCount: 1,
    ownDpi,
    // `printerDpi`: the canvas's { horizontal, vertical } dots per inch.
    async page(_number, printerDpi) {
      const dpi = ownDpi || { x: printerDpi.horizontal, y: printerDpi.vertical };
      const perMm = { x: dpi.x / 25.4, y: dpi.y / 25.4 };
      const sizeMm = { widthMm: plane.width / perMm.x, heightMm: plane.height / perMm.y };

      // Paints the layout's crop, turned and resampled to its place; says
      // whether the picture had to be scaled.
      function draw(context, layout, origin) {
        const { contentRotation, cropBox, placed } = layout;
        const turned = turnPlane(cropPlane(plane, pixelBox(cropBox, perMm, plane)), contentRotation);
        const image = context.createImageData(context.canvas.width, context.canvas.height);
        image.data.fill(255);
        paintPlane(image, resamplePlane(turned, placed.widthDots, placed.heightDots), placed.x - origin.x, placed.y - origin.y);
        context.putImageData(image, 0, 0);
        return { scaled: turned.width !== placed.widthDots || turned.height !== placed.heightDots };
      }

      function findInk() {
        const cellPx = Math.max(1, Math.round(PROBE_CELL_MM * perMm.x));
        return { grid: inkGrid(pixels, cellPx), cellMm: cellPx / perMm.x };
      }

      return { sizeMm, pixelDots: printerDpi.horizontal / dpi.x, draw, findInk, release() {} };
    },
    close() {},
  };
}
