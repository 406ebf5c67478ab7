// The permission keys that exist, read at build time from the table the
// store service reads too (server/permissions/permission_keys.json): a
// control the page guards with a key the service does not know would be
// shown for a right nobody can be given.
import table from '../../server/permissions/permission_keys.json';

export const PERMISSION_KEYS: ReadonlySet<string> = new Set(
  table.groups.flatMap((group) => group.keys.map((entry) => entry.key)),
);

const reported = new Set<string>();

export function isKnownKey(key: string): boolean {
  if (PERMISSION_KEYS.has(key)) return true;
  if (import.meta.env.DEV && !reported.has(key)) {
    reported.add(key);
    console.error(`permission key "${key}" is not in permission_keys.json`);
  }
  return false;
}
