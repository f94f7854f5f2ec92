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

/**
 * A canvas, an ImageBitmap, an image file (Blob), a base64 data URL, or a label from drawLabel or a page from
 * renderDocument (its picture).
 */
export type PrintSource = HTMLCanvasElement | OffscreenCanvas | ImageBitmap | Blob | string | DrawnLabel | RenderedPage;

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

/** A carrier's file: a PDF or a picture (PNG, GIF, JPEG, BMP, WebP), told by its content; a string or URL is fetched. */
export type DocumentSource = Blob | ArrayBuffer | ArrayBufferView | string | URL;

/** A part of a page in millimetres from its top-left corner, the page as a viewer shows it. */
export interface CropBox {
  xMm: number;
  yMm: number;
  widthMm: number;
  heightMm: number;
}

export interface DocumentProgress {
  /** Pages done so far (printed, or rendered). */
  done: number;
  total: number;
  /** The page just done, numbered from 1 in the document. */
  page: number;
}

export interface DocumentOptions {
  /** Page numbers from 1, in the order to print. Default: every page in order. */
  pages?: number[];
  /** The label stock, upright; "auto" (default): the paper loaded in the printer. */
  label?: "auto" | LabelSize;
  /** The upright label's turn for the printer, as printLabel; default "auto". */
  rotate?: Rotation;
  /** The content's clockwise turn onto the upright label; "auto" (default): a quarter when that fills the label better. */
  contentRotate?: Rotation;
  /** "auto" (default): the page, or the label found on a larger sheet; "none": the whole page; or a box of the page. */
  crop?: "auto" | "none" | CropBox;
  /** "contain" (default): as large as fits, aspect kept, centred; "none": the content's own size. */
  fit?: "contain" | "none";
  /** "threshold" (default): black below `threshold`, for line art and barcodes; "dither": error diffusion; "none": greys. */
  monochrome?: "threshold" | "dither" | "none";
  /** Lightness (0-256) below which a dot is black. Default 128. */
  threshold?: number;
  /** Called after each page is printed (printDocument) or rendered (renderDocument). */
  onProgress?: (progress: DocumentProgress) => void;
  /** PDF.js (pdfjs-dist), or a function that loads it; default: the page's own, or "pdfjs-dist" from its import map. */
  pdfjs?: object | (() => object | Promise<object>);
}

export interface PrintDocumentOptions extends DocumentOptions, PrintOptions {}

export type DocumentWarningCode = "content-outside" | "raster-scaled" | "page-empty" | "ink-left-out";

export interface DocumentWarning {
  /**
   * "content-outside": ink beyond the label or the printed part (not printed); "raster-scaled": a picture was
   * resampled to other dots; "page-empty": nothing on the page prints; "ink-left-out": crop "auto" left other ink out.
   */
  code: DocumentWarningCode;
  message: string;
}

/** Where a page's content went on the upright label. */
export interface ContentPlacement {
  /** Degrees the content was turned clockwise onto the label. */
  contentRotation: 0 | 90 | 180 | 270;
  /** The part of the page used, in millimetres (to a tenth). */
  crop: CropBox;
  /** Millimetres on the label per millimetre of the page (1: its own size). */
  scale: number;
  /** The content's place on the label's canvas, in dots (it may reach beyond the canvas with fit "none"). */
  x: number;
  y: number;
  widthDots: number;
  heightDots: number;
}

export interface PrintedPage {
  /** The page's number in the document. */
  page: number;
  geometry: LabelGeometry;
  placement: ContentPlacement;
  warnings: DocumentWarning[];
}

export interface RenderedPage extends PrintedPage {
  /** The label upright, dot for dot as it prints: what a preview shows. */
  canvas: HTMLCanvasElement | OffscreenCanvas;
  /** The picture as it would be sent, turned the way the printer feeds; print(printer, page) sends it. */
  picture: HTMLCanvasElement | OffscreenCanvas;
}

export interface PrintDocumentResult {
  pages: PrintedPage[];
  /** The document's number of pages (a picture file has one). */
  pageCount: number;
  resolution: Resolution;
  capabilities: Capabilities | undefined;
}

export interface RenderDocumentResult {
  pages: RenderedPage[];
  /** The document's number of pages, to offer the others (render them with `pages`). */
  pageCount: number;
  resolution: Resolution;
  capabilities: Capabilities | undefined;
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
  /**
   * A carrier's PDF or picture file as labels, one job per page, in order. Rejects with the library's errors; one
   * that stops the document midway carries the pages printed before it as `printed`.
   */
  printDocument(printer: PrinterRef, source: DocumentSource, options?: PrintDocumentOptions): Promise<PrintDocumentResult>;
  /** The labels printDocument would print, not printed: each page's upright canvas and turned picture. */
  renderDocument(printer: PrinterRef, source: DocumentSource, options?: DocumentOptions): Promise<RenderDocumentResult>;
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

export class PrintServiceError extends Error {
  /** printDocument: the pages printed before the failure. */
  readonly printed: PrintedPage[] | undefined;
}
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
