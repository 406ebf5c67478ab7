// End-to-end check of a hot update with the real shell, the real store
// service as update channel and the built UI bundle:
//   - a newer bundle published while a signed-in page is open is picked up by
//     the shell's automatic task, and the page reloads into it once ("?uv=");
//   - the header's update dialog shows the switched bundle as "在线更新";
//   - a further bundle applied from the dialog shows after "立即重新加载".
// Usage: node update_e2e.mjs SHELL SERVER DIST_DIR KEY_FILE PUBLISH_BUNDLE   (needs DISPLAY)
//
// The page inside the shell reaches its store service at 127.0.0.1:8787 (the
// desktop build's address), so the service runs there. The update base is a
// small gate in front of it that holds the automatic task's manifest request
// until the page is signed in and watching: that is the moment the switch is
// meant to land in.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import {
  WebDriver,
  freePort,
  openShell,
  shellHome,
  sleep,
  startDriver,
  startStoreService,
  stopAll,
  waitFor,
} from './webdriver.mjs';

const [shellBinary, serverBinary, distDir, keyFile, publishBundle] = process.argv.slice(2);
assert.ok(publishBundle, 'usage: update_e2e.mjs SHELL SERVER DIST_DIR KEY_FILE PUBLISH_BUNDLE');

const SERVICE_PORT = 8787;
const service = `http://127.0.0.1:${SERVICE_PORT}`;
const home = mkdtempSync(join(tmpdir(), 'tolvane-update-e2e-'));
const releases = join(home, 'releases');
let output = '';
const children = [];

// Holds manifest requests while closed; everything else passes straight on.
function startGate() {
  const held = [];
  let open = false;
  const pass = async (request, response) => {
    try {
      const answer = await fetch(service + request.url);
      const body = Buffer.from(await answer.arrayBuffer());
      response.writeHead(answer.status, { 'content-type': answer.headers.get('content-type') ?? '' });
      response.end(body);
    } catch (error) {
      response.writeHead(502);
      response.end(String(error));
    }
  };
  const server = createServer((request, response) => {
    if (!open && request.url === '/desktop/frontend/latest.json') held.push(() => pass(request, response));
    else pass(request, response);
  });
  return {
    server,
    heldCount: () => held.length,
    release() {
      open = true;
      for (const go of held.splice(0)) go();
    },
  };
}

// A copy of the built bundle under another version, marked so the test can
// tell which bundle a page came from.
function publish(version) {
  const dir = join(home, `bundle-${version}`);
  cpSync(distDir, dir, { recursive: true });
  writeFileSync(join(dir, 'version.json'), JSON.stringify({ version }));
  const index = readFileSync(join(dir, 'index.html'), 'utf8');
  const marked = index.replace(/<head[^>]*>/, (head) => `${head}<meta name="tolvane-e2e-bundle" content="${version}">`);
  assert.notEqual(marked, index, 'index.html has a head');
  writeFileSync(join(dir, 'index.html'), marked);
  execFileSync(publishBundle, ['--key', keyFile, dir, releases, `${service}/desktop`], { stdio: 'pipe' });
}

const bumped = (version, by) => String(BigInt(version) + BigInt(by)).padStart(version.length, '0');

const pageBundle = (webdriver) =>
  webdriver.run('const m = document.querySelector("meta[name=tolvane-e2e-bundle]"); return m ? m.content : "builtin"');
// The update dialog among the page's modals: other screens keep theirs in
// the page while closed, so the first one found need not be it.
const dialogText = (webdriver) =>
  webdriver.run(
    'return [...document.querySelectorAll(".arco-modal")].map((d) => d.innerText).find((t) => t.includes("检查更新")) ?? ""',
  );

const gate = startGate();
const webdriver = new WebDriver(await freePort());
let failed = false;
try {
  children.push(
    await startStoreService(serverBinary, ['--db', join(home, 'store.db'), '--demo', '--releases', releases], SERVICE_PORT),
  );
  await new Promise((resolve) => gate.server.listen(0, '127.0.0.1', resolve));
  const updateBase = `http://127.0.0.1:${gate.server.address().port}/desktop`;

  const env = shellHome(home, { TOLVANE_DESKTOP_UPDATE_BASE: updateBase });
  delete env.TOLVANE_DESKTOP_AUTO_UPDATE;
  children.push(startDriver(webdriver, env, (chunk) => (output += chunk)));
  await openShell(webdriver, shellBinary);

  const info = await webdriver.run('return window.__tolvane__.invoke("desktop_info", {})');
  assert.equal(info.update_base, updateBase);
  assert.equal(info.active_version, null);
  const builtin = info.current_version;
  const next = bumped(builtin, 1);
  const later = bumped(builtin, 2);

  // The automatic task is waiting for the manifest; publish behind it.
  await waitFor('the automatic task to ask for the manifest', () => gate.heldCount() > 0);
  publish(next);

  // Sign in and open the app afresh in this window, as a user would after
  // start-up: the start-up check then watches for a switch.
  const login = await fetch(`${service}/api/store/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ mobile: '13800000000', password: 'tolvane123' }),
  }).then((r) => r.json());
  assert.equal(login.code, 0, login.msg);
  await webdriver.run(
    'localStorage.setItem("token", arguments[0]); sessionStorage.clear();',
    login.data.token,
  );
  await webdriver.navigate('app://localhost/');
  await waitFor('the signed-in layout', () => webdriver.run('return !!document.querySelector(".update-button")'));
  const watched = await webdriver.url();
  assert.ok(!new URL(watched).pathname.startsWith('/login'), `signed in, at ${watched}`);
  assert.equal(await pageBundle(webdriver), 'builtin');

  // Let the task through: it installs the bundle and the page follows it.
  // The page watches for 7 s; a switch after that would not reload it at all.
  gate.release();
  await waitFor('the page to reload into the new bundle', async () => (await webdriver.url()).includes('?uv='), 15000);
  assert.equal(await webdriver.url(), `app://localhost${new URL(watched).pathname}?uv=${next}`);
  await waitFor('the reloaded page', () => webdriver.run('return document.readyState === "complete"'));
  assert.equal(await pageBundle(webdriver), next);
  assert.ok(output.includes(`[frontend] 已切换到热更资源 version=${next}\n`), 'switch log line');
  const marks = await webdriver.run(
    'return [sessionStorage.getItem("desktop-auto-update-booted"), sessionStorage.getItem("desktop-auto-update-reloaded"), localStorage.getItem("desktop:last-auto-reload")]',
  );
  assert.equal(marks[0], '1');
  assert.equal(marks[1], '1');
  assert.ok(marks[2].startsWith(`${next}@`), marks[2]);

  // Only once: the reloaded page stays as it is.
  await webdriver.run('window.__stillHere = true');
  await sleep(1500);
  assert.equal(await webdriver.run('return window.__stillHere === true'), true, 'no second reload');

  // The dialog shows the switched bundle as an online update.
  await waitFor('the update button', () => webdriver.run('return !!document.querySelector(".update-button")'));
  await webdriver.click('.update-button');
  await waitFor('the dialog to check', async () => (await dialogText(webdriver)).includes('界面资源已是最新'));
  let text = await dialogText(webdriver);
  assert.ok(text.includes('检查更新') && text.includes('在线更新') && text.includes(next), text);
  assert.ok(text.includes(`更新地址：${updateBase}`), text);

  // A further bundle, applied from the dialog, shows only after the reload.
  publish(later);
  await webdriver.click('.check-ui');
  await waitFor('the newer bundle to be offered', async () => (await dialogText(webdriver)).includes(later));
  assert.ok((await dialogText(webdriver)).includes('发现新版本'));
  await webdriver.click('.apply-ui');
  await waitFor('the bundle to be applied', async () =>
    (await dialogText(webdriver)).includes(`已更新到 ${later}，重新加载界面后生效。`),
  );
  text = await dialogText(webdriver);
  assert.ok(text.includes('在线更新'), text);
  assert.equal(
    await webdriver.run('return document.querySelector(".ui-version").textContent.trim()'),
    later,
  );
  assert.equal(await pageBundle(webdriver), next, 'the page keeps its bundle until reloaded');
  await webdriver.click('.reload-now');
  await waitFor('the page to show the applied bundle', async () => {
    try {
      return (await pageBundle(webdriver)) === later;
    } catch {
      return false;
    }
  });
  console.log('shell-e2e-update: ok');
} catch (error) {
  failed = true;
  console.error(error);
  console.error('--- driver and shell output ---\n' + output);
} finally {
  await webdriver.end();
  gate.release();
  gate.server.close();
  await stopAll(children);
  rmSync(home, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
