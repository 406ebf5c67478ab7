// The card-template screens' decisions that need no component: list texts,
// the form record, its rules per kind, and the body the form posts.
import type { CardForm, CardItem, CardKind, CardTemplate } from './types';

export const CARD_KINDS: { type: CardKind; name: string; line: string }[] = [
  { type: 1, name: '次卡', line: '有限次数享受指定服务' },
  { type: 2, name: '通卡', line: '不限次数，指定服务' },
  { type: 3, name: '储值卡', line: '预存金额，消费抵扣' },
  { type: 4, name: '时长卡', line: '有效期内，可选不限次' },
];
export const CARD_TABS = [
  { type: 0, name: '全部' },
  ...CARD_KINDS.map((k) => ({ type: k.type as number, name: k.name })),
];
export const CARD_NAME_MAX = 50;
export const CARD_REMARK_MAX = 180;
export const CHARGE_MAX = 10;
export const DEDUCT_MAX = 5;

export function emptyCardForm(): CardForm {
  return {
    type: 1,
    name: '',
    products: [],
    products_count: undefined,
    charge_money: '',
    gift_money: '',
    grade_id: undefined,
    price: undefined,
    valid_type: 1,
    valid_days: undefined,
    remark: '',
    sort: 0,
  };
}

const unlimited = (item: CardItem) =>
  item.number_type === 2 || (item.number_type === undefined && !(Number(item.number) > 0));

// "包含内容" of a list row.
export function contentText(row: Pick<CardTemplate, 'type' | 'products' | 'total_money'>): string {
  if (row.type === 3) return `${row.total_money || 0} 元`;
  const items = Array.isArray(row.products) ? row.products : [];
  return items
    .map((p) => {
      if (row.type !== 4) return `${p.name} x ${p.number}`;
      return `${p.name} x ${Number(p.number) > 0 ? `${p.number}次` : '不限次数'}`;
    })
    .join('；');
}

export function validityText(row: Pick<CardTemplate, 'valid_type' | 'valid_days'>): string {
  return row.valid_type === 1 ? '永久有效' : `开卡后${row.valid_days}天`;
}

// The picker's picks replace the services; a service picked again keeps
// whether it was unlimited, every count starts at 1.
export function mergePicks(current: CardItem[], picks: { product_id: number; name: string }[]): CardItem[] {
  return picks.map((p) => {
    const before = current.find((c) => c.product_id === p.product_id);
    return { product_id: p.product_id, name: p.name, number: 1, number_type: before?.number_type ?? 1 };
  });
}

// A time card's services as they are sent: unlimited ones with 0, counted
// ones with their number (1 when empty or 0).
export function normalizeTimeItems(items: CardItem[]): CardItem[] {
  return items.map((item) =>
    item.number_type === 2
      ? { ...item, number_type: 2, number: 0 }
      : { ...item, number_type: 1, number: Number(item.number) || 1 },
  );
}

const empty = (v: unknown) => v === undefined || v === null || String(v).trim() === '';

// The first rule a field breaks, per field, or nothing.
export function cardFormErrors(form: CardForm): Partial<Record<keyof CardForm, string>> {
  const errors: Partial<Record<keyof CardForm, string>> = {};
  if (empty(form.name)) errors.name = '请输入卡项名称';
  if (form.type === 2 && !(Number(form.products_count) >= 1)) errors.products_count = '请输入包含项目的总次数';
  if (form.type !== 3 && form.products.length === 0) errors.products = '请选择卡项内容';
  if (form.type === 3 && empty(form.charge_money)) errors.charge_money = '请输入储值金额';
  if (empty(form.price)) errors.price = '请输入售价';
  if ((form.valid_type === 2 || form.type === 4) && !(Number(form.valid_days) > 0)) errors.valid_days = '请输入有效天数';
  return errors;
}

// Arco rules read from the same checks, so the marks and the save agree.
export function cardFormRules(form: CardForm) {
  const rule = (field: keyof CardForm) => [
    {
      validator: (_value: unknown, callback: (message?: string) => void) => callback(cardFormErrors(form)[field]),
    },
  ];
  return {
    name: rule('name'),
    products_count: rule('products_count'),
    products: rule('products'),
    charge_money: rule('charge_money'),
    price: rule('price'),
    valid_days: rule('valid_days'),
  };
}

// The whole template as posted.
export function cardBody(form: CardForm): CardForm {
  const body: CardForm = { ...form, products: form.products.map((p) => ({ ...p })) };
  if (body.type === 4) {
    body.valid_type = 2;
    body.products = normalizeTimeItems(body.products);
  }
  if (body.type === 3) {
    body.products = [];
    body.gift_money = empty(body.gift_money) ? 0 : Number(body.gift_money);
  }
  return body;
}

// An existing template as the read-only form shows it.
export function cardFormFrom(row: CardTemplate): CardForm {
  return {
    id: row.id,
    type: row.type,
    name: row.name,
    products: (row.products ?? []).map((p) => ({
      product_id: p.product_id ?? p.id ?? 0,
      name: p.name,
      number: unlimited(p) && row.type === 4 ? null : p.number,
      number_type: row.type === 4 ? (unlimited(p) ? 2 : 1) : p.number_type,
    })),
    products_count: row.products_count,
    charge_money: row.charge_money ?? '',
    gift_money: row.gift_money ?? '',
    grade_id: row.grade_id ?? undefined,
    price: Number(row.price),
    valid_type: row.valid_type,
    valid_days: row.valid_type === 2 ? row.valid_days : undefined,
    remark: row.remark ?? '',
    sort: row.sort ?? 0,
  };
}
