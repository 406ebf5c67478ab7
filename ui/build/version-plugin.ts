import type { Plugin } from 'vite';

export interface BuildVersion {
  version: string;
  built_at: string;
}

// The shell compares bundle versions as 12-digit UTC stamps, so the stamp is
// taken once per build and shared by version.json and the page's own code.
export function makeBuildVersion(now: Date = new Date()): BuildVersion {
  const pad = (n: number) => String(n).padStart(2, '0');
  const version =
    String(now.getUTCFullYear()) +
    pad(now.getUTCMonth() + 1) +
    pad(now.getUTCDate()) +
    pad(now.getUTCHours()) +
    pad(now.getUTCMinutes());
  return { version, built_at: now.toISOString() };
}

export function versionFile(build: BuildVersion): Plugin {
  return {
    name: 'tolvane-version-file',
    apply: 'build',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: 'version.json',
        source: JSON.stringify(build, null, 2) + '\n',
      });
    },
  };
}
