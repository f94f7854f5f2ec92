// The API guide's fetch example (no library) as written, in headless
// chromium from another origin, against the native service whose first
// label printer is a 4-inch 203-dpi one: it must print one upright 4 x 6
// inch label, on a page no longer or wider than the label, its top first
// (the top band on the left of the page the driver turns to landscape).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createReport, launchBrowser, ROOT, serveFiles, show } from "./harness.mjs";
import { startNativeService } from "./native_service.mjs";

const serviceExe = process.env.ORVI_PRINT_SERVICE || join(ROOT, "build/native/print_service/ORVIPrintService");
const work = mkdtempSync(join(tmpdir(), "orvi-guide-fetch-"));
const report = createReport();
const { check } = report;

// The ```js block after "fetch, without the library" in the Examples.
const guide = readFileSync(join(ROOT, "docs", "API.md"), "utf8");
const example = /fetch, without the library[\s\S]*?```js\n([\s\S]*?)```/.exec(guide);
writeFileSync(join(work, "example.js"), example ? example[1] : "throw new Error('no fetch example in the guide');");
writeFileSync(join(work, "index.html"), `<!doctype html><meta charset="utf-8"><title>running</title>
<script type="module">
try { await import("./example.js"); document.title = "printed"; }
catch (err) { document.title = "failed: " + err.message; }
</script>`);

const queues = [{ name: "Q52 Label Printer", dpi: 203 }, { name: "ORVI300", dpi: 300, head: 56 }];
const service = await startNativeService(serviceExe, work, queues);
const server = await serveFiles((path) => join(work, path === "/" ? "index.html" : path.slice(1)));
let context;
try {
  check("the print service listens on 127.0.0.1:6780", service.listening);
  context = await launchBrowser(join(work, "profile"), 1);
  const page = await context.newPage();
  await page.goto(`http://localhost:${server.address().port}/`);
  await page.waitForFunction(() => document.title !== "running", null, { timeout: 30000 });
  check("the guide's fetch example runs to its end", await page.title() === "printed", await page.title());
} catch (err) {
  check("the fetch example check ran to the end", false, err.stack);
} finally {
  if (context) await context.close();
  server.close();
  await service.stop();
}

const jobs = service.jobs();
check("one job on the 203-dpi printer, of one page", jobs.length === 1 && jobs[0].queue === "Q52 Label Printer" &&
  jobs[0].pages.length === 1, show(jobs));
if (jobs[0] && jobs[0].pages[0]) {
  const head = readFileSync(jobs[0].pages[0]);
  const size = [head.readUInt32BE(16), head.readUInt32BE(20)];
  check(`its page, ${size.join(" x ")} dots, is no longer than 6 inches (1218 dots) nor wider than 4 (812)`,
    size[0] <= 1218 && size[1] <= 812 && size[0] >= 1210 && size[1] >= 810, show(size));
  // Turned back (90 degrees clockwise the other way), the label is upright:
  // its black band at the top, white in the middle, its frame on the left.
  const label = JSON.parse(execFileSync("/usr/bin/python3",
    [join(ROOT, "tests/browser/upright_label.py"), jobs[0].pages[0], "270", "812", "1213"], { encoding: "utf8" }));
  check("the printed label reads upright: its band at the top, its frame at the left",
    label.topBand > 0.9 && label.middle < 0.1 && label.leftFrame > 0.9, show(label));
}
if (report.failed === 0) rmSync(work, { recursive: true, force: true });
else console.log(`the page and the service log stay in ${work}\n` + service.log().slice(-1500));
process.exit(report.summary("the guide's fetch example"));
