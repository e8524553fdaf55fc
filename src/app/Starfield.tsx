import { useEffect, useRef } from 'react';
import { fillEllipse } from './backdropOverlay';
import { endlessMotion } from './endlessMotion';
import { paceFrames } from './paceFrames';
import './Starfield.css';

export interface Star {
  x: number;
  y: number;
  z: number;
  size: number;
  brightness: number;
  pulse: number;
  pulseSpeed: number;
}

export const STAR_COUNT = 400;

export function createStars(
  width: number,
  height: number,
  random: () => number = Math.random,
): Star[] {
  return Array.from({ length: STAR_COUNT }, () => {
    const z = random();
    return {
      x: random() * width,
      y: random() * height,
      z,
      size: 0.3 + 1.8 * z,
      brightness: 0.2 + 0.8 * z,
      pulse: random() * Math.PI * 2,
      pulseSpeed: 0.005 + random() * 0.02,
    };
  });
}

export function starColor(z: number): string {
  const r = Math.round(180 + 40 * z);
  const g = Math.round(200 + 30 * z);
  const b = Math.min(255, Math.round(220 + 36 * z));
  return `${r}, ${g}, ${b}`;
}

// The most of the page's time the field may take. Each drawn frame repaints the whole window: on a
// composited desktop that is cheap and the field is drawn on every display frame; with software
// compositing an update can take 30 ms or more, and the field is drawn a few times a second.
export const STAR_SHARE = 0.25;

// The two faint nebula glows under the stars. They never change between frames, so they are
// drawn once into a canvas of their own below the stars (and again when the window's size
// changes): the same pixels as drawing them first on every frame.
export function drawNebula(ctx: CanvasRenderingContext2D, width: number, height: number) {
  ctx.clearRect(0, 0, width, height);
  fillEllipse(
    ctx,
    width,
    height,
    [0.3 * width, 0.4 * height, 0.5 * width, 0.5 * width],
    [
      [0, 'rgba(0, 60, 100, 0.04)'],
      [0.5, 'rgba(0, 30, 60, 0.02)'],
      [1, 'transparent'],
    ],
  );
  fillEllipse(
    ctx,
    width,
    height,
    [0.75 * width, 0.65 * height, 0.4 * width, 0.4 * width],
    [
      [0, 'rgba(100, 30, 0, 0.03)'],
      [0.6, 'rgba(50, 10, 0, 0.01)'],
      [1, 'transparent'],
    ],
  );
}

// One frame of the stars: each twinkles on by one step per display frame that the drawing stands
// for, and is drawn shifted against the pointer.
export function drawStars(
  ctx: CanvasRenderingContext2D,
  stars: Star[],
  width: number,
  height: number,
  pointer: { x: number; y: number },
  frames = 1,
) {
  ctx.clearRect(0, 0, width, height);
  const dx = pointer.x - 0.5;
  const dy = pointer.y - 0.5;
  for (const s of stars) {
    s.pulse += s.pulseSpeed * frames;
    const shift = 15 * s.z;
    const px = s.x - dx * shift;
    const py = s.y - dy * shift;
    const a = Math.min(1, s.brightness * (0.7 + 0.3 * Math.sin(s.pulse)));
    // The colour stays fixed per star; its opacity goes in as the global alpha, which spares
    // parsing a colour text twice per star and frame.
    ctx.fillStyle = `rgb(${starColor(s.z)})`;
    ctx.globalAlpha = a;
    ctx.beginPath();
    ctx.arc(px, py, s.size, 0, Math.PI * 2);
    ctx.fill();
    if (s.z > 0.6) {
      ctx.globalAlpha = 0.08 * a;
      ctx.beginPath();
      ctx.arc(px, py, 3 * s.size, 0, Math.PI * 2);
      ctx.fill();
    }
  }
  ctx.globalAlpha = 1;
}

// The animated background: 400 twinkling stars with a slight parallax against the pointer, over
// the nebula glows. Stars are plain records updated in place each frame; nothing here re-renders a
// component.
export function Starfield() {
  const nebulaRef = useRef<HTMLCanvasElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const nebula = nebulaRef.current;
    const ctx = canvas?.getContext('2d');
    const nebulaCtx = nebula?.getContext('2d');
    if (!canvas || !nebula || !ctx || !nebulaCtx) return;
    let width = window.innerWidth;
    let height = window.innerHeight;
    const size = () => {
      canvas.width = nebula.width = width;
      canvas.height = nebula.height = height;
      drawNebula(nebulaCtx, width, height);
    };
    size();
    const stars = createStars(width, height);
    const pointer = { x: 0.5, y: 0.5 };
    // The page's endless animations step with the stars while their frames are paced.
    const endless = endlessMotion();
    const frames = paceFrames((n, paced) => {
      drawStars(ctx, stars, width, height, pointer, n);
      endless.step(paced);
    }, STAR_SHARE);

    // Stars keep their relative place when the window changes size, so a grown window has stars
    // over its whole area.
    const onResize = () => {
      const w = window.innerWidth;
      const h = window.innerHeight;
      for (const s of stars) {
        s.x = (s.x / width) * w;
        s.y = (s.y / height) * h;
      }
      width = w;
      height = h;
      size();
      frames.request();
    };
    const onMove = (e: MouseEvent) => {
      pointer.x = e.clientX / width;
      pointer.y = e.clientY / height;
      frames.request();
    };
    window.addEventListener('resize', onResize);
    window.addEventListener('mousemove', onMove);

    return () => {
      frames.stop();
      endless.release();
      window.removeEventListener('resize', onResize);
      window.removeEventListener('mousemove', onMove);
    };
  }, []);

  return (
    <>
      <canvas ref={nebulaRef} className="starfield-nebula" />
      <canvas ref={canvasRef} className="starfield" />
    </>
  );
}
