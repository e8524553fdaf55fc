import { useEffect, useRef } from 'react';

interface Star {
  x: number;
  y: number;
  z: number;
  size: number;
  brightness: number;
  pulse: number;
  pulseSpeed: number;
}

export const STAR_COUNT = 400;

export function createStars(width: number, height: number, random: () => number = Math.random): Star[] {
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

// The animated background: 400 twinkling stars with a slight parallax against the pointer. Stars
// are plain records updated in place each frame; nothing here re-renders a component.
export function Starfield() {
  const canvasRef = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext('2d');
    if (!canvas || !ctx) return;
    let width = window.innerWidth;
    let height = window.innerHeight;
    canvas.width = width;
    canvas.height = height;
    const stars = createStars(width, height);
    const pointer = { x: 0.5, y: 0.5 };

    // Stars keep their relative place when the window changes size, so a grown window has stars
    // over its whole area.
    const onResize = () => {
      const w = window.innerWidth;
      const h = window.innerHeight;
      for (const s of stars) {
        s.x = (s.x / width) * w;
        s.y = (s.y / height) * h;
      }
      width = canvas.width = w;
      height = canvas.height = h;
    };
    const onMove = (e: MouseEvent) => {
      pointer.x = e.clientX / width;
      pointer.y = e.clientY / height;
    };
    window.addEventListener('resize', onResize);
    window.addEventListener('mousemove', onMove);

    let frame = 0;
    const draw = () => {
      ctx.clearRect(0, 0, width, height);
      const g1 = ctx.createRadialGradient(0.3 * width, 0.4 * height, 0, 0.3 * width, 0.4 * height, 0.5 * width);
      g1.addColorStop(0, 'rgba(0, 60, 100, 0.04)');
      g1.addColorStop(0.5, 'rgba(0, 30, 60, 0.02)');
      g1.addColorStop(1, 'transparent');
      ctx.fillStyle = g1;
      ctx.fillRect(0, 0, width, height);
      const g2 = ctx.createRadialGradient(0.75 * width, 0.65 * height, 0, 0.75 * width, 0.65 * height, 0.4 * width);
      g2.addColorStop(0, 'rgba(100, 30, 0, 0.03)');
      g2.addColorStop(0.6, 'rgba(50, 10, 0, 0.01)');
      g2.addColorStop(1, 'transparent');
      ctx.fillStyle = g2;
      ctx.fillRect(0, 0, width, height);

      const dx = pointer.x - 0.5;
      const dy = pointer.y - 0.5;
      for (const s of stars) {
        s.pulse += s.pulseSpeed;
        const shift = 15 * s.z;
        const px = s.x - dx * shift;
        const py = s.y - dy * shift;
        const a = Math.min(1, s.brightness * (0.7 + 0.3 * Math.sin(s.pulse)));
        const rgb = starColor(s.z);
        ctx.fillStyle = `rgba(${rgb}, ${a})`;
        ctx.beginPath();
        ctx.arc(px, py, s.size, 0, Math.PI * 2);
        ctx.fill();
        if (s.z > 0.6) {
          ctx.fillStyle = `rgba(${rgb}, ${0.08 * a})`;
          ctx.beginPath();
          ctx.arc(px, py, 3 * s.size, 0, Math.PI * 2);
          ctx.fill();
        }
      }
      frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);

    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('resize', onResize);
      window.removeEventListener('mousemove', onMove);
    };
  }, []);

  return (
    <canvas
      ref={canvasRef}
      className="starfield"
      style={{ position: 'fixed', inset: 0, zIndex: 0, pointerEvents: 'none' }}
    />
  );
}
