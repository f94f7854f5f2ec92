// The client: one object per service address, each call one request, prints
// one at a time through the client's own queue.
import { InvalidRequest, Timeout } from "./errors.js";
import { readAnswer, unexpectedAnswer } from "./answers.js";
import { loopbackPermission } from "./browser_gate.js";
import { capabilitiesFrom } from "./capabilities.js";
import { documentCalls } from "./document_calls.js";
import { drawLabel } from "./label.js";
import { displayName, nameParam, printersFromAnswer } from "./names.js";
import { createPrintQueue } from "./print_queue.js";
import { canvasToDataUrl, snapshotSource } from "./source.js";
import { createTransport } from "./transport.js";

const DEFAULT_BASE_URL = "http://127.0.0.1:6780";
const DEFAULT_TIMEOUT_MS = 30000;
const MAX_COPIES = 999;

function copiesQuery(copies) {
  if (copies === undefined || copies === 1) return "";
  if (!Number.isInteger(copies) || copies < 1 || copies > MAX_COPIES) {
    throw new InvalidRequest(`copies must be a whole number from 1 to ${MAX_COPIES}`);
  }
  return "&copies=" + copies;
}

function resolutionFrom(info) {
  const numbers = ["xDPI", "yDPI", "physicalWidth", "physicalHeight", "printQuality"];
  if (!info || !numbers.every((key) => Number.isInteger(info[key]))) throw unexpectedAnswer("GetPrinterResolution");
  return {
    xDpi: info.xDPI,
    yDpi: info.yDPI,
    printQuality: info.printQuality,
    page: { widthDots: info.physicalWidth, heightDots: info.physicalHeight },
  };
}

function statusFrom(info) {
  const ok = info && typeof info.online === "boolean" && typeof info.paused === "boolean" &&
    Array.isArray(info.states) && info.states.every((s) => typeof s === "string") &&
    Number.isInteger(info.jobs) && info.jobs >= 0;
  if (!ok) throw unexpectedAnswer("GetPrinterStatus");
  return { online: info.online, paused: info.paused, states: [...info.states], jobs: info.jobs };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// "1.10.0" is later than "1.9.2"; null stands for a service before 1.0.0.
function atLeast(version, wanted) {
  if (version === null) return false;
  const a = version.split(".").map(Number);
  const b = wanted.split(".").map(Number);
  for (let i = 0; i < b.length; i++) {
    if ((a[i] || 0) !== b[i]) return (a[i] || 0) > b[i];
  }
  return true;
}

// The service version that knows GetPrinterCapabilities and onlyLabelPrinters.
const LABEL_PRINTERS_VERSION = "1.1.0";

export function createClient({ baseUrl = DEFAULT_BASE_URL, timeoutMs = DEFAULT_TIMEOUT_MS, fetch } = {}) {
  const base = String(baseUrl).replace(/\/+$/, "");
  const transport = createTransport({
    baseUrl: base,
    timeoutMs,
    // Looked up at each call, so the browser's own fetch keeps its `this`.
    fetch: fetch || ((...args) => globalThis.fetch(...args)),
  });
  const listed = new Map();  // decoded name -> the bytes it was listed with
  const prints = createPrintQueue();
  let knownVersion = null;

  async function call(path, query, printer, body = "") {
    return readAnswer(await transport.send(path, query, body), { printer });
  }

  function printerQuery(printer) {
    const param = nameParam(printer, listed);
    if (param === null) throw new InvalidRequest("a printer name is required");
    return "printName=" + param;
  }

  // Services before 1.0.0 have no GetVersion: a 404, unreadable to the page
  // there since those services send error statuses without CORS headers.
  async function version() {
    if (knownVersion !== null) return knownVersion;
    let info;
    try {
      info = await call("/ovapi/GetVersion", "");
    } catch (err) {
      if (err instanceof InvalidRequest && (err.status === 404 || err.status === undefined)) return null;
      throw err;
    }
    if (!info || typeof info.version !== "string") throw unexpectedAnswer("GetVersion");
    knownVersion = info.version;
    return knownVersion;
  }

  // A service before 1.0.0 takes the last parameter in name order as the
  // printer and ignores copies: it would print one label and say nothing.
  async function sendPrint(query, copies, body, printer) {
    if (copies && (await version()) === null) {
      throw new InvalidRequest("copies need ORVIPrintService 1.0.0 or later; this service is older");
    }
    await call("/ovapi/PrintImage", query + copies, displayName(printer), body);
  }

  async function getResolution(printer) {
    return resolutionFrom(await call("/ovapi/GetPrinterResolution", printerQuery(printer), displayName(printer)));
  }

  async function getPrinterStatus(printer) {
    return statusFrom(await call("/ovapi/GetPrinterStatus", printerQuery(printer), displayName(printer)));
  }

  async function knowsLabelPrinters() {
    return atLeast(await version(), LABEL_PRINTERS_VERSION);
  }

  async function getCapabilities(printer) {
    const query = printerQuery(printer);
    if (!(await knowsLabelPrinters())) {
      throw new InvalidRequest(`getCapabilities needs ORVIPrintService ${LABEL_PRINTERS_VERSION} or later; this service is older`);
    }
    return capabilitiesFrom(await call("/ovapi/GetPrinterCapabilities", query, displayName(printer)));
  }

  // What printLabel sizes and turns a label by; an older service tells
  // only the resolution, whose default page then stands for the stock.
  async function labelPrinter(printer) {
    const resolution = await getResolution(printer);
    const capabilities = (await knowsLabelPrinters()) ? await getCapabilities(printer) : undefined;
    return { resolution, capabilities };
  }

  // An older service ignores onlyLabelPrinters and would list every queue.
  async function labelFilter(labelPrinters) {
    if (!labelPrinters) return [];
    if (await knowsLabelPrinters()) return ["onlyLabelPrinters"];
    console.warn(`listPrinters: ORVIPrintService before ${LABEL_PRINTERS_VERSION} cannot tell label printers by ` +
      "their driver; listing the supported model names instead");
    return ["onlySupported"];
  }

  const documents = documentCalls({ labelPrinter, printerQuery, copiesQuery, sendPrint, prints });

  return {
    baseUrl: base,

    probe: () => transport.probe(),

    loopbackPermission,

    version,

    async listPrinters({ local = false, online = false, supported = false, labelPrinters = false } = {}) {
      const flags = [["onlyLocal", local], ["onlyOnline", online], ["onlySupported", supported]];
      const names = flags.filter(([, on]) => on).map(([name]) => name);
      for (const name of await labelFilter(labelPrinters)) if (!names.includes(name)) names.push(name);
      const query = names.map((name) => name + "=1").join("&");
      const printers = printersFromAnswer(await call("/ovapi/GetPrinters", query));
      if (!printers) throw unexpectedAnswer("GetPrinters");
      for (const printer of printers) listed.set(printer.name, printer.encodedName);
      return printers;
    },

    getResolution,

    getPrinterStatus,

    getCapabilities,

    // Waits for this client's own prints to be sent first.
    async waitForQueueEmpty(printer, { timeoutMs: limit = 60000, intervalMs = 500 } = {}) {
      printerQuery(printer);
      await prints.idle();
      const deadline = Date.now() + limit;
      for (;;) {
        const status = await getPrinterStatus(printer);
        if (status.jobs === 0) return status;
        if (Date.now() + intervalMs > deadline) {
          const states = status.states.length > 0 ? ` (${status.states.join(", ")})` : "";
          throw new Timeout(`${status.jobs} job(s) still waiting on "${displayName(printer)}" after ${limit} ms${states}`,
            { timeoutMs: limit, status });
        }
        await sleep(intervalMs);
      }
    },

    print(printer, source, { copies } = {}) {
      let query, copiesParam, body;
      try {
        query = printerQuery(printer);
        copiesParam = copiesQuery(copies);
        body = snapshotSource(source);
      } catch (err) {
        return Promise.reject(err);
      }
      return prints.run(async () => sendPrint(query, copiesParam, await body(), printer));
    },

    printLabel(printer, size, draw, options = {}) {
      let query, copiesParam;
      try {
        query = printerQuery(printer);
        copiesParam = copiesQuery(options.copies);
        if (typeof draw !== "function") throw new InvalidRequest("printLabel needs a draw function");
      } catch (err) {
        return Promise.reject(err);
      }
      return prints.run(async () => {
        const { resolution, capabilities } = await labelPrinter(printer);
        let label;
        try {
          label = await drawLabel(resolution, size, draw, { ...options, capabilities });
        } catch (err) {
          if (err instanceof InvalidRequest) err.message = `${displayName(printer)}: ${err.message}`;
          throw err;
        }
        if (label.inkOutside) {
          const { widthDots, heightDots } = label.geometry.printable;
          console.warn(`printLabel: the drawing reaches outside the ${widthDots} x ${heightDots} dots ` +
            `that the page prints on "${displayName(printer)}"; that part is not printed`);
        }
        await sendPrint(query, copiesParam, await canvasToDataUrl(label.picture), printer);
        return { ...label, resolution, capabilities };
      });
    },

    printDocument: documents.printDocument,

    renderDocument: documents.renderDocument,
  };
}
