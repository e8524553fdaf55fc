export interface Spark {
  id: number;
  x: number;
  y: number;
  vx: number;
  vy: number;
  life: number;
}

export const SPARKS_PER_CLICK = 26;

let nextId = 1;

export function burst(random: () => number = Math.random): Spark[] {
  return Array.from({ length: SPARKS_PER_CLICK }, () => {
    const theta = random() * Math.PI * 2;
    const s = 2.5 + 6 * random();
    return {
      id: nextId++,
      x: 0,
      y: 0,
      vx: Math.cos(theta) * s,
      vy: Math.sin(theta) * s * 0.55,
      life: 1,
    };
  });
}

// One display frame: move, slow down, age; sparks whose life is spent are dropped.
export function stepSparks(sparks: Spark[]): Spark[] {
  const next: Spark[] = [];
  for (const p of sparks) {
    const life = p.life - 0.025;
    if (life > 0)
      next.push({ ...p, x: p.x + p.vx, y: p.y + p.vy, vx: p.vx * 0.96, vy: p.vy * 0.96, life });
  }
  return next;
}
