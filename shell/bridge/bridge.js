// The page's way to the shell's native commands:
//   window.__tolvane__.invoke(name, args) -> Promise
// resolves with the command's JSON answer, or rejects with the command's
// failure text unchanged. Injected by the shell into its own pages only.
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

  Object.defineProperty(window, '__tolvane__', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
