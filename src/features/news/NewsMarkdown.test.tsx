import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { NewsMarkdown } from './NewsMarkdown';

describe('NewsMarkdown', () => {
  it('keeps its links when drawn again, so a click on the way is not lost', () => {
    const body = 'Read the [patch notes](https://example.com/notes).';
    const { rerender } = render(<NewsMarkdown body={body} />);
    const link = screen.getByRole('link', { name: 'patch notes' });
    rerender(<NewsMarkdown body={body} />);
    expect(screen.getByRole('link', { name: 'patch notes' })).toBe(link);
    expect(link.isConnected).toBe(true);
  });
});
