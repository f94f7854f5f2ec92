// A page's use of every export, as a web developer would write it; tsc checks
// it against the declarations, and the lines marked as expected errors must
// stay errors.
import {
  BlockedByBrowser, createClient, drawLabel, InvalidRequest, labelGeometry, mmToDots, PrinterNotFound, PrintRefused,
  PrintServiceError, ServiceUnreachable, Timeout, toMonochrome,
} from "orvi-print-client";
import type {
  Capabilities, Client, DocumentProgress, DocumentWarning, DrawArea, DrawnLabel, LabelContext, LabelGeometry, Printer,
  PrinterStatus, PrintDocumentResult, PrintLabelResult, ProbeState, RenderDocumentResult, Resolution,
} from "orvi-print-client";

const client: Client = createClient({ baseUrl: "http://127.0.0.1:6780", timeoutMs: 10000 });
createClient();
createClient({ fetch: (input, init) => fetch(input, init) });

function explain(err: unknown): string {
  if (err instanceof BlockedByBrowser) return "allow this site to reach apps on this device";
  if (err instanceof ServiceUnreachable) return "start ORVIPrintService";
  if (err instanceof Timeout) return `no answer in ${err.timeoutMs} ms; jobs waiting: ${err.status?.jobs ?? "?"}`;
  if (err instanceof InvalidRequest) return `wrong request (HTTP ${err.status ?? "not sent"})`;
  if (err instanceof PrinterNotFound) return `no printer ${err.printer}: ${err.reason}`;
  if (err instanceof PrintRefused) return `refused: ${err.reason}`;
  if (err instanceof PrintServiceError) return err.message;
  return String(err);
}

async function printShippingLabel(): Promise<void> {
  const state: ProbeState = await client.probe();
  if (state === "blocked" && (await client.loopbackPermission()) === "prompt") return;
  // @ts-expect-error: not a probe state
  if (state === "offline") return;

  const version: string | null = await client.version();
  const printers: Printer[] = await client.listPrinters({ labelPrinters: true, online: true });
  await client.listPrinters({ supported: true });
  const printer = printers[0];
  if (!printer || version === null) return;

  const resolution: Resolution = await client.getResolution(printer);
  const capabilities: Capabilities = await client.getCapabilities(printer);
  const across: number | undefined = capabilities.maxPaper?.widthMm;
  console.log(across, capabilities.paper.name, capabilities.paper.widthMm, capabilities.labelPrinter);
  const geometry: LabelGeometry = labelGeometry(resolution, { widthMm: 101.6, heightMm: 152.4 }, { capabilities });
  labelGeometry(resolution, { widthMm: 50, heightMm: 30 }, { rotate: 90 });
  // @ts-expect-error: a quarter turn at most, in steps of 90
  labelGeometry(resolution, { widthMm: 50, heightMm: 30 }, { rotate: 45 });
  const turned: 0 | 90 | 180 | 270 = geometry.rotation;
  console.log(turned, geometry.leadingEdge, geometry.canvas.widthDots, geometry.picture.widthDots);
  const margin: number = mmToDots(2, resolution.xDpi);
  const dotsPerMm: 8 | 12 = geometry.dotsPerMm;

  const result: PrintLabelResult = await client.printLabel(printer, { widthMm: 50, heightMm: 30 },
    (ctx: LabelContext, area: DrawArea, g: LabelGeometry) => {
      ctx.font = `${Math.round(area.height / 4)}px sans-serif`;
      ctx.fillText("ORVI 12345", margin, area.height / 2, g.printable.widthDots - 2 * margin);
    }, { copies: 2, monochrome: true, threshold: 140, rotate: "auto" });
  if (result.inkOutside) console.log(result.geometry.printable, dotsPerMm, result.picture.width, result.capabilities?.driver);

  const preview: DrawnLabel = await drawLabel(resolution, { widthMm: 40, heightMm: 20 }, (ctx) => ctx.fillRect(0, 0, 8, 8),
    { threshold: 100, capabilities });
  document.body.append(preview.canvas as HTMLCanvasElement);
  await client.print(printer, preview);

  const canvas = document.createElement("canvas");
  const ctx = canvas.getContext("2d");
  if (ctx) toMonochrome(ctx.getImageData(0, 0, canvas.width, canvas.height), 100);
  await client.print("ORVI", canvas, { copies: 3 });
  await client.print(printer, await createImageBitmap(canvas));
  await client.print(printer, new Blob([]));
  await client.print(printer, canvas.toDataURL("image/png"));
  // @ts-expect-error: a number is no picture
  await client.print(printer, 42);
  // @ts-expect-error: copies is a number
  await client.print(printer, canvas, { copies: "3" });
  // @ts-expect-error: a label size is in millimetres
  await client.printLabel(printer, { width: 50, height: 30 }, () => {});

  await printCarrierLabels(printer);

  const status: PrinterStatus = await client.getPrinterStatus(printer);
  const words: string[] = status.states;
  if (!status.online || status.paused || words.includes("paper-out")) return;
  const empty: PrinterStatus = await client.waitForQueueEmpty(printer, { timeoutMs: 30000, intervalMs: 250 });
  console.log(empty.jobs === 0, client.baseUrl);
}

// A carrier's files: a PDF from a file input, a picture by URL, pages shown first.
async function printCarrierLabels(printer: Printer): Promise<void> {
  const input = document.querySelector("input[type=file]") as HTMLInputElement;
  const file = input.files?.[0];
  if (!file) return;
  const shown: number[] = [];
  const result: PrintDocumentResult = await client.printDocument(printer, file, {
    pages: [1, 3], label: "auto", rotate: "auto", contentRotate: 90, crop: "auto", fit: "contain", monochrome: "threshold",
    threshold: 140, copies: 2, onProgress: (p: DocumentProgress) => shown.push(p.done / p.total),
    pdfjs: () => import("pdfjs-dist" as string),
  });
  const warnings: DocumentWarning[] = result.pages.flatMap((p) => p.warnings);
  console.log(warnings.filter((w) => w.code === "raster-scaled").length, result.pages[0]?.placement.scale, shown);
  await client.printDocument("ORVI", await file.arrayBuffer(), { label: { widthMm: 101.6, heightMm: 152.4 },
    crop: { xMm: 10, yMm: 10, widthMm: 150, heightMm: 100 }, fit: "none", monochrome: "dither" });
  await client.printDocument(printer, new URL("https://carrier.example/label.gif"));
  const preview: RenderDocumentResult = await client.renderDocument(printer, "/labels/label.pdf", { crop: "none" });
  for (const page of preview.pages) {
    document.body.append(page.canvas as HTMLCanvasElement);
    await client.print(printer, page);
  }
  // @ts-expect-error: crop "auto", "none" or a box
  await client.printDocument(printer, file, { crop: "label" });
  // @ts-expect-error: a document, not a number
  await client.renderDocument(printer, 42);
  try {
    await client.printDocument(printer, file);
  } catch (err) {
    if (err instanceof InvalidRequest) console.log(err.printed?.length ?? 0);
  }
}

printShippingLabel().catch((err) => console.log(explain(err)));
