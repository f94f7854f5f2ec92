import { test } from "node:test";
import assert from "node:assert/strict";
import { createClient, PrinterNotFound, InvalidRequest } from "../index.js";
import { answerBytes, fakeFetch, ok, refused } from "./fake_service.mjs";

// 标签机 and 乗机 in code page 936. The second byte of 乗 is 0x5C, the
// backslash, which the service's JSON escapes as "\\".
const LABEL_MACHINE = [0xb1, 0xea, 0xc7, 0xa9, 0xbb, 0xfa];
const JOU_MACHINE_ESCAPED = [0x81, 0x5c, 0x5c, 0xbb, 0xfa];

function listingService() {
  return fakeFetch((call) => {
    if (call.path === "/ovapi/GetPrinters") {
      return answerBytes(200,
        '{\n\t"statusCode":\t"10001",\n\t"resultInfo":\t{\n\t\t"printers":\t[{\n\t\t\t\t"name":\t"ORVI"\n\t\t\t}, {\n\t\t\t\t"name":\t"',
        LABEL_MACHINE, '"\n\t\t\t}, {\n\t\t\t\t"name":\t"', JOU_MACHINE_ESCAPED, '"\n\t\t\t}]\n\t}\n}');
    }
    return ok({ xDPI: 203, yDPI: 203, physicalWidth: 812, physicalHeight: 1218, printQuality: 203 });
  });
}

test("listed names are decoded from code page 936 and keep the bytes that reach their queue", async () => {
  const { fetch } = listingService();
  const printers = await createClient({ fetch }).listPrinters();
  assert.deepEqual(printers, [
    { name: "ORVI", encodedName: "ORVI" },
    { name: "标签机", encodedName: "%B1%EA%C7%A9%BB%FA" },
    { name: "乗机", encodedName: "%81%5C%BB%FA" },
  ]);
});

test("a printer is sent back as listed, whether given as the listed object or by its name", async () => {
  const { fetch, calls } = listingService();
  const client = createClient({ fetch });
  const printers = await client.listPrinters();
  const cases = [
    [printers[1], "printName=%B1%EA%C7%A9%BB%FA"],
    ["标签机", "printName=%B1%EA%C7%A9%BB%FA"],
    ["乗机", "printName=%81%5C%BB%FA"],
    // Not listed by this client: its UTF-8 form.
    ["标签", "printName=%E6%A0%87%E7%AD%BE"],
    // Characters the query string would otherwise read as separators or spaces.
    ["A&B+C=D #1", "printName=A%26B%2BC%3DD%20%231"],
    ["Q52 Label Printer", "printName=Q52%20Label%20Printer"],
  ];
  for (const [printer, query] of cases) {
    await client.getResolution(printer);
    assert.equal(calls.at(-1).query, query, JSON.stringify(printer));
  }
});

test("the listing filters are sent only when asked for", async () => {
  const { fetch, calls } = listingService();
  const client = createClient({ fetch });
  const cases = [
    [undefined, ""],
    [{ local: true }, "onlyLocal=1"],
    [{ online: true, supported: true }, "onlyOnline=1&onlySupported=1"],
    [{ local: false, online: false, supported: true }, "onlySupported=1"],
  ];
  for (const [options, query] of cases) {
    await client.listPrinters(options);
    assert.equal(calls.at(-1).query, query, JSON.stringify(options));
    assert.equal(calls.at(-1).init.method, "POST");
  }
});

test("a call without a printer name is refused before anything is sent", async () => {
  const { fetch, calls } = listingService();
  const client = createClient({ fetch });
  for (const printer of ["", undefined, null, {}, { name: "x", encodedName: "" }]) {
    await assert.rejects(client.getResolution(printer), InvalidRequest);
    await assert.rejects(client.print(printer, "data:image/png;base64,AA=="), InvalidRequest);
  }
  assert.equal(calls.length, 0);
});

test("an unknown queue is PrinterNotFound with the name the page gave", async () => {
  const { fetch } = fakeFetch(() => refused("Failed to open printer"));
  const err = await createClient({ fetch }).getResolution("Nowhere").catch((e) => e);
  assert.ok(err instanceof PrinterNotFound);
  assert.equal(err.printer, "Nowhere");
  assert.equal(err.reason, "Failed to open printer");
});
