#include "shell/bridge_script.hpp"

namespace veltrane::shell {

namespace {

// The bridge over a `send(message)` that answers a promise of the reply's text; the channel's own
// part comes before it.
constexpr std::string_view bridge_body = R"JS(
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
    return send(message).then(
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

// WebKit's "launcher" message handler answers each message itself.
constexpr std::string_view webkit_channel = R"JS((() => {
  'use strict';
  if (window.__launcherBridge) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.launcher;
  if (!channel) return;
  const send = (message) => channel.postMessage(message);
)JS";

// The posted channel carries no answers of its own: each call has a number, and the reply posted
// back names it. The script is added to every frame of every document, so it stays out of all
// but the top frame of the launcher's own page.
constexpr std::string_view posted_channel = R"JS((() => {
  'use strict';
  if (window.__launcherBridge) return;
  const channel = window.chrome && window.chrome.webview;
  if (!channel || window !== window.top || location.origin !== '@ORIGIN@') return;
  const pending = new Map();
  let nextCall = 1;
  channel.addEventListener('message', (e) => {
    if (typeof e.data !== 'string') return;
    let answer;
    try {
      answer = JSON.parse(e.data);
    } catch {
      return;
    }
    const settle = answer && pending.get(answer.call);
    if (!settle) return;
    pending.delete(answer.call);
    settle(JSON.stringify(answer.reply));
  });
  const send = (message) =>
    new Promise((resolve) => {
      const call = nextCall++;
      pending.set(call, resolve);
      channel.postMessage(JSON.stringify({ call, message }));
    });
)JS";

} // namespace

std::string bridge_script() {
    return std::string(webkit_channel) + std::string(bridge_body);
}

std::string posted_bridge_script(std::string_view origin) {
    std::string script(posted_channel);
    const std::string_view mark = "@ORIGIN@";
    script.replace(script.find(mark), mark.size(), origin);
    return script + std::string(bridge_body);
}

std::string_view startup_probe_script() {
    return R"JS(document.addEventListener('DOMContentLoaded', () => {
  window.webkit.messageHandlers.launcherProbe.postMessage('ready');
}, { once: true });
)JS";
}

} // namespace veltrane::shell
