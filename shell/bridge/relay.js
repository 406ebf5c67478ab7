// The other half of bridge.js: runs in the shell's private script world, the
// only place where the native message handler exists, and only in the main
// frame of the shell's own pages. It passes each call from the page's world
// to the shell and the answer back, as text.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tolvane;
  if (!channel) return;

  const answer = (detail) =>
    document.dispatchEvent(new CustomEvent('tolvane:answer', { detail: JSON.stringify(detail) }));

  const reason = (error) => {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  };

  document.addEventListener('tolvane:invoke', (event) => {
    // "id\nname\nargs", see bridge.js.
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const first = detail.indexOf('\n');
    const second = detail.indexOf('\n', first + 1);
    if (first < 0 || second < 0) return;
    const id = Number(detail.slice(0, first));
    const name = detail.slice(first + 1, second);
    channel.postMessage({ name, args: detail.slice(second + 1) }).then(
      (value) => answer({ id, ok: true, value }),
      (error) => answer({ id, ok: false, error: reason(error) }),
    );
  });
})();
