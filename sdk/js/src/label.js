// A label drawn at a queue's dots: the canvas of the picture the service
// should get for a label size, white, drawn on by the page, reduced to
// black and white dots. printLabel prints it; a page that shows a preview
// first draws it with drawLabel and prints the same canvas.
import { InvalidRequest } from "./errors.js";
import { labelGeometry } from "./geometry.js";
import { inkOutside, toMonochrome } from "./monochrome.js";
import { makeCanvas } from "./source.js";

export async function drawLabel(resolution, size, draw, { monochrome = true, threshold = 128 } = {}) {
  if (typeof draw !== "function") throw new InvalidRequest("a label needs a draw function");
  const geometry = labelGeometry(resolution, size);
  const { widthDots, heightDots } = geometry.picture;
  const canvas = makeCanvas(widthDots, heightDots);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  context.fillStyle = "#fff";
  context.fillRect(0, 0, widthDots, heightDots);
  context.fillStyle = "#000";
  context.strokeStyle = "#000";
  const area = { x: 0, y: 0, width: geometry.printable.widthDots, height: geometry.printable.heightDots };
  await draw(context, area, geometry);
  const image = context.getImageData(0, 0, widthDots, heightDots);
  if (monochrome) {
    toMonochrome(image, threshold);
    context.putImageData(image, 0, 0);
  }
  return { canvas, geometry, inkOutside: inkOutside(image, geometry.printable) };
}
