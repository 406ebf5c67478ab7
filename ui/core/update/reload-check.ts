// After start-up the shell's automatic task may switch to a newer UI bundle
// while this page already runs the old one. For a short while the page looks
// for such a switch and reloads itself into the new bundle, once per window.
import { Notification } from '@arco-design/web-vue';
import '@arco-design/web-vue/es/notification/style/css.js';
import { desktopInfo } from '../desktop';
import { LAST_RELOAD_KEY, RELOADED_KEY, sessionMark, setSessionMark } from './storage';

export const POLL_COUNT = 14;
export const POLL_INTERVAL_MS = 500;
export const RELOAD_DELAY_MS = 600;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

// The version the page would load now; empty when that cannot be told.
export async function servedVersion(): Promise<string> {
  try {
    const response = await fetch('/version.json', { cache: 'no-store' });
    if (!response.ok) return '';
    const body = (await response.json()) as { version?: unknown } | null;
    return typeof body?.version === 'string' ? body.version : '';
  } catch {
    return '';
  }
}

async function shellVersion(fallback: string): Promise<string> {
  try {
    const info = await desktopInfo();
    const current = info?.current_version;
    return typeof current === 'string' && current ? current : fallback;
  } catch {
    return fallback;
  }
}

// Answers whether a reload was started.
export function reloadIntoVersion(version: string): boolean {
  if (sessionMark(RELOADED_KEY)) return false;
  setSessionMark(RELOADED_KEY);
  try {
    window.localStorage.setItem(LAST_RELOAD_KEY, `${version}@${new Date().toISOString()}`);
  } catch {
    // Only a trace for developers.
  }
  try {
    Notification.info({
      title: '界面已更新',
      content: `界面资源更新到 ${version}，正在重新加载…`,
      duration: 2000,
    });
  } catch {
    // The reload matters, not the notice.
  }
  setTimeout(() => {
    try {
      window.location.replace(`${window.location.pathname}?uv=${encodeURIComponent(version)}`);
    } catch {
      window.location.reload();
    }
  }, RELOAD_DELAY_MS);
  return true;
}

// Answers whether a reload was started.
export async function runReloadCheck(): Promise<boolean> {
  const served = await servedVersion();
  if (!served) return false;
  const current = await shellVersion(served);
  if (current !== served) return reloadIntoVersion(current);
  if (window.location.pathname.startsWith('/login')) return false;
  for (let poll = 0; poll < POLL_COUNT; poll += 1) {
    await sleep(POLL_INTERVAL_MS);
    const now = await shellVersion(served);
    if (now !== served) return reloadIntoVersion(now);
  }
  return false;
}
