// Serves the harness pages of this folder from the UI's dev server, so a test
// or a benchmark can drive a module of the UI in chromium without a screen
// that hosts it. `proxy` forwards store-service paths to a running service.
import { fileURLToPath } from 'node:url';

const uiDir = fileURLToPath(new URL('../..', import.meta.url));

export async function startHarness({ proxy = {} } = {}) {
  const { createServer } = await import('vite');
  const vite = await createServer({
    root: uiDir,
    configFile: `${uiDir}/vite.config.ts`,
    logLevel: 'error',
    server: { port: 0, host: '127.0.0.1', proxy },
  });
  await vite.listen();
  const { port } = vite.httpServer.address();
  return {
    url: (page) => `http://127.0.0.1:${port}/e2e/harness/${page}`,
    close: () => vite.close(),
  };
}
