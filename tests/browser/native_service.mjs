// The native ORVIPrintService with demonstration queues, for the checks of
// the client library in the browser: started on 127.0.0.1:6780 (the caller
// holds /tmp/orvi-6780.lock); the stand-in writes what it printed as job
// records when the service quits.
import { spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

// 乗标签机 in code page 936 holds the byte 0x5C (a backslash) in its first
// character, which the service's JSON escapes. Queues up to 306 dpi are
// label printers of the label driver, 4-inch ones unless `head` says.
export const QUEUES = [
  { name: "ORVI", dpi: 306, supported: true },
  { name: "Q52 Label Printer", dpi: 203, supported: true },
  { name: "ORVI300", dpi: 300, supported: true, head: 56 },
  { name: "Office Laser", dpi: 600, network: true },
  { name: "Archive", dpi: 300, offline: true },
  { name: "乗标签机", dpi: 203, encodedName: "%81%5C%B1%EA%C7%A9%BB%FA" },
];

function queueList(queues) {
  return queues.map((q) => `${q.name}@${q.dpi}${q.network ? "+network" : ""}${q.offline ? "+offline" : ""}` +
    (q.head ? `+head=${q.head}` : "")).join(";");
}

async function answers() {
  try {
    await fetch("http://127.0.0.1:6780/", { redirect: "manual" });
    return true;
  } catch {
    return false;
  }
}

export async function startNativeService(executable, work, queues = QUEUES) {
  // A second service on the port would share it with the first, and the
  // checks would talk to both.
  if (await answers()) throw new Error("something already answers on 127.0.0.1:6780; stop it first");
  const child = spawn(executable, [], {
    env: {
      ...process.env,
      STANDIN_QUEUES: queueList(queues),
      STANDIN_JOB_DIR: work,
      STANDIN_DRIVE_ROOT: join(work, "drive"),
    },
    stdio: ["ignore", "pipe", "inherit"],
  });
  let log = "";
  child.stdout.on("data", (d) => { log += d.toString("latin1"); });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  let listening = false;
  for (let i = 0; i < 100 && !listening; i++) {
    listening = await answers();
    if (!listening) await new Promise((r) => setTimeout(r, 100));
  }
  return {
    listening,
    log: () => log,
    async stop() {
      child.kill("SIGTERM");
      return exited;
    },
    // After stop(): [{ queue, document, pages: [PNG paths] }] in the order printed.
    jobs() {
      const jobs = [];
      for (let j = 1; existsSync(join(work, `job${j}.txt`)); j++) {
        const fields = Object.fromEntries(readFileSync(join(work, `job${j}.txt`), "latin1").trim().split("\n")
          .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]));
        const pages = [];
        for (let p = 1; existsSync(join(work, `job${j}-page${p}.png`)); p++) pages.push(join(work, `job${j}-page${p}.png`));
        const queue = new TextDecoder("gbk").decode(Buffer.from(fields.queue, "latin1"));
        jobs.push({ queue, document: fields.document, pages });
      }
      return jobs;
    },
  };
}
