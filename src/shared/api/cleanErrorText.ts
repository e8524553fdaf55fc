// Turns a command failure into the text that the sign-in and settings views show: the failure as
// text, with one leading "Error:", then one "plugin:<word>" and then one "Unhandled Rejection:"
// removed (each only at the start of what the step before left), then trimmed.
export function cleanErrorText(failure: unknown): string {
  let text = typeof failure === 'string' ? failure : String(failure);
  text = text.replace(/^error:\s*/i, '');
  text = text.replace(/^plugin:\S+\s*/i, '');
  text = text.replace(/^unhandled rejection:\s*/i, '');
  return text.trim();
}
