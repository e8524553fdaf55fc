// The stylesheet's `scan-line-overlay` (a grid of faint lines every 72 px, a film grain tile at 35 %
// opacity, both masked to the window's edges by a radial ellipse) and the edge vignette over it,
// drawn once into one bitmap with the same geometry and colours as the stylesheet's rules.

const GRID_STEP = 72;
const GRID_COLOR = 'rgba(154, 170, 200, 0.022)';
const GRAIN_OPACITY = 0.35;

// The grain tile's image: the overlay's after box's background (an inline SVG).
export function overlayNoiseUrl(overlay: Element): string | null {
  const image = getComputedStyle(overlay, '::after').backgroundImage;
  const m = /^url\(["']?(.*?)["']?\)$/.exec(image ?? '');
  return m ? m[1] : null;
}

// A radial gradient filling the whole canvas with an elliptic ending shape of radii rx, ry centred
// at (cx, cy) (a circle when they are equal); `stops` as [offset, colour].
export function fillEllipse(
  ctx: CanvasRenderingContext2D,
  width: number,
  height: number,
  [cx, cy, rx, ry]: [number, number, number, number],
  stops: [number, string][],
) {
  ctx.save();
  ctx.translate(cx, cy);
  ctx.scale(1, ry / rx);
  const g = ctx.createRadialGradient(0, 0, 0, 0, 0, rx);
  for (const [offset, color] of stops) g.addColorStop(offset, color);
  ctx.fillStyle = g;
  const k = rx / ry;
  ctx.fillRect(-cx, -cy * k, width, height * k);
  ctx.restore();
}

export function drawBackdropOverlay(
  ctx: CanvasRenderingContext2D,
  grain: CanvasImageSource,
  width: number,
  height: number,
  ratio = 1,
) {
  const canvas = ctx.canvas;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.clearRect(0, 0, width, height);

  // The grid: the vertical lines' layer under the horizontal lines' layer, each line 1 px at the
  // start of its 72 px tile.
  ctx.fillStyle = GRID_COLOR;
  for (let x = 0; x < width; x += GRID_STEP) ctx.fillRect(x, 0, 1, height);
  for (let y = 0; y < height; y += GRID_STEP) ctx.fillRect(0, y, width, 1);

  const pattern = ctx.createPattern(grain, 'repeat');
  if (pattern) {
    ctx.globalAlpha = GRAIN_OPACITY;
    ctx.fillStyle = pattern;
    ctx.fillRect(0, 0, width, height);
    ctx.globalAlpha = 1;
  }

  // The mask: an ellipse of 90 % of the width and height, centred 50 % across and 45 % down,
  // transparent up to 30 % of its radius and opaque at 100 %.
  ctx.globalCompositeOperation = 'destination-in';
  fillEllipse(
    ctx,
    width,
    height,
    [0.5 * width, 0.45 * height, 0.9 * width, 0.9 * height],
    [
      [0.3, 'rgba(0, 0, 0, 0)'],
      [1, 'rgba(0, 0, 0, 1)'],
    ],
  );
  ctx.globalCompositeOperation = 'source-over';

  // The vignette: an ellipse at the centre through the corners, clear up to 45 % and a deep
  // blue-black at 70 % at the edge (the clear stop in the same colour: the stylesheet's gradient
  // blends premultiplied).
  const r = Math.SQRT2 / 2;
  fillEllipse(
    ctx,
    width,
    height,
    [0.5 * width, 0.5 * height, r * width, r * height],
    [
      [0.45, 'rgba(2, 3, 8, 0)'],
      [1, 'rgba(2, 3, 8, 0.7)'],
    ],
  );
}
