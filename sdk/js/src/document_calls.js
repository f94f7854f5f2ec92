// printDocument and renderDocument: a carrier's PDF or picture file as
// labels, through the client's own requests and print queue.
import { canvasToDataUrl } from "./source.js";
import { documentOptions, openDocument, readDocument } from "./document_options.js";
import { documentTarget, openJob, runPages } from "./document_pages.js";

// What a printed page reports: where its content went and what to know,
// without the canvases (a batch of hundreds would keep them all).
const printedPage = ({ page, geometry, placement, warnings }) => ({ page, geometry, placement, warnings });

// `client`: the client's labelPrinter, printerQuery, copiesQuery, sendPrint
// and its print queue.
export function documentCalls({ labelPrinter, printerQuery, copiesQuery, sendPrint, prints }) {
  // The document is read at once (a page may reuse its buffer).
  function read(source) {
    const bytes = readDocument(source);
    bytes.catch(() => {});  // awaited later; not an unhandled rejection meanwhile
    return bytes;
  }
  // PDF.js opens the file while the service is asked for the printer: the
  // two do not wait on each other. A document opened for a printer that
  // cannot be used is closed again.
  async function prepare(printer, bytes, settings) {
    const opening = bytes.then((b) => openDocument(b, settings.pdfjs));
    opening.catch(() => {});
    let target;
    try {
      target = documentTarget(await labelPrinter(printer), settings);
    } catch (err) {
      opening.then((doc) => doc.close(), () => {});
      throw err;
    }
    return { target, job: await openJob(await opening, settings, target) };
  }

  return {
    async renderDocument(printer, source, options = {}) {
      printerQuery(printer);
      const settings = documentOptions(options);
      const { target, job } = await prepare(printer, read(source), settings);
      const pages = await runPages(job, async (page) => page, settings.onProgress);
      return { pages, pageCount: job.pageCount, resolution: target.resolution, capabilities: target.capabilities };
    },

    // The pages stay together in the client's print queue; a failure
    // carries the pages printed before it as `printed`.
    printDocument(printer, source, options = {}) {
      let query, copies, settings;
      try {
        query = printerQuery(printer);
        copies = copiesQuery(options.copies);
        settings = documentOptions(options);
      } catch (err) {
        return Promise.reject(err);
      }
      const bytes = read(source);
      return prints.run(async () => {
        const { target, job } = await prepare(printer, bytes, settings);
        const printed = [];
        const send = async (page) => {
          await sendPrint(query, copies, await canvasToDataUrl(page.picture), printer);
          return printedPage(page);
        };
        try {
          await runPages(job, send, settings.onProgress, printed);
        } catch (err) {
          if (err && typeof err === "object") err.printed = printed;
          throw err;
        }
        return { pages: printed, pageCount: job.pageCount, resolution: target.resolution, capabilities: target.capabilities };
      });
    },
  };
}
