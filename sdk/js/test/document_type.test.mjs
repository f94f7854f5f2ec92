import { test } from "node:test";
import assert from "node:assert/strict";
import { documentType, pictureDpi } from "../src/document_type.js";

const bytes = (...parts) => new Uint8Array(parts.flatMap((p) => (typeof p === "string" ? [...p].map((c) => c.charCodeAt(0)) : p)));
const u32 = (n) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const chunk = (type, data) => [...u32(data.length), ...bytes(type), ...data, 0, 0, 0, 0];
const IHDR = chunk("IHDR", [...u32(4), ...u32(6), 8, 0, 0, 0, 0]);
const pHYs = (x, y, unit) => chunk("pHYs", [...u32(x), ...u32(y), unit]);
const IDAT = chunk("IDAT", [1, 2, 3]);
const jfif = (unit, x, y) => bytes([0xff, 0xd8, 0xff, 0xe0, 0, 16], "JFIF\0", [1, 1, unit, x >> 8, x & 255, y >> 8, y & 255, 0, 0]);
const le32 = (n) => [n & 255, (n >>> 8) & 255, (n >>> 16) & 255, (n >>> 24) & 255];
const bmp = (ppm) => bytes("BM", Array(12).fill(0), le32(40), Array(20).fill(0), le32(ppm), le32(ppm), Array(8).fill(0));

test("a file's type comes from its content, whatever its name", () => {
  const cases = [
    [bytes("%PDF-1.7\n"), "pdf"],
    [bytes("\r\n\r\nHTTP junk before it\n%PDF-1.4\n"), "pdf"],  // bytes before the header, as readers accept
    [bytes(Array(1100).fill(32), "%PDF-1.4"), null],          // too far in: not taken for a PDF
    [bytes(PNG, IHDR), "png"],
    [bytes("GIF87a", [1, 0]), "gif"],
    [bytes("GIF89a", [1, 0]), "gif"],
    [bytes([0xff, 0xd8, 0xff, 0xdb]), "jpeg"],
    [bmp(0), "bmp"],
    [bytes("RIFF", [0, 0, 0, 0], "WEBPVP8 "), "webp"],
    [bytes("RIFF", [0, 0, 0, 0], "WAVEfmt "), null],
    [bytes("Not a label: a text file.\n"), null],
    [bytes("%PD"), null],
    [new Uint8Array(0), null],
  ];
  for (const [file, type] of cases) assert.equal(documentType(file), type, new TextDecoder().decode(file.slice(0, 30)));
});

test("a picture's resolution comes from the file, where it names one", () => {
  const cases = [
    ["PNG at 11811 pixels per metre", bytes(PNG, IHDR, pHYs(11811, 11811, 1), IDAT), "png", { x: 300, y: 300 }],
    ["PNG at 8000 per metre", bytes(PNG, IHDR, pHYs(8000, 8000, 1), IDAT), "png", { x: 203.2, y: 203.2 }],
    ["PNG whose pHYs is an aspect ratio only", bytes(PNG, IHDR, pHYs(1, 1, 0), IDAT), "png", null],
    ["PNG with pHYs after its image data", bytes(PNG, IHDR, IDAT, pHYs(11811, 11811, 1)), "png", null],
    ["PNG cut short", bytes(PNG, IHDR, [0, 0, 0, 9], "pHYs", [0, 0]), "png", null],
    ["JPEG in dots per inch", jfif(1, 203, 203), "jpeg", { x: 203, y: 203 }],
    ["JPEG in dots per centimetre", jfif(2, 118, 118), "jpeg", { x: 299.7, y: 299.7 }],
    ["JPEG with an aspect ratio only", jfif(0, 1, 1), "jpeg", null],
    ["BMP at 7874 per metre", bmp(7874), "bmp", { x: 200, y: 200 }],
    ["BMP naming none", bmp(0), "bmp", null],
    ["GIF names none", bytes("GIF89a", Array(20).fill(0)), "gif", null],
    ["nonsense: 1 pixel per metre", bytes(PNG, IHDR, pHYs(1, 1, 1), IDAT), "png", null],
  ];
  for (const [what, file, type, dpi] of cases) assert.deepEqual(pictureDpi(file, type), dpi, what);
});
