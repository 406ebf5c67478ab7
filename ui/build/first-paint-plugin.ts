import { readFileSync } from 'node:fs';
import type { Plugin } from 'vite';
import type { OutputBundle, OutputChunk } from 'rollup';

export interface FirstPaintOptions {
  markup: string; // file holding the sign-in page's markup
  css: string[]; // files of its critical CSS, in order
  app: RegExp; // the app's module, whose chunks a signed-in start preloads
}

function compactCss(text: string): string {
  return text
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s*([{};:,>])\s*/g, '$1')
    .replace(/\s+/g, ' ')
    .replace(/;}/g, '}')
    .trim();
}

// A module's chunk and everything it imports that the entry does not already
// bring, JavaScript and CSS, as absolute paths.
export function chunkFiles(bundle: OutputBundle, page: RegExp, base = '/'): string[] {
  const chunks = Object.values(bundle).filter((item): item is OutputChunk => item.type === 'chunk');
  const entry = chunks.find((chunk) => chunk.isEntry);
  const start = chunks.find((chunk) => chunk.moduleIds.some((id) => page.test(id)));
  if (!start) return [];
  const byName = new Map(chunks.map((chunk) => [chunk.fileName, chunk]));
  const skip = new Set(entry ? [entry.fileName] : []);
  const files: string[] = [];
  const seen = new Set<string>();
  const visit = (chunk: OutputChunk) => {
    if (seen.has(chunk.fileName) || skip.has(chunk.fileName)) return;
    seen.add(chunk.fileName);
    for (const name of chunk.imports) {
      const next = byName.get(name);
      if (next) visit(next);
    }
    const css = (chunk as { viteMetadata?: { importedCss?: Set<string> } }).viteMetadata?.importedCss;
    for (const file of css ?? []) files.push(base + file);
    files.push(base + chunk.fileName);
  };
  visit(start);
  return [...new Set(files)];
}

// Runs in the page's head before the body is parsed. A signed-in start loads
// the app at once: its files are fetched beside the entry script instead of
// after it, and the sign-in markup is hidden unless the address is the
// sign-in page (its screen follows instead). A signed-out start needs no more
// than the entry, which keeps the drawn sign-in page live.
export function headScript(files: string[]): string {
  return `(function(){var t=null;try{t=localStorage.getItem('token')}catch(e){}
if(!t)return;if(location.pathname!=='/login')document.documentElement.setAttribute('data-signed-in','');
${JSON.stringify(files)}.forEach(function(f){var l=document.createElement('link');
if(/\\.css$/.test(f)){l.rel='preload';l.as='style'}else{l.rel='modulepreload'}
l.href=f;document.head.appendChild(l)})})();`;
}

// The sign-in page drawn by index.html itself, so the first frame shows it
// while the scripts load; the entry keeps it live on a signed-out start, and
// the app mounts over it once its route is ready.
export function signInFirstPaint(options: FirstPaintOptions): Plugin {
  return {
    name: 'tolvane-first-paint',
    transformIndexHtml: {
      order: 'post',
      handler(html, ctx) {
        const markup = readFileSync(options.markup, 'utf8').trim();
        const css = options.css.map((file) => compactCss(readFileSync(file, 'utf8'))).join('');
        const files = ctx.bundle ? chunkFiles(ctx.bundle, options.app) : [];
        return html
          .replace('<div id="app"></div>', `<div id="app">${markup}</div>`)
          .replace('</head>', `<style>${css}</style><script>${headScript(files)}</script></head>`);
      },
    },
  };
}
