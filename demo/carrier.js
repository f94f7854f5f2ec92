// "Print a carrier label": a carrier's PDF or picture file, shown as the
// very label the printer gets (renderDocument's canvas, at the printer's
// dots), then printed page by page with its progress.

// "all", or page numbers and ranges such as "1, 3-4", within the document.
export function parsePages(text, pageCount) {
  const wanted = text.trim().toLowerCase();
  if (wanted === "" || wanted === "all") return undefined;
  const pages = [];
  for (const part of wanted.split(",")) {
    const range = /^\s*(\d+)\s*(?:-\s*(\d+))?\s*$/.exec(part);
    if (!range) throw new Error(`"${part.trim()}" is not a page number or a range such as 2-4`);
    const first = Number(range[1]);
    const last = Number(range[2] || range[1]);
    if (first < 1 || last < first || last > pageCount) {
      throw new Error(`pages ${part.trim()}: the file has ${pageCount} page${pageCount === 1 ? "" : "s"}`);
    }
    for (let n = first; n <= last; n++) pages.push(n);
  }
  return pages;
}

function describe(page, pageCount) {
  const { geometry, placement, warnings } = page;
  const { canvas, printable } = geometry;
  const turned = placement.contentRotation ? `, turned ${placement.contentRotation}° onto the label` : "";
  const scale = Math.abs(placement.scale - 1) < 0.005 ? "at its own size" : `at ${Math.round(placement.scale * 100)} %`;
  const { crop } = placement;
  return `Page ${page.page} of ${pageCount}: ${crop.widthMm} × ${crop.heightMm} mm of the page${turned}, ${scale}, ` +
    `on the ${geometry.label.widthMm} × ${geometry.label.heightMm} mm label (${canvas.widthDots} × ${canvas.heightDots} dots, ` +
    `${printable.widthDots} × ${printable.heightDots} printed; its ${geometry.leadingEdge} edge comes out first).` +
    warnings.map((w) => " " + w.message.replace(/^page \d+: /, "").replace(/^./, (c) => c.toUpperCase()) + ".").join("");
}

// Renders one page of `file` for `printer` and shows it; resolves to the
// document's number of pages.
export async function previewCarrierPage(client, printer, file, pageNumber, { canvas, caption }) {
  const { pages, pageCount } = await client.renderDocument(printer, file, { pages: [pageNumber] });
  const [page] = pages;
  canvas.width = page.canvas.width;
  canvas.height = page.canvas.height;
  canvas.getContext("2d").drawImage(page.canvas, 0, 0);
  caption.textContent = describe(page, pageCount);
  return pageCount;
}

// Prints the chosen pages, showing how many are done; resolves to the answer.
export async function printCarrierLabels(client, printer, file, pages, progress) {
  progress.hidden = false;
  progress.value = 0;
  const { pages: printed } = await client.printDocument(printer, file, {
    pages,
    onProgress: ({ done, total }) => {
      progress.max = total;
      progress.value = done;
    },
  });
  const warned = printed.filter((p) => p.warnings.length > 0).length;
  const count = `${printed.length} label${printed.length === 1 ? "" : "s"}`;
  return `Printed ${count} on ${printer.name}` + (warned ? ` (${warned} with warnings: see the console).` : ".");
}
