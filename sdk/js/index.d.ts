// Declarations of the ORVI print service client library.

export interface ClientOptions {
  /** The service's address. Default "http://127.0.0.1:6780". */
  baseUrl?: string;
  /** How long one request may take before it fails with Timeout; 0 for no limit. Default 30000. */
  timeoutMs?: number;
  /** The fetch to use. Default: the global fetch. */
  fetch?: (input: string, init: RequestInit) => Promise<Response>;
}

/** "blocked": the browser keeps this page from the loopback address (Local Network Access). */
export type ProbeState = "running" | "not-running" | "blocked";

/** The Local Network Access permission of this page; "unsupported" where the browser has no such gate. */
export type LoopbackPermission = PermissionState | "unsupported";

export interface Printer {
  /** The queue's name, decoded from the Windows code page 936 bytes the service lists. */
  readonly name: string;
  /** The listed bytes, percent-encoded: what reaches this very queue. */
  readonly encodedName: string;
}

/** A printer as listed, or its name (sent as listed by this client, else as UTF-8). */
export type PrinterRef = Printer | string;

export interface ListOptions {
  /** Only queues of this PC (no network queues). */
  local?: boolean;
  /** Only queues not set to work offline. */
  online?: boolean;
  /** Only queues named as the supported label printer models ("ORVI", "Q52 Label Printer", "ORVI300"). */
  supported?: boolean;
  /**
   * Only label printers: the queues of the label driver that the detection service manages, whatever their
   * names ("ORVI #1", "ORVI 300DPI", ...). Service 1.1.0; an older service lists the supported names instead
   * (with a console warning).
   */
  labelPrinters?: boolean;
}

export interface Resolution {
  xDpi: number;
  yDpi: number;
  /** The queue's print quality: dpi, or a negative quality code (-1 to -4). */
  printQuality: number;
  /** The driver's default page in dots (not the label); 0 x 0 when the printer is not reachable. */
  page: { widthDots: number; heightDots: number };
}

/** A paper size in millimetres: width across the printhead, length along the feed. */
export interface PaperExtent {
  widthMm: number;
  lengthMm: number;
}

export interface Paper extends PaperExtent {
  /** The driver's name for it; "" for a size without a name. */
  name: string;
}

/** What a printer takes (service 1.1.0). */
export interface Capabilities {
  driver: string;
  /** The queue is of the label driver the detection service manages (else: named as a supported model). */
  labelPrinter: boolean;
  /** The device's own dots per inch. */
  xDpi: number;
  yDpi: number;
  printQuality: number;
  /** Dots per millimetre the service sizes a page with. */
  pageDotsPerMm: 8 | 12;
  /** Degrees the driver turns portrait counterclockwise to make landscape: 90 or 270 (0: no landscape); null: not reported. */
  landscapeRotation: number | null;
  /** The label stock loaded (the queue's default paper). */
  paper: Paper;
  /** The largest paper the driver takes; null: not reported. */
  maxPaper: PaperExtent | null;
  minPaper: PaperExtent | null;
  /** The paper sizes the driver offers. */
  papers: Paper[];
  /** The part of the default paper the printer can print on, in dots from its top-left corner. */
  printable: { x: number; y: number; widthDots: number; heightDots: number };
}

/** A label as a person holds it: upright, in millimetres. */
export interface LabelSize {
  widthMm: number;
  heightMm: number;
}

/** "auto", or the degrees the upright drawing turns clockwise into the picture the service prints. */
export type Rotation = "auto" | 0 | 90 | 180 | 270;

export interface LabelGeometryOptions {
  /** Default "auto": the side that fits across the printhead (the stock's width first) goes across. */
  rotate?: Rotation;
  /** What the printer takes (getCapabilities); without it the resolution's page stands for the stock. */
  capabilities?: Capabilities;
}

export interface LabelGeometry {
  /** The label as asked, upright. */
  label: LabelSize;
  /** Degrees the upright drawing was turned clockwise into the picture. */
  rotation: 0 | 90 | 180 | 270;
  /** The label's edge that comes out of the printer first. */
  leadingEdge: "top" | "right" | "bottom" | "left";
  /** Dots per millimetre the service sizes the page with: 12 at print quality 300 and 306, else 8. */
  dotsPerMm: 8 | 12;
  /** The upright canvas to draw on: the label in the printer's dots. */
  canvas: { widthDots: number; heightDots: number };
  /** The picture the service gets: its width runs along the feed, its height across the printhead. */
  picture: { widthDots: number; heightDots: number };
  /** The page the service makes for it, upright like the label; never larger than the label. */
  page: { widthMm: number; heightMm: number };
  /** The top-left part of the upright canvas that prints (a few dots may fall short of the label). */
  printable: { widthDots: number; heightDots: number };
}

/** The part of the canvas that prints, in dots. */
export interface DrawArea {
  x: 0;
  y: 0;
  width: number;
  height: number;
}

export type LabelContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

export type DrawLabel = (context: LabelContext, area: DrawArea, geometry: LabelGeometry) => void | Promise<void>;

/** A canvas, an ImageBitmap, an image file (Blob), a base64 data URL, or a label from drawLabel (its picture). */
export type PrintSource = HTMLCanvasElement | OffscreenCanvas | ImageBitmap | Blob | string | DrawnLabel;

export interface PrintOptions {
  /** 1 to 999 pages of one job; above 1 needs service 1.0.0. */
  copies?: number;
}

export interface PrintLabelOptions extends PrintOptions, DrawLabelOptions {}

export interface PrintLabelResult {
  /** The label as drawn, upright. */
  canvas: HTMLCanvasElement | OffscreenCanvas;
  /** The picture as sent: the label turned the way the printer feeds. */
  picture: HTMLCanvasElement | OffscreenCanvas;
  geometry: LabelGeometry;
  resolution: Resolution;
  /** What the printer takes; undefined with a service before 1.1.0. */
  capabilities: Capabilities | undefined;
  /** Whether the drawing reached outside the printable part (then also a console warning). */
  inkOutside: boolean;
}

export type PrinterStateWord =
  | "paused" | "error" | "pending-deletion" | "paper-jam" | "paper-out" | "manual-feed"
  | "paper-problem" | "offline" | "io-active" | "busy" | "printing" | "output-bin-full"
  | "not-available" | "waiting" | "processing" | "initializing" | "warming-up" | "toner-low"
  | "no-toner" | "page-punt" | "user-intervention" | "out-of-memory" | "door-open"
  | "server-unknown" | "power-save" | "work-offline";

export interface PrinterStatus {
  /** False when the queue is set to work offline or the spooler reports it offline. */
  online: boolean;
  paused: boolean;
  /** The spooler's states as stable words; a newer service may add words. */
  states: Array<PrinterStateWord | (string & {})>;
  /** Jobs waiting in the queue. */
  jobs: number;
}

export interface WaitOptions {
  /** Default 60000. */
  timeoutMs?: number;
  /** Time between two status requests. Default 500. */
  intervalMs?: number;
}

export interface Client {
  readonly baseUrl: string;
  /** Whether the service answers this page; never rejects. */
  probe(): Promise<ProbeState>;
  loopbackPermission(): Promise<LoopbackPermission>;
  /** The service's version, or null for a service before 1.0.0. */
  version(): Promise<string | null>;
  listPrinters(options?: ListOptions): Promise<Printer[]>;
  getResolution(printer: PrinterRef): Promise<Resolution>;
  /** Needs service 1.0.0. */
  getPrinterStatus(printer: PrinterRef): Promise<PrinterStatus>;
  /** What the printer takes: its driver, dots, stock and papers. Needs service 1.1.0 (older: InvalidRequest). */
  getCapabilities(printer: PrinterRef): Promise<Capabilities>;
  /** Waits for this client's prints to be sent, then for the queue to hold no job. Needs service 1.0.0. */
  waitForQueueEmpty(printer: PrinterRef, options?: WaitOptions): Promise<PrinterStatus>;
  /** Resolves when the job reached the spooler (service 1.0.0; older services answer success for every request). */
  print(printer: PrinterRef, source: PrintSource, options?: PrintOptions): Promise<void>;
  printLabel(printer: PrinterRef, size: LabelSize, draw: DrawLabel, options?: PrintLabelOptions): Promise<PrintLabelResult>;
}

export function createClient(options?: ClientOptions): Client;

/** A length in millimetres in dots at a resolution in dots per inch, rounded to nearest. */
export function mmToDots(mm: number, dpi: number): number;

/** The resolution labelGeometry and drawLabel need; `page` stands for the stock without capabilities. */
export type LabelResolution = Pick<Resolution, "xDpi" | "yDpi" | "printQuality"> & Partial<Pick<Resolution, "page">>;

/** How a label turns into the picture the service prints, and the part of it that prints. */
export function labelGeometry(resolution: LabelResolution, size: LabelSize, options?: LabelGeometryOptions): LabelGeometry;

export interface DrawLabelOptions extends LabelGeometryOptions {
  /** Reduce the drawing to black and white dots. Default true. */
  monochrome?: boolean;
  /** Lightness (0-256) below which a pixel becomes black. Default 128. */
  threshold?: number;
}

export interface DrawnLabel {
  /** The label as drawn, upright: what a preview shows. */
  canvas: HTMLCanvasElement | OffscreenCanvas;
  /** The picture to print, one pixel per printer dot: print(printer, label) sends it. */
  picture: HTMLCanvasElement | OffscreenCanvas;
  geometry: LabelGeometry;
  /** Whether the drawing reached outside the printable part. */
  inkOutside: boolean;
}

/** The label printLabel would print, drawn but not printed: show label.canvas, then print(printer, label). */
export function drawLabel(resolution: LabelResolution, size: LabelSize, draw: DrawLabel,
  options?: DrawLabelOptions): Promise<DrawnLabel>;

/** Turns every pixel black or white by a threshold on its lightness over white, in place. */
export function toMonochrome<T extends { data: Uint8ClampedArray; width: number; height: number }>(image: T, threshold?: number): T;

export class PrintServiceError extends Error {}
/** Nothing answers at the service's address. */
export class ServiceUnreachable extends PrintServiceError {}
/** The browser keeps this page from the loopback address. */
export class BlockedByBrowser extends PrintServiceError {}
export class Timeout extends PrintServiceError {
  readonly timeoutMs: number | undefined;
  /** For waitForQueueEmpty: the queue's last status. */
  readonly status: PrinterStatus | undefined;
}
/** An HTTP 4xx answer (status), or a call the library refused before sending (status undefined). */
export class InvalidRequest extends PrintServiceError {
  readonly status: number | undefined;
}
export class PrinterNotFound extends PrintServiceError {
  readonly printer: string | undefined;
  readonly reason: string;
}
/** The service answered "10002"; reason is its own words. */
export class PrintRefused extends PrintServiceError {
  readonly reason: string;
}
