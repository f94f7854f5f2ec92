// A browser session for the client library's checks: sdk_page.html and the
// library served from two origins of this machine (one a page of this PC,
// one counted a public site), chromium on them, and the checks of Local
// Network Access, which need no particular service behind 127.0.0.1.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, ROOT, same, serveFiles, setLoopbackPermission, show, under } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const sdkDir = join(ROOT, "sdk", "js");
// The guide's quick start, saved as written in a folder where the library
// was installed as the guide says.
const quickStartDir = (work) => join(work, "quickstart");
const pageFile = (work) => (path) => (path === "/" ? join(here, "sdk_page.html")
  : path === "/quickstart/" ? join(quickStartDir(work), "index.html")
    : under("/quickstart/", quickStartDir(work), path) || under("/sdk/", sdkDir, path));

// A section of the guide, from its "## " heading to the next.
export function guideSection(guide, heading) {
  return (guide.split(`\n## ${heading}\n`)[1] || "").split("\n## ")[0];
}
const quickStartSection = (guide) => guideSection(guide, "Quick start");

// The first ```html block after the guide's "## Quick start".
export function quickStartPage(guide) {
  return firstHtmlBlock(quickStartSection(guide));
}
export function firstHtmlBlock(section) {
  const match = /```html\n([\s\S]*?)```/.exec(section);
  return match ? match[1] : "";
}

// Runs the section's first "npm install path/to/FILE.tgz" in `dir`, with
// the library packed as it ships standing at path/to; throws when the
// guide's file is not the one npm packs.
export function installAsTheGuideSays(section, dir) {
  const line = /^npm install (\S+)$/m.exec(section);
  if (!line || !line[1].startsWith("path/to/")) throw new Error("the guide has no 'npm install path/to/...' line");
  const packs = join(dir, "..", "packs");
  mkdirSync(packs, { recursive: true });
  const packed = execFileSync("npm", ["pack", "--pack-destination", packs, "--silent"], { cwd: sdkDir, encoding: "utf8" })
    .trim().split("\n").at(-1);
  const named = line[1].slice("path/to/".length);
  if (named !== packed) throw new Error(`the guide installs ${named}, but the library packs as ${packed}`);
  execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--silent", join(packs, packed)], { cwd: dir });
}

export const names = (result) => (result.value || []).map((p) => p.name);

export async function startSdkSession(work) {
  mkdirSync(quickStartDir(work), { recursive: true });
  const guide = readFileSync(join(ROOT, "docs", "API.md"), "utf8");
  installAsTheGuideSays(quickStartSection(guide), quickStartDir(work));
  writeFileSync(join(quickStartDir(work), "index.html"), quickStartPage(guide));
  const files = pageFile(work);
  const [loopbackServer, publicServer] = await Promise.all([serveFiles(files), serveFiles(files)]);
  const loopbackOrigin = `http://localhost:${loopbackServer.address().port}`;
  // The same server, counted a public address by the browser; and reached
  // by a name that is no secure context.
  const publicOrigin = `http://localhost:${publicServer.address().port}`;
  const insecureOrigin = `http://orvi-public.test:${publicServer.address().port}`;
  const context = await launchBrowser(join(work, "profile"), publicServer.address().port);
  const pageErrors = [];
  const consoleLines = [];

  async function openPage(origin = loopbackOrigin, path = "/") {
    const page = await context.newPage();
    page.on("pageerror", (e) => pageErrors.push(origin + ": " + e.message));
    page.on("console", (m) => consoleLines.push(m.type() + ": " + m.text()));
    await page.goto(origin + path);
    if (path === "/") await page.waitForFunction(() => document.title === "ready");
    return page;
  }

  // The guide's quick start as a new developer runs it: open, press its
  // button, read what it answered.
  async function runQuickStart() {
    const page = await openPage(loopbackOrigin, "/quickstart/");
    await page.click("#print");
    await page.waitForFunction(() => document.querySelector("#answer").textContent !== "", null, { timeout: 30000 });
    const answer = await page.textContent("#answer");
    await page.close();
    return answer;
  }

  // Blocked while the permission is asked or denied, working once granted
  // (then listing `supportedNames`), and never on a public page on plain
  // http. Resolves to the public page, which may reach the service.
  async function checkPublicPage(check, supportedNames) {
    const page = await openPage(publicOrigin);
    const fresh = await page.evaluate(async () =>
      [await client.loopbackPermission(), await client.probe(), await client.loopbackPermission()]);
    // Headless Chromium cannot show the question and answers it with a denial.
    check("a public page's first call, which the browser asks the user about: blocked",
      same(fresh, ["prompt", "blocked", "denied"]), show(fresh));

    await setLoopbackPermission(context, page, publicOrigin, "denied");
    const denied = await page.evaluate(async () => ({
      permission: await client.loopbackPermission(),
      probe: await client.probe(),
      list: await attempt(() => client.listPrinters()),
    }));
    check("a public page whose permission is denied: blocked, BlockedByBrowser",
      denied.permission === "denied" && denied.probe === "blocked" && denied.list.error === "BlockedByBrowser", show(denied));

    await setLoopbackPermission(context, page, publicOrigin, "granted");
    const granted = await page.evaluate(async () => ({
      probe: await client.probe(),
      list: await attempt(() => client.listPrinters({ supported: true })),
    }));
    check("the same page once granted: running, and it lists the printers",
      granted.probe === "running" && same(names(granted.list), supportedNames), show(granted));

    const insecure = await openPage(insecureOrigin);
    const blocked = await insecure.evaluate(async () => ({
      probe: await client.probe(),
      list: await attempt(() => client.listPrinters()),
    }));
    check("a public page on plain http: blocked, BlockedByBrowser",
      blocked.probe === "blocked" && blocked.list.error === "BlockedByBrowser", show(blocked));
    return page;
  }

  return {
    openPage,
    runQuickStart,
    checkPublicPage,
    pageErrors,
    consoleLines,
    async close() {
      await context.close();
      loopbackServer.close();
      publicServer.close();
    },
  };
}
