// A label drawn at a queue's dots: an upright canvas the size of the label,
// white, drawn on by the page, reduced to black and white dots, then turned
// into the picture the service prints. printLabel prints it; a page that
// shows a preview first draws it with drawLabel, shows the upright canvas
// and prints the picture.
import { InvalidRequest } from "./errors.js";
import { labelGeometry } from "./geometry.js";
import { inkOutside, toMonochrome } from "./monochrome.js";
import { makeCanvas } from "./source.js";

// Where the upright canvas's top-left corner goes in the picture, and the
// turn: the printed part of the canvas (its top-left) lands on the printed
// part of the picture (its top-left) whichever way it is turned.
function placement(rotation, printedAlong, printedAcross) {
  switch (rotation) {
    case 90: return { x: printedAlong, y: 0 };
    case 180: return { x: printedAlong, y: printedAcross };
    case 270: return { x: 0, y: printedAcross };
    default: return { x: 0, y: 0 };
  }
}

// The picture the service gets: the upright canvas turned `rotation`
// degrees clockwise, on white.
export function turnIntoPicture(canvas, geometry) {
  const { rotation, picture, printable } = geometry;
  const [along, across] = rotation === 0 || rotation === 180
    ? [printable.widthDots, printable.heightDots]
    : [printable.heightDots, printable.widthDots];
  const turned = makeCanvas(picture.widthDots, picture.heightDots);
  const context = turned.getContext("2d");
  context.imageSmoothingEnabled = false;
  context.fillStyle = "#fff";
  context.fillRect(0, 0, picture.widthDots, picture.heightDots);
  const at = placement(rotation, along, across);
  context.translate(at.x, at.y);
  context.rotate((rotation * Math.PI) / 180);
  context.drawImage(canvas, 0, 0);
  return turned;
}

export async function drawLabel(resolution, size, draw, options = {}) {
  const { monochrome = true, threshold = 128, rotate, capabilities } = options;
  if (typeof draw !== "function") throw new InvalidRequest("a label needs a draw function");
  const geometry = labelGeometry(resolution, size, { rotate, capabilities });
  const { widthDots, heightDots } = geometry.canvas;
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
  return { canvas, picture: turnIntoPicture(canvas, geometry), geometry, inkOutside: inkOutside(image, geometry.printable) };
}
