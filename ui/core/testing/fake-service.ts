// A stand-in for the store service at the HTTP layer: tests give answers per
// "METHOD /path" and everything above fetch runs for real.
import { vi } from 'vitest';

export interface FakeRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  body: unknown;
  headers: Headers;
}

export type FakeAnswer = { status?: number; body?: unknown } | { envelope: unknown } | Error;
export type FakeHandler = (req: FakeRequest) => FakeAnswer | Promise<FakeAnswer>;

export const ok = (data: unknown = null): FakeAnswer => ({ envelope: { code: 0, msg: '', data } });
export const fail = (code: number, msg: string): FakeAnswer => ({ envelope: { code, msg, data: null } });

export function fakeService(routes: Record<string, FakeHandler>) {
  const calls: FakeRequest[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(String(input));
    const method = (init.method ?? 'GET').toUpperCase();
    const text = typeof init.body === 'string' ? init.body : null;
    const req: FakeRequest = {
      method,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams.entries()),
      body: text ? JSON.parse(text) : (init.body ?? null),
      headers: new Headers(init.headers),
    };
    calls.push(req);
    const handler = routes[`${method} ${url.pathname}`];
    const answer: FakeAnswer = handler
      ? await handler(req)
      : { envelope: { code: 404, msg: '接口不存在', data: null } };
    if (answer instanceof Error) throw answer;
    if ('envelope' in answer) {
      return new Response(JSON.stringify(answer.envelope), {
        status: 200,
        headers: { 'Content-Type': 'application/json' },
      });
    }
    return new Response(JSON.stringify(answer.body ?? {}), { status: answer.status ?? 200 });
  });
  vi.stubGlobal('fetch', fetchMock);
  return { calls, fetchMock, paths: () => calls.map((c) => `${c.method} ${c.path}`) };
}
