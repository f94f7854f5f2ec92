// The demo page: the print service's state, the printers with their
// status, a label drawn at the chosen queue's dots, and its print, all
// through the client library.
import { BlockedByBrowser, createClient, ServiceUnreachable, Timeout } from "../sdk/js/index.js";
import { answerClicks, describeError, show } from "./answers.js";
import { parsePages, previewCarrierPage, printCarrierLabels } from "./carrier.js";
import { imageLabel, renderPreview, sampleLabel } from "./label.js";
import { listPrinters, statusWords } from "./printers.js";
import { checkService, showState } from "./service_state.js";

const $ = (id) => document.getElementById(id);
const serviceUrl = new URLSearchParams(location.search).get("service") || undefined;
const client = createClient({ baseUrl: serviceUrl });

let chosen = null;      // { printer, resolution, capabilities }
let label = null;       // what drawLabel gave for the preview
let imageBitmap = null; // the image file, once one is chosen
let carrier = null;     // { file, pageCount } of the carrier file, once one is shown

// A failure that says the service is out of reach updates the banner too,
// and greys the printer table: its statuses are no longer current.
function onError(err) {
  if (err instanceof ServiceUnreachable) showState($("state"), "not-running");
  if (err instanceof BlockedByBrowser) showState($("state"), "blocked");
  if (err instanceof ServiceUnreachable || err instanceof BlockedByBrowser) $("printers").classList.add("stale");
}

function labelSize() {
  return { widthMm: Number($("label-width").value), heightMm: Number($("label-height").value) };
}

// A size chosen from the list fills in width and height; sizes typed in
// show as "custom" unless they are one of the list.
function pickSize() {
  const value = $("label-size").value;
  if (value !== "custom") [$("label-width").value, $("label-height").value] = value.split("x");
  redraw();
}
function typeSize() {
  const typed = `${Number($("label-width").value)}x${Number($("label-height").value)}`;
  const known = [...$("label-size").options].some((o) => o.value === typed);
  $("label-size").value = known ? typed : "custom";
  redraw();
}

function drawFunction() {
  const useImage = document.querySelector("input[name=content]:checked").value === "image";
  return useImage && imageBitmap ? imageLabel(imageBitmap) : sampleLabel($("label-text").value);
}

async function redraw() {
  if (!chosen) return;
  try {
    label = await renderPreview({ canvas: $("label"), overlay: $("printable"), caption: $("geometry"), feed: $("feed") },
      chosen, labelSize(), drawFunction());
    $("print").disabled = false;
  } catch (err) {
    label = null;
    $("print").disabled = true;
    // No preview of a label that would not print.
    for (const canvas of [$("label"), $("printable")]) canvas.width = canvas.height = 1;
    $("feed").textContent = "";
    $("geometry").textContent = describeError(err);
  }
}

// The printer's width and the stock it has loaded, from a service that
// tells them (1.1.0); else its resolution alone.
function describePrinter(printer, resolution, capabilities) {
  const dots = `${printer.name}: ${resolution.xDpi} × ${resolution.yDpi} dpi, print quality ${resolution.printQuality}`;
  if (!capabilities) return `${dots}; the driver's default page is ${resolution.page.widthDots} × ${resolution.page.heightDots} dots.`;
  const { maxPaper, paper, labelPrinter } = capabilities;
  const kind = labelPrinter ? "a label printer" : "not a label printer";
  const width = maxPaper ? `takes labels up to ${maxPaper.widthMm} mm across` : "reports no largest paper";
  const stock = `${paper.name ? paper.name + ", " : ""}${paper.widthMm} × ${paper.lengthMm} mm`;
  return `${dots}; ${kind} (${capabilities.driver}) that ${width}, with ${stock} loaded.`;
}

async function choose(printer) {
  chosen = null;
  $("print").disabled = true;
  try {
    const resolution = await client.getResolution(printer);
    const capabilities = await client.getCapabilities(printer).catch(() => undefined);
    chosen = { printer, resolution, capabilities };
    $("resolution").textContent = describePrinter(printer, resolution, capabilities);
    await redraw();
    await previewCarrier();
  } catch (err) {
    $("resolution").textContent = describeError(err);
    onError(err);
  }
}

async function list() {
  const filters = { local: $("only-local").checked, online: $("only-online").checked, labelPrinters: $("only-label-printers").checked };
  const count = await listPrinters(client, $("printers"), filters, choose);
  $("printers").classList.remove("stale");
  return count === 0 ? "No printer matches these filters." : `${count} printer(s) listed.`;
}

async function print() {
  const { printer } = chosen;
  const copies = Number($("copies").value);
  await client.print(printer, label, { copies });
  const sent = `Sent to ${printer.name}: the job reached the spooler (${copies} ${copies === 1 ? "copy" : "copies"}).`;
  show($("print-answer"), "ok", sent + " Waiting for the queue…");
  try {
    const status = await client.waitForQueueEmpty(printer, { timeoutMs: 20000, intervalMs: 500 });
    return `${sent} The queue is empty: the label has gone to the printer (${statusWords(status).join(", ")}).`;
  } catch (err) {
    if (!(err instanceof Timeout)) return `${sent} Its queue's status could not be read: ${describeError(err)}`;
    return `${sent} Still in the queue after 20 s (${statusWords(err.status).join(", ")}): check the printer.`;
  }
}

async function checkAgain() {
  const state = await checkService(client, $("state"));
  if (state === "running") $("list").click();
  return state;
}

// The carrier file's chosen page as the chosen printer would print it.
async function previewCarrier() {
  const file = $("carrier-file").files[0];
  if (!chosen || !file) return;
  $("carrier-print").disabled = true;
  const pageNumber = Number($("carrier-page").value) || 1;
  try {
    const pageCount = await previewCarrierPage(client, chosen.printer, file, pageNumber,
      { canvas: $("carrier-preview"), caption: $("carrier-geometry") });
    if (!carrier || carrier.file !== file) {
      $("carrier-page").replaceChildren(...Array.from({ length: pageCount }, (_, i) => new Option(String(i + 1))));
    }
    carrier = { file, pageCount };
    $("carrier-print").disabled = false;
  } catch (err) {
    carrier = null;
    $("carrier-preview").width = $("carrier-preview").height = 1;
    $("carrier-geometry").textContent = describeError(err);
    onError(err);
  }
}

function chooseCarrierFile() {
  carrier = null;
  $("carrier-page").replaceChildren();
  previewCarrier();
}

async function printCarrier() {
  const pages = parsePages($("carrier-pages").value, carrier.pageCount);
  return printCarrierLabels(client, chosen.printer, carrier.file, pages, $("carrier-progress"));
}

function loadImage() {
  const file = $("image-file").files[0];
  if (!file) return;
  createImageBitmap(file).then((bitmap) => {
    imageBitmap = bitmap;
    document.querySelector("input[name=content][value=image]").checked = true;
    redraw();
  }, () => { $("geometry").textContent = `${file.name} is not an image this browser can read.`; });
}

$("service-url").textContent = client.baseUrl;
answerClicks($("list"), $("list-answer"), list, onError);
answerClicks($("print"), $("print-answer"), print, onError);
answerClicks($("carrier-print"), $("carrier-answer"), printCarrier, onError);
$("carrier-file").addEventListener("change", chooseCarrierFile);
$("carrier-page").addEventListener("change", previewCarrier);
$("check-again").addEventListener("click", checkAgain);
$("label-size").addEventListener("change", pickSize);
for (const id of ["label-width", "label-height"]) $(id).addEventListener("input", typeSize);
$("label-text").addEventListener("input", redraw);
for (const radio of document.querySelectorAll("input[name=content]")) radio.addEventListener("change", redraw);
$("image-file").addEventListener("change", loadImage);
checkAgain();
