// The product screens' decisions that do not need a component: the form
// record and what a save sends, the picker's title, picks and table height.
import type { PickedItem, PickMode, Product, ProductKind } from './types';

export type FormValue = string | number | boolean | string[] | null | undefined;

// The form as the dialog edits it: a field holding undefined is empty and
// stays out of the save request.
export interface ProductForm {
  id?: number;
  type: ProductKind;
  name?: string;
  bar_code?: string;
  images: string[];
  category_id?: number | null;
  unit?: string;
  price?: number | null;
  member_price?: number | null;
  cost_price?: number | null;
  original_price?: number | null;
  stock?: number | null;
  online?: number;
  integral_switch?: number;
  integral?: number | null;
  [key: string]: FormValue;
}

const MONEY_FIELDS = ['price', 'member_price', 'cost_price', 'original_price'];

export function emptyProductForm(kind: ProductKind): ProductForm {
  return { type: kind, images: [] };
}

function isEmpty(value: unknown): boolean {
  return value === null || value === undefined || value === '' || value === 0 || value === false;
}

// Decimal texts become numbers for the inputs; an empty, zero or false value
// leaves its field empty. Fields without an input (subtitle, remark,
// content, ...) ride along so that the save sends them back unchanged.
export function productFormFrom(detail: Product): ProductForm {
  const form: ProductForm = { type: detail.type === 2 ? 2 : 1, images: [] };
  for (const [key, raw] of Object.entries(detail)) {
    if (key === 'type' || key === 'category' || key === 'images') continue;
    if (typeof raw === 'object' && raw !== null) continue;
    let value: unknown = raw;
    if (MONEY_FIELDS.includes(key) && typeof raw === 'string') value = Number.parseFloat(raw);
    if (typeof value === 'number' && Number.isNaN(value)) value = undefined;
    form[key] = isEmpty(value) ? undefined : (value as FormValue);
  }
  form.images = Array.isArray(detail.images) ? [...detail.images] : [];
  return form;
}

// The save request: every field holding a value; a field the user emptied
// after it had one goes as null so that the service empties it too.
export function productSaveBody(form: ProductForm, original: ProductForm | null): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(form)) {
    if (value !== undefined) body[key] = value;
    else if (original && original[key] !== undefined) body[key] = null;
  }
  if (form.integral_switch !== 1) delete body.integral;
  return body;
}

export const productFormRules = {
  name: [{ required: true, message: '请输入产品名称' }],
  price: [{ required: true, message: '请输入产品价格' }],
};

export function pickerTitle(kind: ProductKind | undefined): string {
  return '选择' + (kind === 1 ? '商品' : '服务项目');
}

export function asPicks(items: { product_id: number; name: string }[]): PickedItem[] {
  return items.map((item) => ({ product_id: item.product_id, name: item.name, number: 1 }));
}

// One row's box changed. Picks from other pages stay in multiple mode; in
// single mode the last row chosen is the only pick.
export function togglePick(
  picks: PickedItem[],
  row: { id: number; name: string },
  selected: boolean,
  mode: PickMode,
): PickedItem[] {
  if (mode === 'single') return selected ? [{ product_id: row.id, name: row.name, number: 1 }] : picks;
  const rest = picks.filter((p) => p.product_id !== row.id);
  return selected ? [...rest, { product_id: row.id, name: row.name, number: 1 }] : rest;
}

export function pickerScrollHeight(windowHeight: number): number {
  return Math.min(640, Math.max(240, windowHeight - 360));
}
