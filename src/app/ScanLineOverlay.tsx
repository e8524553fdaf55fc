import { useEffect, useRef } from 'react';
import { drawBackdropOverlay, overlayNoiseUrl } from './backdropOverlay';

// Marks the document once the grid, film grain and edge vignette are drawn into the overlay's
// canvas, so that the stylesheet stops painting them itself.
export const PRERENDERED_CLASS = 'backdrop-prerendered';

// The grid and film grain over the starfield, with the edge vignette. The stylesheet's
// `scan-line-overlay` look draws them until this component has drawn the same picture once into a
// bitmap: the masked grid and grain and the vignette gradient are costly to paint, and every
// repaint of anything under them (a twinkle, a pulsing dot) paints them again.
export function ScanLineOverlay() {
  const overlayRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const overlay = overlayRef.current;
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext('2d');
    if (!overlay || !canvas || !ctx) return;
    const url = overlayNoiseUrl(overlay);
    if (!url) return;
    const noise = new Image();
    let frame = 0;
    let alive = true;
    const draw = () => {
      frame = 0;
      const ratio = window.devicePixelRatio || 1;
      drawBackdropOverlay(ctx, noise, window.innerWidth, window.innerHeight, ratio);
      document.documentElement.classList.add(PRERENDERED_CLASS);
    };
    const onResize = () => {
      if (!frame) frame = requestAnimationFrame(draw);
    };
    noise.onload = () => {
      if (!alive) return;
      draw();
      window.addEventListener('resize', onResize);
    };
    noise.src = url;
    return () => {
      alive = false;
      cancelAnimationFrame(frame);
      window.removeEventListener('resize', onResize);
      document.documentElement.classList.remove(PRERENDERED_CLASS);
    };
  }, []);

  return (
    <div ref={overlayRef} className="scan-line-overlay" aria-hidden="true">
      <canvas ref={canvasRef} className="scan-line-bitmap" />
    </div>
  );
}
