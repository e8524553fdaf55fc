#include "shell/bridge_script.hpp"

namespace veltrane::shell {

std::string_view bridge_script() {
    return R"JS((() => {
  'use strict';
  if (window.__launcherBridge) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.launcher;
  if (!channel) return;

  const failureText = (e) =>
    typeof e === 'string' ? e : e && typeof e.message === 'string' ? e.message : String(e);

  // Every call travels as one JSON text; the answer is {"ok": value} or {"error": text}.
  const invoke = (name, args) => {
    let message;
    try {
      message = JSON.stringify({ name: String(name), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(failureText(e));
    }
    return channel.postMessage(message).then(
      (text) => {
        const reply = JSON.parse(text);
        if (Object.prototype.hasOwnProperty.call(reply, 'error')) throw reply.error;
        return reply.ok;
      },
      (e) => {
        throw failureText(e);
      });
  };

  const callbacks = new Map();
  let nextCallback = 1;
  const bridge = Object.freeze({
    invoke,
    registerCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, payload) {
      const fn = callbacks.get(id);
      if (fn) fn(payload);
    },
  });
  Object.defineProperty(window, '__launcherBridge', { value: bridge });

  // A link with the target "_blank" opens in the system's default handler, not in the window.
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || !(e.target instanceof Element)) return;
    const link = e.target.closest('a, area');
    if (!(link instanceof HTMLAnchorElement || link instanceof HTMLAreaElement)) return;
    if (link.target !== '_blank') return;
    const address = link.href;
    if (!address || !/^(https?:\/\/|mailto:|tel:)/i.test(address)) return;
    e.preventDefault();
    invoke('plugin:shell|open', { path: address }).catch(() => {});
  });
})();
)JS";
}

std::string_view startup_probe_script() {
    return R"JS(document.addEventListener('DOMContentLoaded', () => {
  window.webkit.messageHandlers.launcherProbe.postMessage('ready');
}, { once: true });
)JS";
}

} // namespace veltrane::shell
