// The executable's own update, through the shell's commands: updater_check,
// updater_download_and_install (progress arrives as "updater-progress"
// events) and restart_app.
import { invoke, listen } from '../desktop';

export interface SelfUpdateInfo {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
  // The package manager installed the program: the update comes through it.
  packageManaged?: boolean;
}

export type ProgressCallback = (downloaded: number, total: number) => void;

interface ProgressEvent {
  event?: string;
  data?: { contentLength?: number; chunkLength?: number };
}

export async function checkSelfUpdate(): Promise<SelfUpdateInfo | null> {
  const answer = await invoke<SelfUpdateInfo | null>('updater_check');
  return answer && typeof answer.version === 'string' ? answer : null;
}

export async function downloadAndInstall(onProgress?: ProgressCallback): Promise<void> {
  let downloaded = 0;
  let total = 0;
  const stop = onProgress
    ? listen('updater-progress', (payload) => {
        const { event, data } = (payload ?? {}) as ProgressEvent;
        if (event === 'Started') total = Number(data?.contentLength) || 0;
        else if (event === 'Progress') downloaded += Number(data?.chunkLength) || 0;
        else return;
        onProgress(downloaded, total);
      })
    : null;
  try {
    await invoke('updater_download_and_install');
  } finally {
    stop?.();
  }
}

export function restartApp(): Promise<unknown> {
  return invoke('restart_app');
}

// The dialog's bar: the downloaded share as a whole percentage, held below
// 100 until the install has finished; half way when the size is unknown.
export function downloadPercent(downloaded: number, total: number): number {
  if (total > 0) return Math.min(99, Math.round((downloaded / total) * 100));
  return 50;
}
