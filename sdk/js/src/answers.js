// Turns the service's answer into its payload, or into the typed error a
// page tests with instanceof. Success and refusal show in "statusCode"
// ("10001" / "10002"); an HTTP error status means the request itself was
// refused.
import { InvalidRequest, PrinterNotFound, PrintRefused, ServiceUnreachable } from "./errors.js";
import { parseAnswerBytes } from "./names.js";

const HTTP_REASONS = {
  400: "the service could not read the request",
  403: "the service does not take requests from this page (its origin is not allowed, or the address is not 127.0.0.1)",
  404: "the service has no such endpoint: it is older than this call needs",
  413: "the request is larger than the service takes",
  431: "the request's headers are larger than the service takes",
};

export function unexpectedAnswer(what) {
  return new ServiceUnreachable(`the program at the service's address does not answer ${what} as ORVIPrintService does`);
}

// `printer` names the queue in messages.
export function readAnswer({ status, bytes }, { printer } = {}) {
  if (status >= 400 && status < 500) {
    throw new InvalidRequest(`${HTTP_REASONS[status] || "the service refused the request"} (HTTP ${status})`, { status });
  }
  if (status < 200 || status >= 300) {
    throw new ServiceUnreachable(`the service failed to answer (HTTP ${status})`);
  }
  let answer;
  try {
    answer = parseAnswerBytes(bytes);
  } catch {
    throw unexpectedAnswer("with JSON");
  }
  if (!answer || typeof answer !== "object" || !("resultInfo" in answer)) throw unexpectedAnswer("with its envelope");
  if (answer.statusCode === "10002") {
    const reason = typeof answer.resultInfo === "string" ? answer.resultInfo : "no reason given";
    if (reason === "Failed to open printer") {
      throw new PrinterNotFound(`no printer queue named "${printer}"`, { printer, reason });
    }
    throw new PrintRefused(printer === undefined ? reason : `${printer}: ${reason}`, { reason });
  }
  return answer.resultInfo;
}
