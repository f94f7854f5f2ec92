// A browser session for the client library's checks: sdk_page.html and the
// library served from two origins of this machine (one a page of this PC,
// one counted a public site), chromium on them, and the checks of Local
// Network Access, which need no particular service behind 127.0.0.1.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser, ROOT, same, serveFiles, setLoopbackPermission, show, under } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const sdkDir = join(ROOT, "sdk", "js");
const pageFile = (path) => (path === "/" ? join(here, "sdk_page.html") : under("/sdk/", sdkDir, path));

export const names = (result) => (result.value || []).map((p) => p.name);

export async function startSdkSession(work) {
  const [loopbackServer, publicServer] = await Promise.all([serveFiles(pageFile), serveFiles(pageFile)]);
  const loopbackOrigin = `http://localhost:${loopbackServer.address().port}`;
  // The same server, counted a public address by the browser; and reached
  // by a name that is no secure context.
  const publicOrigin = `http://localhost:${publicServer.address().port}`;
  const insecureOrigin = `http://orvi-public.test:${publicServer.address().port}`;
  const context = await launchBrowser(join(work, "profile"), publicServer.address().port);
  const pageErrors = [];
  const consoleLines = [];

  async function openPage(origin = loopbackOrigin) {
    const page = await context.newPage();
    page.on("pageerror", (e) => pageErrors.push(origin + ": " + e.message));
    page.on("console", (m) => consoleLines.push(m.type() + ": " + m.text()));
    await page.goto(origin + "/");
    await page.waitForFunction(() => document.title === "ready");
    return page;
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
