// Prints the gzipped JavaScript a browser must load to show the sign-in page
// of a signed-out start: the entry script of the built index.html with
// everything it imports statically (the entry keeps the drawn sign-in page
// live itself; the app loads only after the sign-in).
import { readFileSync, existsSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const dist = process.env.TOLVANE_DIST_DIR || join(uiDir, '..', 'dist-desktop');
const graphFile = join(uiDir, 'node_modules', '.tolvane', 'bundle-graph.json');
const BUDGET_KB = 150;

if (!existsSync(join(dist, 'index.html')) || !existsSync(graphFile)) {
  console.error('size-report: build the UI first (npm run build)');
  process.exit(2);
}

const html = readFileSync(join(dist, 'index.html'), 'utf8');
const entries = [...html.matchAll(/<script[^>]+type="module"[^>]+src="\/([^"]+)"/g)].map((m) => m[1]);
const preloads = [...html.matchAll(/<link[^>]+rel="modulepreload"[^>]+href="\/([^"]+)"/g)].map((m) => m[1]);
const { chunks } = JSON.parse(readFileSync(graphFile, 'utf8'));
const byFile = new Map(chunks.map((c) => [c.file, c]));

const needed = new Set();
function walk(file) {
  if (needed.has(file)) return;
  needed.add(file);
  for (const dep of byFile.get(file)?.imports ?? []) walk(dep);
}
for (const file of [...entries, ...preloads]) walk(file);

let raw = 0;
let gz = 0;
const rows = [];
for (const file of needed) {
  const bytes = readFileSync(join(dist, file));
  const zipped = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gz += zipped;
  rows.push([file, bytes.length, zipped]);
}
rows.sort((a, b) => b[2] - a[2]);
for (const [file, size, zipped] of rows) {
  console.log(`${(zipped / 1024).toFixed(1).padStart(8)} KB gz  ${(size / 1024).toFixed(1).padStart(8)} KB  ${file}`);
}
console.log(`sign-in page JavaScript: ${(gz / 1024).toFixed(1)} KB gzipped (${(raw / 1024).toFixed(1)} KB raw, ${needed.size} files; target ${BUDGET_KB} KB)`);
