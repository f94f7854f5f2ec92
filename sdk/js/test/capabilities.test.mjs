import { test } from "node:test";
import assert from "node:assert/strict";
import { createClient, InvalidRequest, ServiceUnreachable } from "../index.js";
import { answerBytes, fakeFetch, ok } from "./fake_service.mjs";

// The answer the service gives for a 4-inch 203-dpi label printer.
const LABEL_PRINTER = {
  driver: "ORVI Label Driver", labelPrinter: true, xDpi: 203, yDpi: 203, printQuality: 203, pageDotsPerMm: 8,
  landscapeRotation: 90,
  paper: { name: "4 x 6 in", width: 1016, length: 1524 },
  maxPaper: { width: 1040, length: 10000 }, minPaper: null,
  papers: [{ name: "4 x 6 in", width: 1016, length: 1524 }, { name: "2 x 1 in", width: 508, length: 254 }],
  printable: { x: 0, y: 0, width: 812, height: 1218 },
};

function service(version, capabilities = LABEL_PRINTER) {
  return fakeFetch((call) => {
    if (call.path === "/ovapi/GetVersion") return version ? ok({ version }) : answerBytes(404, "<p>404</p>");
    if (call.path === "/ovapi/GetPrinterCapabilities") return ok(capabilities);
    return ok({ printers: [{ name: "ORVI #1" }] });
  });
}

test("label printers are asked for by driver, or by the supported names of an older service", async (t) => {
  const warn = t.mock.method(console, "warn", () => {});
  const cases = [
    ["1.1.0", { labelPrinters: true, online: true }, "onlyOnline=1&onlyLabelPrinters=1", 0],
    ["1.10.2", { labelPrinters: true }, "onlyLabelPrinters=1", 0],
    ["1.0.0", { labelPrinters: true }, "onlySupported=1", 1],
    [null, { labelPrinters: true, supported: true }, "onlySupported=1", 1],
    [null, { supported: true }, "onlySupported=1", 0],
  ];
  for (const [version, options, query, warnings] of cases) {
    warn.mock.resetCalls();
    const { fetch, calls } = service(version);
    await createClient({ fetch }).listPrinters(options);
    assert.equal(calls.filter((c) => c.path === "/ovapi/GetPrinters").at(-1).query, query, `${version} ${JSON.stringify(options)}`);
    assert.equal(warn.mock.callCount(), warnings, `${version}: warnings`);
  }
});

test("capabilities come in millimetres, width across the printhead and length along the feed", async () => {
  const { fetch, calls } = service("1.1.0");
  const caps = await createClient({ fetch }).getCapabilities("ORVI #1");
  assert.equal(calls.at(-1).query, "printName=ORVI%20%231");
  assert.deepEqual(caps, {
    driver: "ORVI Label Driver", labelPrinter: true, xDpi: 203, yDpi: 203, printQuality: 203, pageDotsPerMm: 8,
    landscapeRotation: 90,
    paper: { name: "4 x 6 in", widthMm: 101.6, lengthMm: 152.4 },
    maxPaper: { widthMm: 104, lengthMm: 1000 }, minPaper: null,
    papers: [{ name: "4 x 6 in", widthMm: 101.6, lengthMm: 152.4 }, { name: "2 x 1 in", widthMm: 50.8, lengthMm: 25.4 }],
    printable: { x: 0, y: 0, widthDots: 812, heightDots: 1218 },
  });
});

test("capabilities of an older service, or a malformed answer, are refused", async () => {
  const older = service("1.0.0");
  const err = await createClient({ fetch: older.fetch }).getCapabilities("ORVI").catch((e) => e);
  assert.ok(err instanceof InvalidRequest && /1\.1\.0/.test(err.message), String(err));
  assert.equal(older.calls.filter((c) => c.path === "/ovapi/GetPrinterCapabilities").length, 0);

  for (const broken of [{ ...LABEL_PRINTER, paper: null }, { ...LABEL_PRINTER, papers: [{ name: 1 }] },
    { ...LABEL_PRINTER, xDpi: "203" }, { ...LABEL_PRINTER, printable: { x: 0 } }]) {
    const { fetch } = service("1.1.0", broken);
    await assert.rejects(createClient({ fetch }).getCapabilities("ORVI"), ServiceUnreachable);
  }
});
