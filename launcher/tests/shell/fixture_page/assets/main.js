// The stand-in page's script: title-bar buttons, the version line, and a start counter kept in
// the page's store. Tests leave requests in that store: "token_probe" (read the token store once
// and keep the answer), "restart_requested" (restart the launcher once), "probe" and "quit" (local
// storage across starts, below).
export const marker = 'fixture-main';

const bridge = window.__launcherBridge;
window.fixture = {
  mainRan: true,
  loadChunk: () => import('/assets/chunk.js'),
};

if (bridge) {
  for (const button of document.querySelectorAll('[data-window]')) {
    button.addEventListener('click', () =>
      bridge.invoke('plugin:window|' + button.dataset.window, { label: 'main' }).catch(() => {}));
  }
  // Moving the window by its bar, as the launcher's page does.
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute('data-drag-region')) return;
    e.preventDefault();
    const command = e.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
    bridge.invoke('plugin:window|' + command, { label: 'main' }).catch(() => {});
  });
  bridge.invoke('plugin:app|version', {}).then((v) => {
    document.getElementById('version').textContent = 'Launcher v' + v;
  });
  window.fixture.started = (async () => {
    const rid = await bridge.invoke('plugin:store|load', { path: 'fixture.dat', options: {} });
    const [starts] = await bridge.invoke('plugin:store|get', { rid, key: 'starts' });
    await bridge.invoke('plugin:store|set', { rid, key: 'starts', value: (starts || 0) + 1 });
    // A test asks for one token-store read and finds its answer in the store.
    const [probe] = await bridge.invoke('plugin:store|get', { rid, key: 'token_probe' });
    if (probe) {
      const answer = await bridge.invoke('plugin:token-store|load', {}).then(
        (ok) => ({ ok }),
        (error) => ({ error }));
      await bridge.invoke('plugin:store|set', { rid, key: 'token_probe_result', value: answer });
    }
    const [restart] = await bridge.invoke('plugin:store|get', { rid, key: 'restart_requested' });
    if (restart) {
      await bridge.invoke('plugin:store|delete', { rid, key: 'restart_requested' });
      await bridge.invoke('restart_app', {});
    }
    // Local storage across starts: every start records what it finds; a "probe" ({value, then})
    // is written to local storage and the launcher is closed or restarted right after it.
    await bridge.invoke('plugin:store|set', { rid, key: 'seen', value: localStorage.getItem('kess_probe') });
    const [stored] = await bridge.invoke('plugin:store|get', { rid, key: 'probe' });
    const [quit] = await bridge.invoke('plugin:store|get', { rid, key: 'quit' });
    if (stored) {
      await bridge.invoke('plugin:store|delete', { rid, key: 'probe' });
      localStorage.setItem('kess_probe', stored.value);
      if (stored.then === 'restart') bridge.invoke('restart_app', {});
      else bridge.invoke('plugin:window|close', { label: 'main' });
    } else if (quit) {
      bridge.invoke('plugin:window|close', { label: 'main' });
    }
    return (starts || 0) + 1;
  })();
}
