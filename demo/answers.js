// Every answer and every error is shown next to the button that caused it,
// where the user is looking, in words that say what to do next.
import {
  BlockedByBrowser, InvalidRequest, PrinterNotFound, PrintRefused, ServiceUnreachable, Timeout,
} from "../sdk/js/index.js";

export function show(output, kind, text) {
  output.dataset.kind = kind;  // "ok", "error" or "busy": the colour
  output.textContent = text;
}

const sentence = (text) => text.charAt(0).toUpperCase() + text.slice(1) + (/[.!?]$/.test(text) ? "" : ".");

// In words for the person at the packing station; the error itself, with
// its class, goes to the console for the page's developer.
export function describeError(err) {
  console.error(err);
  if (err instanceof ServiceUnreachable) {
    return "ORVIPrintService is not running on this PC. Start it, then press Check again.";
  }
  if (err instanceof BlockedByBrowser) {
    return "The browser keeps this page from the print service. " +
      "Allow \"Local network access\" in the site settings, then press Check again.";
  }
  if (err instanceof PrinterNotFound) return sentence(`${err.message}: it may have been removed or renamed`);
  if (err instanceof PrintRefused) return `Not printed: ${err.reason}.`;
  if (err instanceof InvalidRequest) return sentence(err.message);
  if (err instanceof Timeout) return sentence(`no answer in time: ${err.message}`);
  return sentence(err.message);
}

// Runs `action` for a click on `button`: the button waits meanwhile, and
// the answer (the text `action` resolves to, or the error) appears in
// `output`. `onError` lets the caller react too (the state banner).
export function answerClicks(button, output, action, onError = () => {}) {
  button.addEventListener("click", async () => {
    button.disabled = true;
    show(output, "busy", "…");
    try {
      show(output, "ok", await action());
    } catch (err) {
      show(output, "error", describeError(err));
      onError(err);
    } finally {
      button.disabled = false;
    }
  });
}
