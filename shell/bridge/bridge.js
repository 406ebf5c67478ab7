// The page's way to the shell's native side:
//   window.__tolvane__.invoke(name, args) -> Promise
//     resolves with the command's JSON answer, or rejects with the command's
//     failure text unchanged;
//   window.__tolvane__.listen(event, handler) -> unlisten()
//     calls handler(payload) for each event the shell sends (for example
//     download progress).
// Injected by the shell into its own pages only.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tolvane;
  if (!channel || window.__tolvane__) return;

  // Typed arrays (receipt pixels) travel as plain arrays of numbers, which is
  // what the commands read; JSON.stringify would make objects of them.
  const plain = (_key, value) =>
    ArrayBuffer.isView(value) && !(value instanceof DataView) ? Array.from(value) : value;

  const failureText = (error) => {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  };

  function invoke(name, args) {
    let text;
    try {
      text = JSON.stringify(args === undefined || args === null ? {} : args, plain);
    } catch (error) {
      return Promise.reject(failureText(error));
    }
    return channel.postMessage({ name: String(name), args: text }).then(
      (answer) => JSON.parse(answer),
      (error) => {
        throw failureText(error);
      },
    );
  }

  const listeners = new Map();

  function listen(event, handler) {
    if (typeof handler !== 'function') throw new TypeError('listen: handler must be a function');
    const key = String(event);
    if (!listeners.has(key)) listeners.set(key, new Set());
    listeners.get(key).add(handler);
    return () => listeners.get(key).delete(handler);
  }

  // Called by the shell with the event's name and its payload as JSON text.
  function emit(event, payloadJson) {
    const payload = JSON.parse(payloadJson);
    for (const handler of [...(listeners.get(event) || [])]) {
      try {
        handler(payload);
      } catch (error) {
        console.error('[desktop-bridge]', event, error);
      }
    }
  }

  Object.defineProperty(window, '__tolvane__', {
    value: Object.freeze({ invoke, listen, __emit: emit }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
