// What a carrier's file is, told from its bytes: it may come from an API
// with no name, or saved as "label.pdf" while holding a PNG. And the
// resolution a picture file says it was made for, which tells its size on
// paper.

const bytesOf = (text) => [...text].map((c) => c.charCodeAt(0));
const PDF_HEADER = bytesOf("%PDF-");
const SIGNATURES = [
  ["png", [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 0],
  ["gif", bytesOf("GIF87a"), 0],
  ["gif", bytesOf("GIF89a"), 0],
  ["jpeg", [0xff, 0xd8, 0xff], 0],
  ["bmp", bytesOf("BM"), 0],
  ["webp", bytesOf("WEBP"), 8],
];
// PDF readers accept bytes before the header (a mail gateway's or a
// server's prefix); so does this library, within the first kilobyte.
const PDF_HEADER_WITHIN = 1024;

function startsAt(bytes, signature, at) {
  if (bytes.length < at + signature.length) return false;
  return signature.every((b, i) => bytes[at + i] === b);
}

// "pdf", "png", "gif", "jpeg", "bmp", "webp", or null for anything else.
export function documentType(bytes) {
  const end = Math.min(bytes.length - PDF_HEADER.length, PDF_HEADER_WITHIN);
  for (let at = 0; at <= end; at++) if (startsAt(bytes, PDF_HEADER, at)) return "pdf";
  for (const [type, signature, at] of SIGNATURES) {
    if (type === "webp" && !startsAt(bytes, bytesOf("RIFF"), 0)) continue;
    if (startsAt(bytes, signature, at)) return type;
  }
  return null;
}

const u32be = (b, at) => ((b[at] << 24) >>> 0) + (b[at + 1] << 16) + (b[at + 2] << 8) + b[at + 3];
const u16be = (b, at) => (b[at] << 8) + b[at + 1];
const i32le = (b, at) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24);

const perMetre = (x, y) => ({ x: x * 0.0254, y: y * 0.0254 });

// PNG: the pHYs chunk in pixels per metre (unit 1), before the first IDAT.
function pngDensity(b) {
  for (let at = 8; at + 8 <= b.length;) {
    const length = u32be(b, at);
    const type = String.fromCharCode(b[at + 4], b[at + 5], b[at + 6], b[at + 7]);
    if (type === "IDAT" || type === "IEND") return null;
    if (type === "pHYs" && length === 9 && at + 17 <= b.length) {
      return b[at + 16] === 1 ? perMetre(u32be(b, at + 8), u32be(b, at + 12)) : null;
    }
    at += 12 + length;
  }
  return null;
}

// JPEG: the JFIF APP0 segment's density in dots per inch (unit 1) or per
// centimetre (unit 2); unit 0 is an aspect ratio only.
function jpegDensity(b) {
  if (!(b[2] === 0xff && b[3] === 0xe0 && startsAt(b, bytesOf("JFIF\0"), 6)) || b.length < 18) return null;
  const unit = b[13];
  const x = u16be(b, 14);
  const y = u16be(b, 16);
  if (unit === 1) return { x, y };
  if (unit === 2) return { x: x * 2.54, y: y * 2.54 };
  return null;
}

// BMP: the info header's pixels per metre.
function bmpDensity(b) {
  if (b.length < 46 || i32le(b, 14) < 40) return null;
  return perMetre(i32le(b, 38), i32le(b, 42));
}

const DENSITY = { png: pngDensity, jpeg: jpegDensity, bmp: bmpDensity };

// The dots per inch a picture file names, rounded to a tenth ({ x, y }),
// or null where it names none (GIF and WebP never do) or names nonsense.
export function pictureDpi(bytes, type) {
  const read = DENSITY[type];
  const density = read ? read(bytes) : null;
  if (!density) return null;
  const sensible = (dpi) => Number.isFinite(dpi) && dpi >= 10 && dpi <= 10000;
  if (!sensible(density.x) || !sensible(density.y)) return null;
  return { x: Math.round(density.x * 10) / 10, y: Math.round(density.y * 10) / 10 };
}
