// Proportional memory (PSS) of the shell on the Quick order screen: signed
// in as the demo owner against a real store service, the screen open with
// its product list, one second of rest, then the shell's process tree and
// its web processes summed. Prints one line per shell: "NAME MEDIAN_KB".
// Usage: node quick-order-pss.mjs SERVER RUNS NAME=SHELL [NAME=SHELL...]
// (needs DISPLAY; the page reaches its service on 127.0.0.1:8787)
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  WebDriver, childPids, freePort, openShell, shellHome, sleep, startDriver, startStoreService, stopAll, waitFor,
} from '../../tests/e2e/webdriver.mjs';

const [server, runsText, ...shells] = process.argv.slice(2);
const runs = Number(runsText);
if (!server || !(runs > 0) || shells.length === 0) {
  console.error('usage: quick-order-pss.mjs SERVER RUNS NAME=SHELL [NAME=SHELL...]');
  process.exit(2);
}
const SERVICE = 'http://127.0.0.1:8787';
const home = mkdtempSync(join(tmpdir(), 'tolvane-pss-'));
const children = [];

function treeKb(pid) {
  let total = 0;
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    total += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
  } catch {
    // gone already
  }
  for (const child of childPids(pid)) total += treeKb(child);
  return total;
}

async function token() {
  const answer = await fetch(`${SERVICE}/api/store/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ mobile: '13800000000', password: 'tolvane123' }),
  }).then((r) => r.json());
  if (answer.code !== 0) throw new Error(`sign-in failed: ${JSON.stringify(answer)}`);
  return answer.data.token;
}

async function measure(binary) {
  const port = await freePort();
  const webdriver = new WebDriver(port);
  const profile = mkdtempSync(join(home, 'profile-'));
  const driver = startDriver(webdriver, shellHome(profile, { TOLVANE_DESKTOP_AUTO_UPDATE: '0' }), () => {});
  try {
    await openShell(webdriver, binary);
    await webdriver.run('localStorage.setItem("token", arguments[0])', await token());
    await webdriver.navigate('app://localhost/trade/quick-order');
    await waitFor('the Quick order screen', () =>
      webdriver.run('return document.body.innerText.includes("请从右侧选择产品/服务加入订单")'),
    );
    await sleep(1000);
    return treeKb(driver.pid);
  } finally {
    await webdriver.end();
    await stopAll([driver]);
  }
}

try {
  children.push(await startStoreService(server, ['--db', join(home, 'store.db'), '--demo'], 8787));
  const results = Object.fromEntries(shells.map((pair) => [pair.split('=')[0], []]));
  for (let i = 0; i < runs; i += 1) {
    for (const pair of shells) {
      const [name, binary] = pair.split('=');
      results[name].push(await measure(binary));
    }
  }
  for (const [name, values] of Object.entries(results)) {
    values.sort((a, b) => a - b);
    const mid = values.length >> 1;
    const median = values.length % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    console.log(`${name} ${median}`);
  }
} finally {
  await stopAll(children);
  rmSync(home, { recursive: true, force: true });
}
