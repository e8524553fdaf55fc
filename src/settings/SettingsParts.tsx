import type { ReactNode } from 'react';

export function SettingLabel({ label, description }: { label: string; description: string }) {
  return (
    <div>
      <div style={{ fontSize: 13, fontWeight: 500, color: 'var(--text-primary)' }}>{label}</div>
      <div style={{ fontSize: 11, color: 'var(--text-dim)', marginTop: 2 }}>{description}</div>
    </div>
  );
}

export function SettingsSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section style={{ marginBottom: 28 }}>
      <div className="section-label" style={{ marginBottom: 12 }}>
        {title}
      </div>
      <div className="plate" style={{ overflow: 'hidden' }}>
        {children}
      </div>
    </section>
  );
}

export function SettingRow({
  label,
  description,
  children,
}: {
  label: string;
  description: string;
  children: ReactNode;
}) {
  return (
    <div style={{ padding: '14px 20px', borderBottom: '1px solid var(--line)' }}>
      <SettingLabel label={label} description={description} />
      <div style={{ marginTop: 10 }}>{children}</div>
    </div>
  );
}

export function ToggleRow({
  label,
  description,
  checked,
  onChange,
  disabled = false,
}: {
  label: string;
  description: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <div
      className="toggle-row"
      style={{
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'space-between',
        gap: 16,
        padding: '13px 20px',
        borderBottom: '1px solid var(--line)',
        opacity: disabled ? 0.4 : 1,
      }}
    >
      <SettingLabel label={label} description={description} />
      <label className="toggle">
        <input
          type="checkbox"
          aria-label={label}
          checked={checked}
          disabled={disabled}
          onChange={(e) => onChange(e.target.checked)}
        />
        <span className="toggle-track" />
      </label>
    </div>
  );
}
