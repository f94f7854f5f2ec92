// The PDFs cups-pdf writes for the Wine checks: one made after a moment,
// once it has stopped growing, its page count, and a page rasterised at a
// resolution (Wine's PostScript driver puts every job on an A4 page, the
// picture at its top-left corner, so the dots at the corner tell).
import { execFileSync } from "node:child_process";
import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";

export function cupsPdfs(dir) {
  const pdfs = () => new Set(readdirSync(dir).filter((f) => f.endsWith(".pdf")));

  // The PDF cups-pdf writes after `before` (from pdfs()), once finished.
  async function newPdf(before, limitMs = 60000) {
    for (let t = 0; t < limitMs; t += 500) {
      const fresh = [...pdfs()].filter((f) => !before.has(f));
      if (fresh.length > 0) {
        const file = join(dir, fresh[0]);
        let size = -1;
        while (statSync(file).size !== size || size === 0) {
          size = statSync(file).size;
          await new Promise((r) => setTimeout(r, 700));
        }
        return { file, count: fresh.length };
      }
      await new Promise((r) => setTimeout(r, 500));
    }
    return null;
  }
  return { pdfs, newPdf };
}

export function pageCount(pdf) {
  return Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [pdf], { encoding: "utf8" }))?.[1]);
}

export function rasterise(pdf, page, prefix, dpi = 300) {
  execFileSync("pdftoppm", ["-r", String(dpi), "-gray", "-png", "-f", String(page), "-l", String(page), "-singlefile", pdf, prefix]);
  return prefix + ".png";
}
