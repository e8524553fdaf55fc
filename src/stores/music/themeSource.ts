import themeTrackUrl from '../../assets/launcher-theme.mp3';

export { themeTrackUrl };

// Gives the player its source: the asset URL first; if the web view cannot play it from there (a
// media error), the same asset is fetched from the page's own origin and played from a blob: URL.
// onReplaced runs once the fallback source is in place, so the caller can start playing again.
export function setThemeSource(
  player: HTMLAudioElement,
  onReplaced: () => void,
  url: string = themeTrackUrl,
): void {
  const fallBack = async () => {
    try {
      const reply = await fetch(url);
      if (!reply.ok) throw new Error(`HTTP ${reply.status}`);
      player.src = URL.createObjectURL(await reply.blob());
      onReplaced();
    } catch (e) {
      console.error('Failed to load theme music:', e);
    }
  };
  player.addEventListener('error', () => void fallBack(), { once: true });
  player.src = url;
}
