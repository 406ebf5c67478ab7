// What the shell's end-to-end tests share: a small W3C WebDriver client for
// WebKitWebDriver, waiting for conditions, free ports and process checks,
// starting the store service and the shell, and stopping what was started.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, probe, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export function processGone(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

export function childPids(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

export class WebDriver {
  constructor(port) {
    this.base = `http://127.0.0.1:${port}`;
  }
  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      // A shell that never comes up must fail the test, not hang it.
      signal: AbortSignal.timeout(60000),
    });
    const payload = await response.json();
    if (!response.ok) {
      throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(payload.value)}`);
    }
    return payload.value;
  }
  session(path) {
    return `/session/${this.sessionId}${path}`;
  }
  async start(capabilities) {
    const value = await this.request('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    this.sessionId = value.sessionId;
    return value;
  }
  url() {
    return this.request('GET', this.session('/url'));
  }
  navigate(url) {
    return this.request('POST', this.session('/url'), { url });
  }
  // The script is a function body; a returned promise is awaited.
  run(script, ...args) {
    return this.request('POST', this.session('/execute/sync'), { script, args });
  }
  async click(selector) {
    const element = await this.request('POST', this.session('/element'), { using: 'css selector', value: selector });
    return this.request('POST', this.session(`/element/${Object.values(element)[0]}/click`), {});
  }
  windowRect(rect) {
    return rect === undefined
      ? this.request('GET', this.session('/window/rect'))
      : this.request('POST', this.session('/window/rect'), rect);
  }
  closeWindow() {
    return this.request('DELETE', this.session('/window'));
  }
  async end() {
    if (this.sessionId) await this.request('DELETE', this.session('')).catch(() => {});
  }
}

// The store service on a fixed port (the page inside the shell reaches it at
// 127.0.0.1:8787); resolves with the process once it listens.
export function startStoreService(binary, args, port) {
  const child = spawn(binary, [...args, '--port', String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      log += chunk;
      if (log.includes('listening on ')) resolve(child);
    });
    child.stderr.on('data', (chunk) => (log += chunk));
    child.once('exit', (code) => reject(new Error(`the store service could not start on port ${port} (exit ${code}):\n${log}`)));
  });
}

// A shell environment of its own below `home`: no data, cache or settings of
// the machine's user.
export const shellHome = (home, extra = {}) => ({
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: join(home, 'data'),
  XDG_CACHE_HOME: join(home, 'cache'),
  XDG_CONFIG_HOME: join(home, 'config'),
  ...extra,
});

// WebKitWebDriver for `webdriver`; the shell it starts inherits its output,
// so the shell's log goes to `onOutput` as well.
export function startDriver(webdriver, env, onOutput) {
  const driver = spawn('WebKitWebDriver', [`--port=${new URL(webdriver.base).port}`], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout.on('data', onOutput);
  driver.stderr.on('data', onOutput);
  return driver;
}

// Has the driver start the shell and waits for its first page.
export async function openShell(webdriver, shellBinary) {
  await waitFor('WebKitWebDriver', () => fetch(`${webdriver.base}/status`).then((r) => r.ok, () => false));
  await webdriver.start({ 'webkitgtk:browserOptions': { binary: shellBinary, args: [], useOverlayScrollbars: true } });
  await waitFor('the page to load', () => webdriver.run('return document.readyState === "complete"'));
}

// Ends the processes a test started, the last one first.
export async function stopAll(children) {
  for (const child of [...children].reverse()) {
    if (child.exitCode !== null) continue;
    child.kill('SIGTERM');
    await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
  }
}
