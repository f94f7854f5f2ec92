// GetPrinterCapabilities in the library's terms: sizes in millimetres
// (the service gives tenths), each paper's width across the printhead and
// its length along the feed.
import { unexpectedAnswer } from "./answers.js";
import { decodeName } from "./names.js";

const isInt = (n) => Number.isInteger(n);
const isExtent = (e) => e !== null && typeof e === "object" && isInt(e.width) && isInt(e.length);
const isPaper = (p) => isExtent(p) && typeof p.name === "string";

const extent = (e) => (e === null ? null : { widthMm: e.width / 10, lengthMm: e.length / 10 });
const paper = (p) => ({ name: decodeName(p.name), widthMm: p.width / 10, lengthMm: p.length / 10 });

function wellFormed(info) {
  if (!info || typeof info !== "object") return false;
  const numbers = ["xDpi", "yDpi", "printQuality", "pageDotsPerMm"];
  const area = info.printable;
  return typeof info.driver === "string" && typeof info.labelPrinter === "boolean" &&
    numbers.every((key) => isInt(info[key])) &&
    (info.landscapeRotation === null || isInt(info.landscapeRotation)) &&
    isPaper(info.paper) && (info.maxPaper === null || isExtent(info.maxPaper)) &&
    (info.minPaper === null || isExtent(info.minPaper)) &&
    Array.isArray(info.papers) && info.papers.every(isPaper) &&
    area && ["x", "y", "width", "height"].every((key) => isInt(area[key]));
}

export function capabilitiesFrom(info) {
  if (!wellFormed(info)) throw unexpectedAnswer("GetPrinterCapabilities");
  return {
    driver: decodeName(info.driver),
    labelPrinter: info.labelPrinter,
    xDpi: info.xDpi,
    yDpi: info.yDpi,
    printQuality: info.printQuality,
    pageDotsPerMm: info.pageDotsPerMm,
    landscapeRotation: info.landscapeRotation,
    paper: paper(info.paper),
    maxPaper: extent(info.maxPaper),
    minPaper: extent(info.minPaper),
    papers: info.papers.map(paper),
    printable: { x: info.printable.x, y: info.printable.y, widthDots: info.printable.width,
      heightDots: info.printable.height },
  };
}
