// The home view shows a download or launch failure as it comes: a text unchanged, else the
// failure's own message, else the fallback.
export function failureText(failure: unknown, fallback: string): string {
  if (typeof failure === 'string') return failure;
  if (failure && typeof failure === 'object' && 'message' in failure) {
    const message = (failure as { message: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return fallback;
}
