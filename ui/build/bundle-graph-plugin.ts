import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import type { Plugin } from 'vite';

export interface ChunkInfo {
  file: string;
  module: string | null;
  modules: string[];
  isEntry: boolean;
  imports: string[];
  dynamicImports: string[];
  css: string[];
}

// Records which chunk holds which page and what it loads, beside the build
// rather than inside it, for the bundle-size report.
export function bundleGraph(outFile: string): Plugin {
  return {
    name: 'tolvane-bundle-graph',
    apply: 'build',
    writeBundle(_options, bundle) {
      const chunks: ChunkInfo[] = [];
      for (const item of Object.values(bundle)) {
        if (item.type !== 'chunk') continue;
        const meta = (item as { viteMetadata?: { importedCss?: Set<string> } }).viteMetadata;
        chunks.push({
          file: item.fileName,
          module: item.facadeModuleId,
          modules: item.moduleIds,
          isEntry: item.isEntry,
          imports: item.imports,
          dynamicImports: item.dynamicImports,
          css: meta?.importedCss ? [...meta.importedCss] : [],
        });
      }
      mkdirSync(dirname(outFile), { recursive: true });
      writeFileSync(outFile, JSON.stringify({ chunks }, null, 2));
    },
  };
}
