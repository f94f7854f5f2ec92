// A fake fetch standing in for the service: each request is recorded and
// answered by the test's handler, which may also hold it or fail it.

export function fakeFetch(handler) {
  const calls = [];
  const fetch = async (url, init) => {
    const parsed = new URL(url);
    const call = { url, path: parsed.pathname, query: parsed.search.slice(1), body: init.body, init };
    calls.push(call);
    return handler(call);
  };
  return { fetch, calls };
}

// An answer whose body is built from text and raw bytes, as the service
// writes names in code page 936 inside its JSON.
export function answerBytes(status, ...parts) {
  const bytes = [];
  for (const part of parts) {
    if (typeof part === "string") bytes.push(...Buffer.from(part, "latin1"));
    else bytes.push(...part);
  }
  return new Response(new Uint8Array(bytes), { status });
}

export const answer = (body, status = 200) => new Response(JSON.stringify(body), { status });
export const ok = (resultInfo) => answer({ statusCode: "10001", resultInfo });
export const refused = (reason) => answer({ statusCode: "10002", resultInfo: reason });
export const networkFailure = () => Promise.reject(new TypeError("Failed to fetch"));

// What every version of the service answers to the library's probe.
export const probeAnswer = () => refused("Printer name is required");
export const isProbe = (call) => call.path === "/ovapi/GetPrinterResolution" && call.query === "";

// Sets the browser's Local Network Access state for one test:
// permission "unsupported" removes navigator.permissions.
export function browserGate(t, { permission, secure = true }) {
  const saved = {};
  for (const key of ["navigator", "isSecureContext"]) {
    saved[key] = Object.getOwnPropertyDescriptor(globalThis, key);
  }
  const permissions = permission === "unsupported" ? undefined : {
    query: async ({ name }) => {
      if (name !== "loopback-network") throw new TypeError("unknown permission " + name);
      return { state: permission };
    },
  };
  Object.defineProperty(globalThis, "navigator", { value: { permissions }, configurable: true });
  Object.defineProperty(globalThis, "isSecureContext", { value: secure, configurable: true });
  t.after(() => {
    for (const [key, descriptor] of Object.entries(saved)) {
      if (descriptor) Object.defineProperty(globalThis, key, descriptor);
      else delete globalThis[key];
    }
  });
}

export function deferred() {
  let resolve;
  const promise = new Promise((r) => { resolve = r; });
  return { promise, resolve };
}
