import { test } from "node:test";
import assert from "node:assert/strict";
import {
  BlockedByBrowser, createClient, InvalidRequest, PrinterNotFound, PrintRefused, PrintServiceError,
  ServiceUnreachable, Timeout,
} from "../index.js";
import {
  answer, answerBytes, browserGate, fakeFetch, isProbe, networkFailure, ok, probeAnswer, refused,
} from "./fake_service.mjs";

const PNG = "data:image/png;base64,iVBORw0KGgo=";

async function failureOf(promise) {
  try {
    await promise;
  } catch (err) {
    return err;
  }
  assert.fail("resolved, expected a rejection");
}

test("the service's refusals of a print keep its reason", async () => {
  const reasons = ["Image is required", "Failed to read image", "Image is too large",
    "Label is too large for the paper", "Label is too small for the paper", "Failed to read printer settings", "Failed to create printer DC",
    "Spooler refused the job", "Copies must be a whole number from 1 to 999", "Too many copies of a label this large",
    "Printer is busy", "Connection closed before printing"];
  for (const reason of reasons) {
    const { fetch } = fakeFetch(() => refused(reason));
    const err = await failureOf(createClient({ fetch }).print("ORVI", PNG));
    assert.ok(err instanceof PrintRefused, reason);
    assert.equal(err.reason, reason);
    assert.match(err.message, new RegExp(`^ORVI: ${reason}$`));
  }
});

test("each answer of the service becomes its typed error", async () => {
  const html = (status) => answerBytes(status, "<p>Error Status: <span style='color:red;'>" + status + "</span></p>");
  const cases = [
    ["no such queue", refused("Failed to open printer"), PrinterNotFound],
    ["no printer DC", refused("Failed to create printer DC"), PrintRefused],
    ["bad request", html(400), InvalidRequest, 400],
    ["origin not allowed", html(403), InvalidRequest, 403],
    ["no such endpoint", html(404), InvalidRequest, 404],
    ["body too large", html(413), InvalidRequest, 413],
    ["headers too large", html(431), InvalidRequest, 431],
    ["server error", html(500), ServiceUnreachable],
    ["not JSON", html(200), ServiceUnreachable],
    ["not an envelope", answer([1, 2]), ServiceUnreachable],
    ["resolution missing a number", ok({ xDPI: 203, yDPI: 203 }), ServiceUnreachable],
  ];
  for (const [what, reply, type, status] of cases) {
    const { fetch } = fakeFetch(() => reply.clone());
    const err = await failureOf(createClient({ fetch }).getResolution("ORVI"));
    assert.ok(err instanceof type, `${what}: ${err}`);
    assert.ok(err instanceof PrintServiceError && err instanceof Error, what);
    assert.equal(err.name, type.name, what);
    if (status !== undefined) assert.equal(err.status, status, what);
  }
});

test("a failed fetch is told apart by the browser's permission and a second look at the service", async (t) => {
  const cases = [
    // permission, secure page, does the service answer the probe, expected
    ["denied", true, true, BlockedByBrowser],
    ["prompt", false, false, BlockedByBrowser],       // an insecure public page
    ["granted", true, true, InvalidRequest],          // refused without CORS headers
    ["granted", true, false, ServiceUnreachable],
    ["prompt", true, false, ServiceUnreachable],
    ["unsupported", false, false, ServiceUnreachable],  // a browser without the gate
    ["unsupported", true, true, InvalidRequest],
  ];
  for (const [permission, secure, serviceAnswers, type] of cases) {
    await t.test(`${permission}, ${secure ? "secure" : "insecure"}, service ${serviceAnswers ? "answers" : "silent"}`,
      async (t) => {
        browserGate(t, { permission, secure });
        const { fetch } = fakeFetch((call) => (isProbe(call) && serviceAnswers ? probeAnswer() : networkFailure()));
        const err = await failureOf(createClient({ fetch }).listPrinters());
        assert.ok(err instanceof type, String(err));
        assert.ok(err.cause instanceof TypeError);
        if (type === InvalidRequest) assert.equal(err.status, undefined);
        if (permission === "prompt" && type === ServiceUnreachable) assert.match(err.message, /prompt was dismissed/);
      });
  }
});

test("a request that gets no answer in time is a Timeout", async () => {
  const { fetch } = fakeFetch((call) => new Promise((_, reject) => {
    call.init.signal.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
  }));
  const err = await failureOf(createClient({ fetch, timeoutMs: 20 }).getResolution("ORVI"));
  assert.ok(err instanceof Timeout);
  assert.equal(err.timeoutMs, 20);
});

test("probe tells running, not running and blocked", async (t) => {
  const hang = (call) => new Promise((_, reject) => call.init.signal.addEventListener("abort", () => reject(new Error("aborted"))));
  const cases = [
    ["the service answers", "granted", probeAnswer, "running"],
    ["an origin the service refuses", "granted", () => answerBytes(403, "<p>403</p>"), "running"],
    ["nothing listens", "granted", networkFailure, "not-running"],
    ["nothing listens, no gate", "unsupported", networkFailure, "not-running"],
    ["no answer in time", "granted", hang, "not-running"],
    ["permission denied", "denied", networkFailure, "blocked"],
  ];
  for (const [what, permission, handler, state] of cases) {
    await t.test(what, async (t) => {
      browserGate(t, { permission });
      const { fetch, calls } = fakeFetch(handler);
      assert.equal(await createClient({ fetch, timeoutMs: 20 }).probe(), state);
      assert.ok(isProbe(calls[0]) && calls[0].init.method === "POST" && calls[0].body === "");
      assert.equal(calls[0].init.headers, undefined, "no header that would need a preflight");
    });
  }
});

test("version is the service's, or null for a service before GetVersion", async (t) => {
  browserGate(t, { permission: "granted" });
  const cases = [
    ["1.0.0", () => ok({ version: "1.0.0" }), "1.0.0"],
    ["readable 404", () => answerBytes(404, "<p>404</p>"), null],
    ["404 without CORS headers", (call) => (isProbe(call) ? probeAnswer() : networkFailure()), null],
  ];
  for (const [what, handler, expected] of cases) {
    const { fetch } = fakeFetch(handler);
    assert.equal(await createClient({ fetch }).version(), expected, what);
  }
  const { fetch } = fakeFetch(networkFailure);
  await assert.rejects(createClient({ fetch }).version(), ServiceUnreachable);
});

test("printer status is read as the service gives it, and a malformed one is refused", async () => {
  const status = { online: false, paused: true, states: ["paused", "paper-out", "work-offline"], jobs: 2 };
  const { fetch, calls } = fakeFetch(() => ok(status));
  assert.deepEqual(await createClient({ fetch }).getPrinterStatus("ORVI"), status);
  assert.equal(calls[0].path, "/ovapi/GetPrinterStatus");
  assert.equal(calls[0].query, "printName=ORVI");
  for (const bad of [{ ...status, jobs: -1 }, { ...status, online: "yes" }, { ...status, states: "paused" }]) {
    const { fetch } = fakeFetch(() => ok(bad));
    await assert.rejects(createClient({ fetch }).getPrinterStatus("ORVI"), ServiceUnreachable, JSON.stringify(bad));
  }
  const missing = fakeFetch(() => refused("Failed to open printer"));
  await assert.rejects(createClient({ fetch: missing.fetch }).getPrinterStatus("Nowhere"), PrinterNotFound);
  const unreadable = fakeFetch(() => refused("Failed to read printer status"));
  await assert.rejects(createClient({ fetch: unreadable.fetch }).getPrinterStatus("ORVI"),
    (err) => err instanceof PrintRefused && err.reason === "Failed to read printer status");
});
