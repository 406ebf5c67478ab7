// The one client of the store service. Every screen goes through these
// functions; none of them sees fetch itself.
import { apiBase } from '../config';
import { getToken } from './token';
import { showSessionExpired, toastError as showError } from './feedback';

export interface Envelope<T = unknown> {
  code: number;
  msg: string;
  data: T;
}

export interface PageQuery {
  page: number;
  pageSize: number;
}

export interface PageData<T> {
  list: T[];
  total: number;
  // A broad search is counted only up to a bound; true when there are more.
  total_more?: boolean;
}

export class ApiError extends Error {
  readonly code: number;
  readonly data: unknown;
  constructor(code: number, message: string, data: unknown = null) {
    super(message);
    this.name = 'ApiError';
    this.code = code;
    this.data = data;
  }
}

// What the user reads when the service cannot be reached or answers
// something that is no envelope, and when a refusal comes without a text.
export const REQUEST_ERROR = '网络请求失败，请检查网络连接后重试';
export const UNKNOWN_ERROR = '操作失败，请稍后重试';
export const AUTH_INFO_PATH = '/api/store/auth/info';

type Query = Record<string, string | number | boolean | null | undefined>;

let onSessionExpired: () => void | Promise<void> = () => window.location.reload();

// The session clean-up lives with the user state; it is handed in at start-up
// so that the client does not depend on the stores.
export function configureClient(options: { onSessionExpired: () => void | Promise<void> }): void {
  onSessionExpired = options.onSessionExpired;
}

function buildUrl(path: string, query?: Query): string {
  let url = /^https?:\/\//.test(path) ? path : apiBase() + path;
  if (query) {
    const params = new URLSearchParams();
    for (const [k, v] of Object.entries(query)) {
      if (v !== undefined && v !== null) params.append(k, String(v));
    }
    const qs = params.toString();
    if (qs) url += (url.includes('?') ? '&' : '?') + qs;
  }
  return url;
}

function isEnvelope(body: unknown): body is Envelope {
  return typeof body === 'object' && body !== null && typeof (body as Envelope).code === 'number';
}

// `quiet`: the caller expects the failure and handles it itself (signing out
// with a dead token): no toast, no expired-session dialog.
export interface SendOptions {
  quiet?: boolean;
}

async function send<T>(path: string, init: RequestInit, query?: Query, options: SendOptions = {}): Promise<Envelope<T>> {
  const toastError = options.quiet ? () => {} : showError;
  const headers = new Headers(init.headers);
  const token = getToken();
  if (token) headers.set('Authorization', `Bearer ${token}`);

  let body: unknown;
  try {
    const response = await fetch(buildUrl(path, query), { ...init, headers });
    if (response.status < 200 || response.status > 299) throw new Error(`HTTP ${response.status}`);
    body = await response.json();
  } catch (e) {
    toastError(REQUEST_ERROR);
    throw new ApiError(-1, REQUEST_ERROR, e instanceof Error ? e.message : null);
  }
  if (!isEnvelope(body)) {
    toastError(REQUEST_ERROR);
    throw new ApiError(-1, REQUEST_ERROR, body);
  }
  if (body.code !== 0) {
    const message = body.msg || UNKNOWN_ERROR;
    // A dead sign-in found by the user check at start leads quietly to the
    // sign-in page; that is the navigation guard's to do.
    if (!(body.code === 401 && path === AUTH_INFO_PATH)) toastError(message);
    if (body.code === 401 && path !== AUTH_INFO_PATH && !options.quiet) showSessionExpired(onSessionExpired);
    throw new ApiError(body.code, message, body.data);
  }
  return body as Envelope<T>;
}

export function post<T = unknown>(path: string, data: object = {}, options: SendOptions = {}): Promise<Envelope<T>> {
  return send<T>(
    path,
    {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(data),
    },
    undefined,
    options,
  );
}

export function get<T = unknown>(path: string, query?: Query): Promise<Envelope<T>> {
  return send<T>(path, { method: 'GET' }, query);
}

// Multipart posts whose files go as they are (a spreadsheet import).
export function postForm<T = unknown>(path: string, form: FormData): Promise<Envelope<T>> {
  return send<T>(path, { method: 'POST', body: form });
}

const IMAGE_TARGET_BYTES = 1500 * 1024;

async function compressImage(file: File): Promise<Blob> {
  if (!file.type.startsWith('image/') || file.size <= IMAGE_TARGET_BYTES) return file;
  const { default: Compressor } = await import('compressorjs');
  // Quality scales with how far the picture is over the target; the result
  // lands near the target without repeated passes.
  const quality = Math.max(0.4, Math.min(0.92, IMAGE_TARGET_BYTES / file.size));
  return new Promise<Blob>((resolve) => {
    new Compressor(file, {
      quality,
      convertSize: IMAGE_TARGET_BYTES,
      success: (result) => resolve(result.size < file.size ? result : file),
      error: () => resolve(file),
    });
  });
}

// Returns the stored file's address (the envelope's data).
export async function upload(file: File): Promise<Envelope<string>> {
  const blob = await compressImage(file);
  const form = new FormData();
  form.append('file', blob, file.name);
  return send<string>('/api/store/upload', { method: 'POST', body: form });
}
