// The label the demo prints: drawn upright by the library at the chosen
// queue's dots (drawLabel), shown as it will print, with the strip the
// printer does not print shaded and the edge that comes out first marked.
import { drawLabel } from "../sdk/js/index.js";

// Text and a row of bars inside a frame, all within the printable area.
export function sampleLabel(text) {
  return (ctx, area) => {
    const { width, height } = area;
    const frame = Math.max(2, Math.round(Math.min(width, height) / 80));
    ctx.fillRect(0, 0, width, frame);
    ctx.fillRect(0, height - frame, width, frame);
    ctx.fillRect(0, 0, frame, height);
    ctx.fillRect(width - frame, 0, frame, height);
    const margin = frame * 4;
    ctx.font = `bold ${Math.round(Math.min(height / 6, width / 8))}px sans-serif`;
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

// A band along the edge that comes out of the printer first.
function markLeadingEdge(ctx, edge, width, height) {
  const band = Math.max(3, Math.round(Math.min(width, height) / 40));
  ctx.fillStyle = "rgba(37, 99, 235, 0.8)";
  if (edge === "top") ctx.fillRect(0, 0, width, band);
  if (edge === "bottom") ctx.fillRect(0, height - band, width, band);
  if (edge === "left") ctx.fillRect(0, 0, band, height);
  if (edge === "right") ctx.fillRect(width - band, 0, band, height);
}

// Shades what lies outside the printable part and marks the leading edge.
function drawOverlay(overlay, geometry) {
  const { widthDots, heightDots } = geometry.canvas;
  const { widthDots: pw, heightDots: ph } = geometry.printable;
  overlay.width = widthDots;
  overlay.height = heightDots;
  const ctx = overlay.getContext("2d");
  ctx.fillStyle = "rgba(220, 38, 38, 0.35)";
  ctx.fillRect(pw, 0, widthDots - pw, heightDots);
  ctx.fillRect(0, ph, pw, heightDots - ph);
  markLeadingEdge(ctx, geometry.leadingEdge, widthDots, heightDots);
}

function describe(geometry, size) {
  const { canvas, printable } = geometry;
  const at = `${size.widthMm} × ${size.heightMm} mm: ${canvas.widthDots} × ${canvas.heightDots} dots`;
  if (printable.widthDots === canvas.widthDots && printable.heightDots === canvas.heightDots) {
    return `${at}, all printed.`;
  }
  return `${at}; the printer prints ${printable.widthDots} × ${printable.heightDots} of them (the service sizes ` +
    `this queue's page at ${geometry.dotsPerMm} dots per mm and never longer than the label), so the shaded strip ` +
    "is not printed.";
}

// Draws the label into the preview canvas and shows its geometry.
export async function renderPreview({ canvas, overlay, caption, feed }, printer, size, draw) {
  const label = await drawLabel(printer.resolution, size, draw, { capabilities: printer.capabilities });
  canvas.width = label.canvas.width;
  canvas.height = label.canvas.height;
  canvas.getContext("2d").drawImage(label.canvas, 0, 0);
  drawOverlay(overlay, label.geometry);
  feed.textContent = `The label's ${label.geometry.leadingEdge} edge (marked blue) comes out of the ` +
    `printer first${label.geometry.rotation === 0 ? "" : `; it is turned ${label.geometry.rotation}° for the printer`}.`;
  caption.textContent = describe(label.geometry, size) +
    (label.inkOutside ? " The drawing reaches into the shaded strip." : "");
  return label;
}
