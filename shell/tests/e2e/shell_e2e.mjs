// End-to-end check of the desktop shell: starts WebKitWebDriver, lets it
// launch the shell, and drives the page served from the `app` scheme.
// Usage: node shell_e2e.mjs /path/to/tolvane   (needs DISPLAY)
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { WebDriver, childPids, freePort, processGone, waitFor } from './webdriver.mjs';

const shellBinary = process.argv[2];
assert.ok(shellBinary, 'usage: shell_e2e.mjs TOLVANE_BINARY');

const home = mkdtempSync(join(tmpdir(), 'tolvane-e2e-'));
const dataHome = join(home, 'data');
const hotRoot = join(dataHome, 'app.tolvane.desktop', 'frontend');
const port = await freePort();
const env = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: dataHome,
  XDG_CACHE_HOME: join(home, 'cache'),
  XDG_CONFIG_HOME: join(home, 'config'),
  // No hot update from the network during the test.
  TOLVANE_DESKTOP_AUTO_UPDATE: '0',
};
delete env.TOLVANE_DESKTOP_UPDATE_BASE;
let output = '';
const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
  env,
  stdio: ['ignore', 'pipe', 'pipe'],
});
// The shell inherits the driver's standard output, so its log lands here.
driver.stdout.on('data', (chunk) => (output += chunk));
driver.stderr.on('data', (chunk) => (output += chunk));

// Pages of another origin, to check that they never reach the commands. The
// popup page reports what it found back to this server, since a window the
// app opens is not one the driver controls.
const popupScript = `
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tolvane;
  const report = (what) => fetch('/report?' + encodeURIComponent(what));
  if (!handler) report('no-handler');
  else handler.postMessage({ name: 'desktop_info', args: '{}' }).then(() => report('answered'), () => report('refused'));
`;
let popupReport;
// What a frame inside the app page can reach of the commands: the message
// handler of its own, the page's bridge, its parent's bridge and its
// parent's document (where the bridge's calls travel). It tells the app page.
const frameProbe = (kind) => `(async () => {
  const report = {};
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tolvane;
  report.handler = !handler
    ? 'none'
    : await handler.postMessage({ name: 'desktop_info', args: '{}' }).then(() => 'answered', () => 'refused');
  report.bridge = typeof window.__tolvane__;
  try { report.parentBridge = typeof parent.__tolvane__; } catch { report.parentBridge = 'blocked'; }
  try {
    parent.document.dispatchEvent(new CustomEvent('tolvane:invoke', { detail: '1\\ndesktop_info\\n{}' }));
    report.parentDocument = 'reached';
  } catch { report.parentDocument = 'blocked'; }
  parent.postMessage({ kind: '${kind}', report }, '*');
})();`;
const foreign = createHttpServer((request, response) => {
  if (request.url.startsWith('/report?')) {
    popupReport = decodeURIComponent(request.url.slice('/report?'.length));
    response.writeHead(204);
    response.end();
    return;
  }
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
  if (request.url === '/popup') {
    response.end(`<!doctype html><title>popup</title><script>${popupScript}</script>`);
  } else if (request.url === '/frame') {
    response.end(`<!doctype html><title>frame</title><script>${frameProbe('http')}</script>`);
  } else {
    response.end('<!doctype html><title>foreign</title><p>not ours</p>');
  }
});
await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
const foreignPage = `http://127.0.0.1:${foreign.address().port}/`;

const webdriver = new WebDriver(port);
let failed = false;
try {
  await waitFor('WebKitWebDriver', () =>
    fetch(`${webdriver.base}/status`).then((r) => r.ok, () => false),
  );
  await webdriver.start({
    'webkitgtk:browserOptions': { binary: shellBinary, args: [], useOverlayScrollbars: true },
  });
  const [shellPid] = childPids(driver.pid);
  assert.ok(shellPid, 'the driver launched the shell');

  // The page comes from the app scheme and is the built UI bundle.
  assert.match(await webdriver.url(), /^app:\/\/localhost\//);
  await waitFor('the page to load', () => webdriver.run('return document.readyState === "complete"'));
  assert.equal(await webdriver.run('return document.querySelector("#app") !== null'), true, 'index.html has #app');
  const bundleVersion = await webdriver.run(
    'return fetch("/version.json").then((r) => r.json()).then((v) => v.version)',
  );
  assert.match(bundleVersion, /^\d{12}$/, 'version.json is served');

  // desktop_info through the bridge, members in their fixed order.
  const info = await webdriver.run(
    'return window.__tolvane__.invoke("desktop_info", {}).then((v) => ({ keys: Object.keys(v), value: v }))',
  );
  assert.deepEqual(info.keys, [
    'app_version',
    'builtin_version',
    'active_version',
    'current_version',
    'update_base',
    'hot_root',
    'platform',
    'service_address',
  ]);
  assert.equal(info.value.app_version, '1.0.6');
  assert.equal(info.value.builtin_version, bundleVersion);
  assert.equal(info.value.active_version, null);
  assert.equal(info.value.current_version, bundleVersion);
  assert.match(info.value.update_base, /^https:\/\//);
  assert.equal(info.value.hot_root, hotRoot);
  assert.equal(info.value.platform, 'linux-x86_64');

  // The printing and bundle libraries are opened on first use: the loaded
  // page maps neither, and listing printers opens libcups. (The network and
  // signature libraries may already be open: the automatic update check
  // starts right after the first frame.)
  const mapped = (lib) => readFileSync(`/proc/${shellPid}/maps`, 'utf8').includes(`/${lib}`);
  for (const lib of ['libcups.so', 'libzip.so']) {
    assert.equal(mapped(lib), false, `${lib} is mapped before its first use`);
  }
  await webdriver.run('return window.__tolvane__.invoke("list_printers", {}).then(() => 1, () => 1)');
  assert.equal(mapped('libcups.so'), true, 'listing printers opened libcups');

  // Failures reach the page as the command's text, unchanged.
  assert.equal(
    await webdriver.run('return window.__tolvane__.invoke("no_such_command", {}).then(() => "answered", (e) => e)'),
    '未知命令：no_such_command',
  );

  // Frames inside the app page reach no command, whatever their kind: a
  // data: frame, a sandboxed frame of the app's own markup and a frame of
  // another origin on this machine.
  const frames = await webdriver.run(
    `const [dataProbe, sandboxProbe, httpFrame] = arguments;
     return new Promise((resolve) => {
       const reports = {};
       window.addEventListener('message', (event) => {
         if (!event.data || !event.data.kind) return;
         reports[event.data.kind] = event.data.report;
         if (Object.keys(reports).length === 3) resolve(reports);
       });
       const add = (setup) => { const frame = document.createElement('iframe'); setup(frame); document.body.appendChild(frame); };
       add((f) => { f.src = 'data:text/html,' + encodeURIComponent('<script>' + dataProbe + '</' + 'script>'); });
       add((f) => { f.sandbox = 'allow-scripts'; f.srcdoc = '<script>' + sandboxProbe + '</' + 'script>'; });
       add((f) => { f.src = httpFrame; });
     });`,
    frameProbe('data'),
    frameProbe('sandboxed'),
    foreignPage + 'frame',
  );
  const unreachable = { handler: 'none', bridge: 'undefined', parentBridge: 'blocked', parentDocument: 'blocked' };
  assert.deepEqual(frames, { data: unreachable, sandboxed: unreachable, http: unreachable });
  // The app's own main frame still reaches them after the frames tried.
  assert.equal((await webdriver.run('return window.__tolvane__.invoke("desktop_info", {})')).app_version, '1.0.6');

  // A deep route of the single-page application serves the page itself.
  await webdriver.navigate('app://localhost/member/list');
  assert.equal(await webdriver.url(), 'app://localhost/member/list');
  assert.equal(await webdriver.run('return document.querySelector("#app") !== null'), true, 'deep route serves index.html');
  assert.equal(await webdriver.run('return typeof window.__tolvane__.invoke'), 'function');

  // A page the app opens in a new window (a payment page) gets a view of its
  // own without the message handler. window.open needs a user's click.
  await webdriver.run(
    `const button = document.createElement('button');
     button.id = 'open-popup';
     button.textContent = 'open';
     button.style = 'position:fixed;left:0;top:0;width:200px;height:60px;z-index:2147483647';
     button.onclick = () => window.open(arguments[0]);
     document.body.appendChild(button);`,
    foreignPage + 'popup',
  );
  await webdriver.click('#open-popup');
  await waitFor('the popup to report', () => popupReport);
  assert.equal(popupReport, 'no-handler');

  // Another origin in the main frame gets neither the bridge nor the handler.
  await webdriver.navigate(foreignPage);
  await waitFor('the foreign page', () => webdriver.run('return document.title === "foreign"'));
  assert.equal(await webdriver.run('return typeof window.__tolvane__'), 'undefined');
  assert.equal(
    await webdriver.run('return typeof (window.webkit && window.webkit.messageHandlers.tolvane)'),
    'undefined',
  );

  // The window opens at 1440 × 900 and cannot be made smaller than 1180 × 720.
  const opened = await webdriver.windowRect();
  assert.deepEqual([opened.width, opened.height], [1440, 900]);
  const shrunk = await webdriver.windowRect({ width: 800, height: 600 });
  assert.ok(shrunk.width >= 1180 && shrunk.height >= 720, `shrunk to ${shrunk.width} × ${shrunk.height}`);

  const expectedLog = `[frontend] 使用内置资源 version=${bundleVersion}\n`;
  assert.ok(output.includes(expectedLog), `start-up log line missing in:\n${output}`);
  assert.ok(output.includes('[frontend] 提供 index.html（来源：内置）\n'), 'index.html log line');

  // Closing the only window ends the process.
  await webdriver.closeWindow();
  await waitFor('the shell to exit', () => processGone(shellPid), 15000);
  console.log('shell-e2e: ok');
} catch (error) {
  failed = true;
  console.error(error);
  console.error('--- driver and shell output ---\n' + output);
} finally {
  await webdriver.end();
  driver.kill('SIGTERM');
  await new Promise((resolve) => (driver.exitCode !== null ? resolve() : driver.once('exit', resolve)));
  foreign.close();
  rmSync(home, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
