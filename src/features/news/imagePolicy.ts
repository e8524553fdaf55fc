// The images the window's content policy lets the page load (its img-src, set by the launcher's
// application context): the page's own files and, over https on the default port, the object
// storage's hosts, which serve the news images. (It allows data: images too, but a news body's
// addresses never keep that scheme.) Anything else would be refused and draw a broken image.
const STORAGE_HOST = /\.veltrane-storage\.net$/;

export function imageAllowed(src: string): boolean {
  if (src === '') return false;
  let url: URL;
  try {
    url = new URL(src, document.baseURI);
  } catch {
    return false;
  }
  const page = window.location;
  if (url.protocol === page.protocol && url.host === page.host) return true;
  return url.protocol === 'https:' && url.port === '' && STORAGE_HOST.test(url.hostname);
}
