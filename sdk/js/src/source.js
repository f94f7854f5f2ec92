// A print body is a data URL: the service reads everything after the first
// comma as base64. Sources are copied when print() is called, so a page may
// draw its next label on the same canvas straight away while earlier prints
// still wait their turn.
import { InvalidRequest } from "./errors.js";
import { bytesToByteString } from "./names.js";

export function makeCanvas(width, height) {
  if (typeof document !== "undefined") {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }
  return new OffscreenCanvas(width, height);
}

// A MIME type with a comma in it would move the point where the service
// starts reading base64.
function mimeType(type) {
  return /^[\w.+-]+\/[\w.+-]+$/.test(type) ? type : "application/octet-stream";
}

async function blobToDataUrl(blob) {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  return "data:" + mimeType(blob.type) + ";base64," + btoa(bytesToByteString(bytes));
}

export async function canvasToDataUrl(canvas) {
  if (typeof canvas.toDataURL === "function") return canvas.toDataURL("image/png");
  return blobToDataUrl(await canvas.convertToBlob({ type: "image/png" }));
}

function copyPicture(picture) {
  const copy = makeCanvas(picture.width, picture.height);
  copy.getContext("2d").drawImage(picture, 0, 0);
  return copy;
}

function takeSnapshot(source) {
  // A label from drawLabel prints as its picture, turned the way the
  // printer feeds; its canvas is the upright preview.
  if (source && source.picture && source.geometry) return takeSnapshot(source.picture);
  if (typeof source === "string") {
    if (!/^data:[^,]*;base64,/i.test(source)) {
      throw new InvalidRequest("a text source must be a base64 data URL (data:image/png;base64,...)");
    }
    return async () => source;
  }
  if (typeof Blob !== "undefined" && source instanceof Blob) return () => blobToDataUrl(source);
  if (source && typeof source.toDataURL === "function") {
    const url = source.toDataURL("image/png");
    return async () => url;
  }
  const isBitmap = typeof ImageBitmap !== "undefined" && source instanceof ImageBitmap;
  const isOffscreen = typeof OffscreenCanvas !== "undefined" && source instanceof OffscreenCanvas;
  if (isBitmap || isOffscreen) {
    const copy = copyPicture(source);
    return () => canvasToDataUrl(copy);
  }
  throw new InvalidRequest("print takes a canvas, an ImageBitmap, a Blob, a data URL or a label from drawLabel");
}

// Returns a function that gives the body later; the picture is copied now.
export function snapshotSource(source) {
  try {
    return takeSnapshot(source);
  } catch (err) {
    if (err instanceof InvalidRequest) throw err;
    // A canvas holding a cross-origin picture, or a closed ImageBitmap.
    throw new InvalidRequest("the picture cannot be read: " + err.message, { cause: err });
  }
}
