import type { ReactNode } from 'react';
import './SettingsParts.css';

export function SettingLabel({ label, description }: { label: string; description: string }) {
  return (
    <div>
      <div className="settings-label-name">{label}</div>
      <div className="settings-label-description">{description}</div>
    </div>
  );
}

export function SettingsSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="settings-section">
      <div className="section-label settings-section-title">{title}</div>
      <div className="plate settings-section-plate">{children}</div>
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
    <div className="settings-row">
      <SettingLabel label={label} description={description} />
      <div className="settings-row-control">{children}</div>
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
    <div className={disabled ? 'toggle-row toggle-row-disabled' : 'toggle-row'}>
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
