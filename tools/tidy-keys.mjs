#!/usr/bin/env node
// Usage: tidy-keys.mjs ROOT BUILD_DIR FILE...
// Prints "<key> <file>" per source file. The key is a SHA-256 over all that
// clang-tidy's verdict on the file depends on: the clang-tidy version, the
// repo's .clang-tidy, the file's compile commands and the content of every
// file its compilation read (the build's own dependency log, so every header,
// ours and the system's). Paths of the checkout and the build folder are
// written relative, so two clones of the same commit get the same keys.
// A file whose object is missing or older than one of its inputs has no
// trustworthy dependency list: its key is "-" and it is always checked.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';

const [rootArg, buildArg, ...files] = process.argv.slice(2);
const root = path.resolve(rootArg);
const build = path.resolve(buildArg);

const sha = (data) => createHash('sha256').update(data).digest('hex');
const relative = (abs) => {
  if (abs.startsWith(build + path.sep)) return '<build>/' + path.relative(build, abs);
  if (abs.startsWith(root + path.sep)) return '<root>/' + path.relative(root, abs);
  return abs;
};

// Shell-style split of a compile command as CMake writes it.
const words = (command) => [...command.matchAll(/(?:[^\s"\\]|\\.|"(?:[^"\\]|\\.)*")+/g)].map((m) => m[0]);

// What in a compile command can change clang-tidy's verdict: not the object
// name, not debug-info flags, and not the text of string-valued macros (paths,
// addresses and the per-build update key differ between checkouts).
function normalisedCommand(entry) {
  const args = entry.arguments ?? words(entry.command);
  const kept = [];
  for (let i = 0; i < args.length; i++) {
    const a = args[i];
    if (a === '-o') {
      i++;
      continue;
    }
    if (/^-g/.test(a)) continue;
    const string = /^(-D\w+)=\\?".*"$/.exec(a);
    kept.push(string ? `${string[1]}=<string>` : a.split(build).join('<build>').split(root).join('<root>'));
  }
  return kept.join(' ');
}

function objectOf(entry) {
  if (entry.output) return entry.output;
  const args = entry.arguments ?? words(entry.command);
  const i = args.indexOf('-o');
  return i >= 0 ? args[i + 1] : undefined;
}

// ninja -t deps: "<output>: #deps N, deps mtime T (VALID)", then its inputs
// indented, one a line.
function dependencyLog() {
  const deps = new Map();
  let text = '';
  try {
    text = execFileSync('ninja', ['-C', build, '-t', 'deps'], { encoding: 'utf8', maxBuffer: 1 << 30 });
  } catch {
    return deps;
  }
  let current;
  for (const line of text.split('\n')) {
    if (line.startsWith('    ')) {
      current?.push(line.trim());
    } else if (line.includes(': #deps')) {
      current = [];
      deps.set(line.slice(0, line.indexOf(': #deps')), current);
    } else {
      current = undefined;
    }
  }
  return deps;
}

function memo(compute) {
  const known = new Map();
  return (key) => {
    if (!known.has(key)) known.set(key, compute(key));
    return known.get(key);
  };
}
const mtimeOf = memo((abs) => {
  try {
    return statSync(abs).mtimeMs;
  } catch {
    return undefined;
  }
});
const contentHash = memo((abs) => sha(readFileSync(abs)));

const entriesOf = new Map();
for (const entry of JSON.parse(readFileSync(path.join(build, 'compile_commands.json'), 'utf8'))) {
  const file = path.resolve(entry.directory, entry.file);
  if (!entriesOf.has(file)) entriesOf.set(file, []);
  entriesOf.get(file).push(entry);
}
const deps = dependencyLog();
const common = [
  execFileSync('clang-tidy-19', ['--version'], { encoding: 'utf8' }),
  readFileSync(path.join(root, '.clang-tidy'), 'utf8'),
].join('\0');

// "path hash" of every input an output of the build read, or undefined when
// they are not known for sure. A precompiled header stands for the headers it
// was made from: its own bytes differ between checkouts, and clang-tidy reads
// those headers rather than the compiler's image of them.
function inputLines(output) {
  const inputs = deps.get(output);
  const outputTime = mtimeOf(path.resolve(build, output));
  if (!inputs || inputs.length === 0 || outputTime === undefined) return undefined;
  const lines = [];
  for (const input of inputs) {
    const abs = path.resolve(build, input);
    const time = mtimeOf(abs);
    if (time === undefined || time > outputTime) return undefined;
    if (/\.(gch|pch)$/.test(abs)) {
      const nested = inputLines(path.relative(build, abs));
      if (!nested) return undefined;
      lines.push(...nested);
    } else {
      lines.push(`${relative(abs)} ${contentHash(abs)}`);
    }
  }
  return lines;
}

function keyOf(file) {
  const entries = entriesOf.get(path.resolve(root, file));
  if (!entries) return '-';
  const parts = [common];
  for (const entry of entries) {
    const object = objectOf(entry);
    const lines = object && inputLines(object);
    if (!lines) return '-';
    parts.push(normalisedCommand(entry), ...new Set(lines.sort()));
  }
  return sha(parts.join('\n'));
}

for (const file of files) process.stdout.write(`${keyOf(file)} ${file}\n`);
