// What the browser checks share: results as "ok"/"FAIL" lines, static
// pages served from this machine, Debian's chromium driven by
// playwright-core, the Local Network Access permission, and the comparison
// of a drawn label with a printed page.
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const ROOT = join(here, "..", "..");

export function createReport() {
  let passed = 0;
  let failed = 0;
  return {
    check(what, ok, detail = "") {
      if (ok) { passed++; console.log("ok   - " + what); }
      else { failed++; console.log("FAIL - " + what + (detail ? "\n  " + detail : "")); }
      return Boolean(ok);
    },
    get failed() { return failed; },
    summary(what) {
      console.log(`${what}: ${passed} passed, ${failed} failed`);
      return failed === 0 ? 0 : 1;
    },
  };
}

export const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
// JSON with long strings (data URLs) cut short.
export const show = (v) => JSON.stringify(v, (k, x) => (typeof x === "string" && x.length > 200 ? x.slice(0, 60) + "…" : x));

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".mjs": "text/javascript", ".css": "text/css", ".png": "image/png" };

// Serves on a free loopback port the files `fileFor(path)` names ("" for
// none: 404). Resolves to the server.
export function serveFiles(fileFor) {
  const server = createServer((req, res) => {
    const file = fileFor(new URL(req.url, "http://x").pathname);
    if (!file || !existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] || "application/octet-stream" });
    res.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// A file below `dir` for a path below `prefix`, never outside `dir`.
export function under(prefix, dir, path) {
  if (!path.startsWith(prefix)) return "";
  const file = join(dir, path.slice(prefix.length));
  return file.startsWith(dir + "/") ? file : "";
}

// Chromium with a profile of its own (permissions can be set per origin).
// Pages from `publicPort` count as a public site, so Local Network Access
// gates their calls to 127.0.0.1; orvi-public.test reaches that port by a
// name that is no secure context.
export function launchBrowser(profileDir, publicPort, options = {}) {
  return chromium.launchPersistentContext(profileDir, {
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      `--ip-address-space-overrides=127.0.0.1:${publicPort}=public`,
      "--host-resolver-rules=MAP orvi-public.test 127.0.0.1"],
    ...options,
  });
}

// Chromium 156 keeps loopback access as a permission of its own,
// "loopback-network"; granting "local-network-access" leaves it denied.
export async function setLoopbackPermission(context, page, origin, setting) {
  const cdp = await context.newCDPSession(page);
  await cdp.send("Browser.setPermission", { permission: { name: "loopback-network" }, setting, origin });
}

// Compares the top-left `printable` part of a drawn label (a PNG data URL)
// with a printed page (a PNG file): "match" or the first difference.
// `near`: a page rasterised from a PDF, whose edges may move by one dot.
// `turn`: the degrees an upright label was turned clockwise for the printer.
export function comparePage(dataUrl, pagePng, printable, drawnPath, { near = false, turn = 0 } = {}) {
  writeFileSync(drawnPath, Buffer.from(dataUrl.split(",")[1], "base64"));
  try {
    return execFileSync("/usr/bin/python3", [join(here, "compare_page.py"), ...(near ? ["--near"] : []),
      ...(turn ? ["--turn", String(turn)] : []), drawnPath, pagePng,
      String(printable.widthDots), String(printable.heightDots)], { encoding: "utf8" }).trim();
  } catch (err) {
    return ((err.stdout || "") + (err.stderr || "")).trim();
  }
}
