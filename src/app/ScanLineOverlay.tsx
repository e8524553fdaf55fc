export function ScanLineOverlay() {
  return <div className="scan-line-overlay" aria-hidden="true" />;
}
