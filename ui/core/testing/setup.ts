// Run before every unit test file (vite.config.ts, test.setupFiles).
//
// The component library's toasts and notices live outside any mounted
// component: a toast still on screen when a test ends keeps a close timer on
// Node's clock, and its closing animation waits for the page's frames. When
// one fired after the file's page was torn down it threw "window is not
// defined", or, when a test had emptied the page, "removeChild ... not a
// child": unhandled errors that failed the whole run, and only on a machine
// busy enough for a test to outlast a toast. Each test therefore ends with
// every toast and notice closed and every pending frame run, while its page
// still exists.
import { afterEach, beforeEach } from 'vitest';
import { flushPromises } from '@vue/test-utils';
// Loaded up front, so that a toast asked for at a test's end has its code at
// once and is shown, then closed, before the test is over.
import Message from '@arco-design/web-vue/es/message/index.js';
import Notification from '@arco-design/web-vue/es/notification/index.js';

type PageTasks = { waitUntilComplete(): Promise<void> };

// The containers the toast and notice services put on the page. A test that
// empties the page (document.body.innerHTML = '') takes them away while the
// services still hold them; closing then fails unless they are put back.
const containers = new Set<Element>();

function keep(records: MutationRecord[]) {
  for (const record of records)
    for (const node of record.addedNodes)
      if (node instanceof Element && node.matches('.arco-overlay-message, .arco-overlay-notification'))
        containers.add(node);
}

// Files that run without a page (the lint checks) have nothing to close.
if (typeof document !== 'undefined') {
  const watcher = new MutationObserver(keep);
  beforeEach(() => watcher.observe(document.body, { childList: true }));
  afterEach(async () => {
    await flushPromises();
    keep(watcher.takeRecords());
    watcher.disconnect();
    // A closed service empties its container and drops it; one still in use
    // has its list inside.
    for (const container of containers)
      if (!container.isConnected && container.firstElementChild) document.body.appendChild(container);
    containers.clear();
    Message.clear();
    Notification.clear();
    await (globalThis as unknown as { happyDOM?: PageTasks }).happyDOM?.waitUntilComplete();
  });
}
