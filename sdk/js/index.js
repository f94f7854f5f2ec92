// Client library of the ORVI print service: list label printers, ask their
// resolution and status, and print labels drawn at the printer's dots.
export { createClient } from "./src/client.js";
export { labelGeometry, mmToDots } from "./src/geometry.js";
export { drawLabel } from "./src/label.js";
export { toMonochrome } from "./src/monochrome.js";
export {
  BlockedByBrowser,
  InvalidRequest,
  PrinterNotFound,
  PrintRefused,
  PrintServiceError,
  ServiceUnreachable,
  Timeout,
} from "./src/errors.js";
