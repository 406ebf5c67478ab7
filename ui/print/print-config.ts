// The store's receipt configuration and the counter's local print settings.
// The configuration comes from the store service and is cached in local
// storage, so a counter that cannot reach the service still prints with the
// last known heading and switches.
import { ref, watch, type Ref } from 'vue';
import { getToken } from '@/core/http/token';
import { fetchPrinterConfig } from './api';

export type PrintMode = 'local' | 'cloud';

export interface PrintConfig {
  print_mode: PrintMode;
  auto_print: boolean;
  name: string;
  endnote: string;
  phone: boolean;
  address: boolean;
  operator: boolean;
  qrcode: boolean;
  barcode: boolean;
  member_name: boolean;
  member_mobile: boolean;
  printer_id: number;
  status: number;
  // Filled by the service from the store's own record; never edited here.
  store_contact_mobile?: string;
  store_address?: string;
  store_qrcode?: string;
}

export const DEFAULT_PRINT_CONFIG: Readonly<PrintConfig> = Object.freeze({
  print_mode: 'local',
  auto_print: false,
  name: '',
  endnote: '',
  phone: true,
  address: true,
  operator: true,
  qrcode: true,
  barcode: true,
  member_name: true,
  member_mobile: true,
  printer_id: 0,
  status: 0,
});

export const PRINT_CONFIG_KEY = 'print-config';
export const LOCAL_PRINTER_KEY = 'local-printer-name';
export const PRINT_WISH_KEY = 'trade-print-receipt';

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// The stored object laid over the defaults key by key; a damaged entry reads
// as the defaults.
export function readPrintConfig(): PrintConfig {
  let stored: unknown = null;
  try {
    stored = JSON.parse(localStorage.getItem(PRINT_CONFIG_KEY) ?? 'null');
  } catch {
    stored = null;
  }
  return { ...DEFAULT_PRINT_CONFIG, ...(isObject(stored) ? stored : {}) } as PrintConfig;
}

// Lays `partial` over the cached configuration and stores the result.
export function mergePrintConfig(partial: Partial<PrintConfig> | Record<string, unknown>): PrintConfig {
  const merged = { ...readPrintConfig(), ...partial } as PrintConfig;
  localStorage.setItem(PRINT_CONFIG_KEY, JSON.stringify(merged));
  return merged;
}

let loadState: 'idle' | 'loading' | 'loaded' = 'idle';

// Once per page life after sign-in; a failed load leaves the state idle so
// that the next navigation tries again.
export async function loadPrintConfig(): Promise<void> {
  if (!getToken() || loadState !== 'idle') return;
  loadState = 'loading';
  try {
    const answer = await fetchPrinterConfig();
    if (isObject(answer.data)) mergePrintConfig(answer.data);
    loadState = 'loaded';
  } catch {
    loadState = 'idle';
    console.warn('[print-config] 加载打印配置失败，使用本地缓存');
  }
}

// For tests: forget that this page life already loaded the configuration.
export function resetPrintConfigLoad(): void {
  loadState = 'idle';
}

function storedRef<T>(key: string, read: (raw: string | null) => T, write: (value: T) => string): Ref<T> {
  const value = ref(read(localStorage.getItem(key))) as Ref<T>;
  watch(value, (v) => localStorage.setItem(key, write(v)), { flush: 'sync' });
  return value;
}

// The local receipt printer chosen in the settings (desktop only).
export const localPrinterName = storedRef(
  LOCAL_PRINTER_KEY,
  (raw) => raw ?? '',
  (v) => v ?? '',
);

// The print wish: the footer's checkbox "打印小票", shared by every counter screen.
export const wantPrint = storedRef(
  PRINT_WISH_KEY,
  (raw) => raw === 'true',
  (v) => (v ? 'true' : 'false'),
);
