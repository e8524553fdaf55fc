import type { ReactNode } from 'react';

export function FieldLabel({ htmlFor, children }: { htmlFor?: string; children: ReactNode }) {
  return (
    <label
      htmlFor={htmlFor}
      style={{
        display: 'block',
        marginBottom: 6,
        fontFamily: 'var(--font-mono)',
        fontSize: 9,
        fontWeight: 600,
        letterSpacing: 2,
        color: 'var(--text-dim)',
        textTransform: 'uppercase',
      }}
    >
      {children}
    </label>
  );
}
