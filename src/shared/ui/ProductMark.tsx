import './ProductMark.css';

// The arrowhead mark of the product, in its 34 by 34 view box.
export const MARK_OUTLINE = 'M17 3 L31 29 L17 22.6 L3 29 Z';
export const MARK_INNER = 'M17 10 L25 26 L17 22.4 L9 26 Z';

export function ProductMark({
  size,
  strokeWidth,
  innerOpacity,
}: {
  size: number;
  strokeWidth: number;
  innerOpacity?: number;
}) {
  return (
    <svg className="product-mark" width={size} height={size} viewBox="0 0 34 34" aria-hidden="true">
      <path
        d={MARK_OUTLINE}
        fill="none"
        stroke="var(--brass)"
        strokeWidth={strokeWidth}
        strokeLinejoin="miter"
      />
      {innerOpacity !== undefined && (
        <path d={MARK_INNER} fill={`rgba(232,163,61,${innerOpacity})`} />
      )}
    </svg>
  );
}
