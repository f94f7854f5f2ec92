// The label the demo prints: drawn by the library at the chosen queue's
// dots (drawLabel), shown as it will print, with the part the page does
// not print shaded.
import { drawLabel } from "../sdk/js/index.js";

// Text and a row of bars inside a frame, all within the printable area.
export function sampleLabel(text) {
  return (ctx, area) => {
    const { width, height } = area;
    const frame = Math.max(2, Math.round(width / 120));
    ctx.fillRect(0, 0, width, frame);
    ctx.fillRect(0, height - frame, width, frame);
    ctx.fillRect(0, 0, frame, height);
    ctx.fillRect(width - frame, 0, frame, height);
    const margin = frame * 4;
    ctx.font = `bold ${Math.round(height / 6)}px sans-serif`;
    ctx.textBaseline = "middle";
    ctx.fillText(text, margin, Math.round(height * 0.25), width - 2 * margin);
    // Bars one to three modules wide, from the text's character codes.
    const module = Math.max(2, Math.round(width / 200));
    const top = Math.round(height * 0.45);
    let x = margin;
    for (const ch of text) {
      const code = ch.codePointAt(0);
      for (let bit = 0; bit < 4 && x < width - margin; bit++) {
        const bar = module * (1 + ((code >> bit) & 1) * 2);
        ctx.fillRect(x, top, Math.min(bar, width - margin - x), height - margin - top);
        x += bar + module * (1 + ((code >> (bit + 4)) & 1));
      }
    }
  };
}

// A picture fitted into the printable area, its proportions kept.
export function imageLabel(bitmap) {
  return (ctx, area) => {
    const scale = Math.min(area.width / bitmap.width, area.height / bitmap.height);
    const w = Math.round(bitmap.width * scale);
    const h = Math.round(bitmap.height * scale);
    ctx.drawImage(bitmap, Math.floor((area.width - w) / 2), Math.floor((area.height - h) / 2), w, h);
  };
}

// Shades what lies outside the printable part and outlines the part.
function drawPrintable(overlay, geometry) {
  const { widthDots, heightDots } = geometry.picture;
  const { widthDots: pw, heightDots: ph } = geometry.printable;
  overlay.width = widthDots;
  overlay.height = heightDots;
  const ctx = overlay.getContext("2d");
  ctx.fillStyle = "rgba(220, 38, 38, 0.35)";
  ctx.fillRect(pw, 0, widthDots - pw, heightDots);
  ctx.fillRect(0, ph, pw, heightDots - ph);
  ctx.strokeStyle = "rgba(37, 99, 235, 0.9)";
  ctx.lineWidth = Math.max(1, Math.round(widthDots / 300));
  ctx.setLineDash([ctx.lineWidth * 4, ctx.lineWidth * 3]);
  ctx.strokeRect(ctx.lineWidth / 2, ctx.lineWidth / 2, pw - ctx.lineWidth, ph - ctx.lineWidth);
}

function describe(geometry, resolution, size) {
  const { picture, printable } = geometry;
  const at = `${size.widthMm} × ${size.heightMm} mm at ${resolution.xDpi} dpi: ${picture.widthDots} × ${picture.heightDots} dots`;
  if (printable.widthDots === picture.widthDots && printable.heightDots === picture.heightDots) {
    return `${at}, all printed.`;
  }
  return `${at}; the page prints the top-left ${printable.widthDots} × ${printable.heightDots} ` +
    `(the service sizes this queue's page at ${geometry.dotsPerMm} dots per mm), so the shaded part is not printed.`;
}

// Draws the label into the preview canvas and shows its geometry.
export async function renderPreview({ canvas, overlay, caption }, resolution, size, draw) {
  const label = await drawLabel(resolution, size, draw);
  canvas.width = label.canvas.width;
  canvas.height = label.canvas.height;
  canvas.getContext("2d").drawImage(label.canvas, 0, 0);
  drawPrintable(overlay, label.geometry);
  caption.textContent = describe(label.geometry, resolution, size) +
    (label.inkOutside ? " The drawing reaches into the shaded part." : "");
  return label;
}
