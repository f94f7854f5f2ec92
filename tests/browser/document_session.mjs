// The pages the carrier-label checks drive: document_page.html (PDF.js by
// its import map), the client library, PDF.js and the fixtures, served from
// an origin of this machine; `pages` adds more, by path. `served` lists
// every path asked for, so a check can tell whether PDF.js was loaded.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, ROOT, serveFiles, under } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));

export async function startDocumentSession(work, fixturesDir, pages = {}) {
  const served = [];
  const server = await serveFiles((path) => {
    served.push(path);
    if (path === "/") return join(here, "document_page.html");
    for (const [prefix, target] of Object.entries(pages)) {
      if (path === prefix) return target.endsWith(".html") ? target : join(target, "index.html");
      if (prefix.endsWith("/") && under(prefix, target, path)) return under(prefix, target, path);
    }
    return under("/sdk/", join(ROOT, "sdk/js"), path) || under("/pdfjs/", join(here, "node_modules/pdfjs-dist"), path) ||
      under("/fixtures/", fixturesDir, path);
  });
  const origin = `http://localhost:${server.address().port}`;
  const context = await launchBrowser(join(work, "profile"), 1);

  async function openPage(path, onError, ready = true) {
    const page = await context.newPage();
    page.on("pageerror", (e) => onError(`${path}: ${e.message}`));
    await page.goto(origin + path);
    if (ready) await page.waitForFunction(() => document.title === "ready");
    return page;
  }

  return {
    openPage,
    pdfjsLoaded: () => served.some((path) => path.startsWith("/pdfjs/")),
    async close() {
      await context.close();
      server.close();
    },
  };
}
