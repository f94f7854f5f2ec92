// Every failure a page can meet is one of these classes, so a page tells
// them apart with instanceof and can show the service's own reason.
// Names are set explicitly: a minifier may rename the classes.

export class PrintServiceError extends Error {
  constructor(message, options) {
    super(message, options);
    this.name = "PrintServiceError";
  }
}

// Nothing answered at the service's address (not running, or another
// program answers there).
export class ServiceUnreachable extends PrintServiceError {
  constructor(message, options) {
    super(message, options);
    this.name = "ServiceUnreachable";
  }
}

// The browser did not let the page reach the loopback address.
export class BlockedByBrowser extends PrintServiceError {
  constructor(message, options) {
    super(message, options);
    this.name = "BlockedByBrowser";
  }
}

export class Timeout extends PrintServiceError {
  constructor(message, { timeoutMs, status, ...options } = {}) {
    super(message, options);
    this.name = "Timeout";
    this.timeoutMs = timeoutMs;
    // waitForQueueEmpty: the queue's last status, which says why it waited.
    this.status = status;
  }
}

// The request was refused as a request: an HTTP 4xx status, or an argument
// the library refused before sending (status undefined).
export class InvalidRequest extends PrintServiceError {
  constructor(message, { status, ...options } = {}) {
    super(message, options);
    this.name = "InvalidRequest";
    this.status = status;
  }
}

export class PrinterNotFound extends PrintServiceError {
  constructor(message, { printer, reason, ...options } = {}) {
    super(message, options);
    this.name = "PrinterNotFound";
    this.printer = printer;
    this.reason = reason;
  }
}

// The service answered "10002": it could not do what was asked.
export class PrintRefused extends PrintServiceError {
  constructor(message, { reason, ...options } = {}) {
    super(message, options);
    this.name = "PrintRefused";
    this.reason = reason;
  }
}
