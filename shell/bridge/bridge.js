// The page's way to the shell's native side:
//   window.__tolvane__.invoke(name, args) -> Promise
//     resolves with the command's JSON answer, or rejects with the command's
//     failure text unchanged;
//   window.__tolvane__.listen(event, handler) -> unlisten()
//     calls handler(payload) for each event the shell sends (for example
//     download progress).
// Injected by the shell into the main frame of its own pages only. The
// native message handler is not visible here: it lives in a script world of
// its own (relay.js), which exists only in that same frame, and the two talk
// through events on this document. Frames of another origin cannot reach
// this document, so they reach neither script.
(() => {
  'use strict';
  if (window.__tolvane__) return;

  const INVOKE = 'tolvane:invoke';
  const ANSWER = 'tolvane:answer';

  // Typed arrays (receipt pixels) travel as plain arrays of numbers, which is
  // what the commands read; JSON.stringify would make objects of them.
  const plain = (_key, value) =>
    ArrayBuffer.isView(value) && !(value instanceof DataView) ? Array.from(value) : value;

  const failureText = (error) => {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  };

  const pending = new Map();
  let lastId = 0;

  // Answers come back as JSON text: {id, ok, value} or {id, ok: false, error}.
  document.addEventListener(ANSWER, (event) => {
    if (typeof event.detail !== 'string') return;
    let answer;
    try {
      answer = JSON.parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(answer && answer.id);
    if (!call) return;
    pending.delete(answer.id);
    if (answer.ok) {
      try {
        call.resolve(JSON.parse(answer.value));
      } catch (error) {
        call.reject(failureText(error));
      }
    } else {
      call.reject(failureText(answer.error));
    }
  });

  function invoke(name, args) {
    let text;
    try {
      text = JSON.stringify(args === undefined || args === null ? {} : args, plain);
    } catch (error) {
      return Promise.reject(failureText(error));
    }
    const command = String(name);
    if (command.includes('\n')) return Promise.reject(`未知命令：${command}`);
    lastId += 1;
    const id = lastId;
    const answered = new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
    // Only text crosses between the script worlds: "id\nname\nargs", so
    // that a large argument (receipt pixels) is not escaped a second time.
    document.dispatchEvent(new CustomEvent(INVOKE, { detail: `${id}\n${command}\n${text}` }));
    return answered;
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
