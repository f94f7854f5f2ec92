// One POST to the service. Requests carry no header of their own, so they
// are "simple" cross-origin requests that need no preflight.
import { BlockedByBrowser, InvalidRequest, ServiceUnreachable, Timeout } from "./errors.js";
import { blockedBy, loopbackPermission } from "./browser_gate.js";

// Every version of the service answers this with CORS headers and without
// touching a printer: the name is missing, so it refuses at once.
const PROBE_PATH = "/ovapi/GetPrinterResolution";

export function createTransport({ baseUrl, timeoutMs, fetch }) {
  async function post(path, query, body) {
    const url = baseUrl + path + (query ? "?" + query : "");
    const controller = new AbortController();
    const timer = timeoutMs > 0 ? setTimeout(() => controller.abort(), timeoutMs) : undefined;
    try {
      const response = await fetch(url, { method: "POST", body, signal: controller.signal });
      return { status: response.status, bytes: new Uint8Array(await response.arrayBuffer()) };
    } catch (err) {
      if (controller.signal.aborted) {
        throw new Timeout(`no answer from ${url} within ${timeoutMs} ms`, { timeoutMs, cause: err });
      }
      throw err;
    } finally {
      clearTimeout(timer);
    }
  }

  async function answers() {
    try {
      await post(PROBE_PATH, "", "");
      return true;
    } catch {
      return false;
    }
  }

  // A failed fetch says nothing of why. The browser's permission tells a
  // block; a service that answers the probe refused this very request
  // without CORS headers (services before 1.0.0 send error statuses so);
  // otherwise nothing is there.
  async function failure(err) {
    const permission = await loopbackPermission();
    if (blockedBy(permission)) {
      return new BlockedByBrowser(
        `the browser does not let this page reach ${baseUrl} (Local Network Access permission: ${permission})`,
        { cause: err });
    }
    if (await answers()) {
      return new InvalidRequest("the service refused the request without an answer the page can read",
        { cause: err });
    }
    const prompt = permission === "prompt" ? ", or the browser's permission prompt was dismissed" : "";
    return new ServiceUnreachable(`nothing answers at ${baseUrl}: ORVIPrintService is not running${prompt}`,
      { cause: err });
  }

  return {
    async send(path, query, body) {
      try {
        return await post(path, query, body);
      } catch (err) {
        if (err instanceof Timeout) throw err;
        throw await failure(err);
      }
    },

    async probe() {
      try {
        await post(PROBE_PATH, "", "");
        return "running";
      } catch (err) {
        if (err instanceof Timeout) return "not-running";
        return blockedBy(await loopbackPermission()) ? "blocked" : "not-running";
      }
    },
  };
}
