import { describe, expect, it } from 'vitest';
import { makeBuildVersion } from './version-plugin';

describe('makeBuildVersion', () => {
  it.each([
    ['2026-01-02T03:04:59.999Z', '202601020304'],
    ['2026-12-31T23:59:00.000Z', '202612312359'],
    // A local evening that is already the next day in UTC.
    ['2026-06-30T22:30:00.000-05:00', '202607010330'],
  ])('%s is stamped %s', (iso, version) => {
    const build = makeBuildVersion(new Date(iso));
    expect(build.version).toBe(version);
    expect(build.built_at).toBe(new Date(iso).toISOString());
  });
});
