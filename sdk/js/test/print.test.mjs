import { test } from "node:test";
import assert from "node:assert/strict";
import { createClient, InvalidRequest, PrintRefused, Timeout } from "../index.js";
import { answerBytes, deferred, fakeFetch, ok, refused } from "./fake_service.mjs";

const PRINTED = { statusCode: "10001", resultInfo: "hahah" };
const png = (tag) => "data:image/png;base64," + tag;

// A service whose print answers wait until the test releases them.
function heldPrints() {
  const held = [];
  let inFlight = 0;
  let mostInFlight = 0;
  const service = fakeFetch(async (call) => {
    if (call.path === "/ovapi/GetVersion") return ok({ version: "1.0.0" });
    if (call.path !== "/ovapi/PrintImage") return assert.fail("unexpected " + call.path);
    inFlight++;
    mostInFlight = Math.max(mostInFlight, inFlight);
    const release = deferred();
    held.push({ call, release });
    const reply = await release.promise;
    inFlight--;
    return reply;
  });
  const until = async (count) => {
    while (held.length < count) await new Promise((r) => setTimeout(r, 1));
    return held[count - 1];
  };
  return { ...service, held, until, mostInFlight: () => mostInFlight };
}

test("prints leave one at a time, in the order asked, and a refused one does not stop the rest", async () => {
  const service = heldPrints();
  const client = createClient({ fetch: service.fetch });
  const results = ["A", "B", "C"].map((tag) => client.print("ORVI", png(tag)).then(() => tag, (err) => err));
  (await service.until(1)).release.resolve(ok("hahah"));
  (await service.until(2)).release.resolve(refused("Spooler refused the job"));
  (await service.until(3)).release.resolve(ok("hahah"));
  const [a, b, c] = await Promise.all(results);
  assert.equal(a, "A");
  assert.ok(b instanceof PrintRefused && b.reason === "Spooler refused the job");
  assert.equal(c, "C");
  assert.deepEqual(service.held.map((h) => h.call.body), [png("A"), png("B"), png("C")]);
  assert.equal(service.mostInFlight(), 1);
});

test("a canvas is copied when print is called, so the next label may be drawn on it at once", async () => {
  const service = heldPrints();
  const client = createClient({ fetch: service.fetch });
  let drawing = "first";
  const canvas = { toDataURL: (type) => `data:${type};base64,${drawing}` };
  const prints = [client.print("ORVI", canvas)];
  drawing = "second";
  prints.push(client.print("ORVI", canvas));
  for (let i = 1; i <= 2; i++) (await service.until(i)).release.resolve(ok("hahah"));
  await Promise.all(prints);
  assert.deepEqual(service.held.map((h) => h.call.body),
    ["data:image/png;base64,first", "data:image/png;base64,second"]);
});

test("a Blob is sent as a base64 data URL of its bytes", async () => {
  const { fetch, calls } = fakeFetch(() => ok("hahah"));
  const client = createClient({ fetch });
  const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 255, 128]);
  await client.print("ORVI", new Blob([bytes], { type: "image/png" }));
  await client.print("ORVI", new Blob([bytes], { type: "image/png; name=a,b" }));
  const b64 = Buffer.from(bytes).toString("base64");
  assert.deepEqual(calls.map((c) => c.body),
    ["data:image/png;base64," + b64, "data:application/octet-stream;base64," + b64]);
  assert.ok(calls.every((c) => c.init.method === "POST" && c.init.headers === undefined));
});

test("what print refuses before sending", async () => {
  const { fetch, calls } = fakeFetch(() => ok("hahah"));
  const client = createClient({ fetch });
  const sources = ["iVBORw0KGgo=", "data:image/png,raw", 42, null, {}];
  for (const source of sources) await assert.rejects(client.print("ORVI", source), InvalidRequest, String(source));
  for (const copies of [0, 1000, 2.5, "3", -1, NaN]) {
    await assert.rejects(client.print("ORVI", png("A"), { copies }), InvalidRequest, String(copies));
  }
  await assert.rejects(client.printLabel("ORVI", { widthMm: 50, heightMm: 30 }, "not a function"), InvalidRequest);
  assert.equal(calls.length, 0);
});

test("copies go with the printer name to a service that knows them", async () => {
  const { fetch, calls } = fakeFetch((call) => (call.path === "/ovapi/GetVersion" ? ok({ version: "1.0.0" }) : ok("hahah")));
  const client = createClient({ fetch });
  await client.print("ORVI", png("A"), { copies: 3 });
  await client.print("ORVI", png("A"), { copies: 999 });
  await client.print("ORVI", png("A"), { copies: 1 });
  await client.print("ORVI", png("A"));
  const prints = calls.filter((c) => c.path === "/ovapi/PrintImage").map((c) => c.query);
  assert.deepEqual(prints, ["printName=ORVI&copies=3", "printName=ORVI&copies=999", "printName=ORVI", "printName=ORVI"]);
  assert.equal(calls.filter((c) => c.path === "/ovapi/GetVersion").length, 1, "the version is asked once");
});

test("copies are refused, and nothing printed, by a service older than copies", async () => {
  // Such a service would print one label and answer success.
  const { fetch, calls } = fakeFetch((call) => (call.path === "/ovapi/GetVersion" ? answerBytes(404, "<p>404</p>") : ok("hahah")));
  const err = await createClient({ fetch }).print("ORVI", png("A"), { copies: 2 }).catch((e) => e);
  assert.ok(err instanceof InvalidRequest && /1\.0\.0/.test(err.message), String(err));
  assert.equal(calls.filter((c) => c.path === "/ovapi/PrintImage").length, 0);
});

function queueWithJobs(jobCounts, states = []) {
  const answers = [...jobCounts];
  return fakeFetch((call) => {
    if (call.path === "/ovapi/PrintImage") return ok("hahah");
    const jobs = answers.length > 1 ? answers.shift() : answers[0];
    return ok({ online: true, paused: false, states: jobs > 0 ? states : [], jobs });
  });
}

test("waitForQueueEmpty polls the status until no job waits", async () => {
  const { fetch, calls } = queueWithJobs([2, 1, 0]);
  const status = await createClient({ fetch }).waitForQueueEmpty("ORVI", { intervalMs: 1 });
  assert.equal(status.jobs, 0);
  assert.equal(calls.length, 3);
});

test("waitForQueueEmpty starts after this client's prints were sent", async () => {
  const order = [];
  const release = deferred();
  const { fetch } = fakeFetch(async (call) => {
    order.push(call.path);
    if (call.path === "/ovapi/PrintImage") return release.promise;
    return ok({ online: true, paused: false, states: [], jobs: 0 });
  });
  const client = createClient({ fetch });
  const printed = client.print("ORVI", png("A"));
  const waited = client.waitForQueueEmpty("ORVI", { intervalMs: 1 });
  await new Promise((r) => setTimeout(r, 5));
  release.resolve(ok("hahah"));
  await Promise.all([printed, waited]);
  assert.deepEqual(order, ["/ovapi/PrintImage", "/ovapi/GetPrinterStatus"]);
});

test("waitForQueueEmpty gives up with the queue's last status", async () => {
  const { fetch } = queueWithJobs([1], ["paper-out"]);
  const err = await createClient({ fetch }).waitForQueueEmpty("ORVI", { timeoutMs: 30, intervalMs: 5 }).catch((e) => e);
  assert.ok(err instanceof Timeout, String(err));
  assert.deepEqual(err.status.states, ["paper-out"]);
  assert.match(err.message, /paper-out/);
});
