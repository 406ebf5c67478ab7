// The stock screens' decisions that need no component: the methods and their
// texts, the wording of each direction, change-record cells, the checks
// before a voucher is sent and the lines built from the product picker.
import { moneyNumber, roundMoney } from '@/shared/money';
import type { PickedItem, Product } from './types';
import type { ChangeRecord, Direction, VoucherLine } from './stock-types';

// Every method the service records; only some are made by hand here.
export const SUB_TYPE_TEXTS: Readonly<Record<string, string>> = {
  purchase: '采购入库',
  init: '初始化库存入库',
  return: '退货入库',
  overflow: '库存报溢',
  other_in: '其他入库',
  distribute_in: '配销入库',
  consume_store: '销售出库-门店',
  consume_online: '销售出库-网店',
  point_exchange: '积分兑换出库',
  group_buy: '拼团出库',
  damage: '报损出库',
  other_out: '其他出库',
  distribute_out: '配销出库',
};

export const subTypeText = (code: string | null | undefined): string => SUB_TYPE_TEXTS[code ?? ''] ?? String(code ?? '');

// The wording of one direction's screens.
export interface DirectionWords {
  noun: string;
  title: string;
  searchPlaceholder: string;
  addText: string;
  methods: string[];
  listFailed: string;
  detailTitle: string;
  recordTimeLabel: string;
  createTitle: string;
  okText: string;
  badQuantity: string;
  badPrice: string;
  succeeded: string;
  failed: string;
  tagColor: string;
}

export const DIRECTION_WORDS: Readonly<Record<Direction, DirectionWords>> = {
  in: {
    noun: '入库',
    title: '产品入库',
    searchPlaceholder: '请搜索入库单编号',
    addText: '新增入库',
    methods: ['purchase', 'overflow', 'other_in'],
    listFailed: '获取入库列表失败',
    detailTitle: '入库详情',
    recordTimeLabel: '系统入库时间：',
    createTitle: '新建入库',
    okText: '确认入库',
    badQuantity: '请输入有效的入库数量',
    badPrice: '请输入有效的入库单价',
    succeeded: '入库成功',
    failed: '入库失败',
    tagColor: 'green',
  },
  out: {
    noun: '出库',
    title: '产品出库',
    searchPlaceholder: '请搜索出库单编号',
    addText: '新增出库',
    methods: ['damage', 'other_out'],
    listFailed: '获取出库列表失败',
    detailTitle: '出库详情',
    recordTimeLabel: '创建时间：',
    createTitle: '新建出库',
    okText: '确认出库',
    badQuantity: '请输入有效的出库数量',
    badPrice: '请输入有效的出库单价',
    succeeded: '出库成功',
    failed: '出库失败',
    tagColor: 'red',
  },
};

// The method a new voucher of the direction starts with.
export const defaultMethod = (direction: Direction): string => DIRECTION_WORDS[direction].methods[0];

// A stock at or below its warning level (none counts as 0) shows in red.
export const stockLow = (stock: number | null | undefined, warn: number | null | undefined): boolean =>
  (stock ?? 0) <= (warn ?? 0);

export const fixed2 = (value: unknown): string => moneyNumber(value as string | number).toFixed(2);

// Quantity times unit price, two decimals.
export const subtotal = (quantity: unknown, price: unknown): string =>
  roundMoney(moneyNumber(quantity as number) * moneyNumber(price as string | number)).toFixed(2);

// Stock times average cost, two decimals.
export const stockCost = (product: Pick<Product, 'stock' | 'cost_price'>): string =>
  subtotal(product.stock ?? 0, product.cost_price ?? 0);

export const signedQuantity = (record: Pick<ChangeRecord, 'transaction_type' | 'quantity'>): string =>
  `${record.transaction_type === 'in' ? '+' : '-'}${record.quantity}`;

const REMARK_SHOWN = 20;

// A remark as the change records show it: at most 20 characters then "...",
// "-" when empty.
export function shortRemark(remark: string | null | undefined): string {
  const chars = Array.from(remark ?? '');
  if (chars.length === 0) return '-';
  return chars.length > REMARK_SHOWN ? `${chars.slice(0, REMARK_SHOWN).join('')}...` : chars.join('');
}

// The outbound quantity box goes up to the picked stock; a product without
// stock is not checked here (the service has the last word).
export const OUTBOUND_MAX_WITHOUT_STOCK = 9999;
export const outboundMax = (stock: number | undefined): number =>
  (stock ?? 0) > 0 ? (stock as number) : OUTBOUND_MAX_WITHOUT_STOCK;

// The checks before a voucher is sent, in order; the first problem found is
// the warning, null when the voucher may go.
export function voucherProblem(direction: Direction, lines: VoucherLine[]): string | null {
  if (lines.length === 0) return '请添加至少一个产品';
  const words = DIRECTION_WORDS[direction];
  for (const line of lines) {
    if (line.quantity === undefined || line.quantity === null || !(line.quantity >= 1)) return words.badQuantity;
    const stock = line.stock ?? 0;
    if (direction === 'out' && stock > 0 && stock < line.quantity) return `${line.name} 库存不足，当前库存: ${stock}`;
    if (line.price === undefined || line.price === null || !(line.price >= 0)) return words.badPrice;
  }
  return null;
}

// The picker's picks become the lines afresh: quantity 1; inbound price 0,
// outbound the product's cost price and stock as the loaded list has them
// (0 for a product not found there).
export function linesFromPicks(direction: Direction, picks: PickedItem[], products: Product[] = []): VoucherLine[] {
  return picks.map((pick) => {
    const line: VoucherLine = { product_id: pick.product_id, name: pick.name, quantity: 1, price: 0 };
    if (direction === 'out') {
      const found = products.find((p) => p.id === pick.product_id);
      line.price = found ? moneyNumber(found.cost_price ?? 0) : 0;
      line.stock = found ? (found.stock ?? 0) : 0;
    }
    return line;
  });
}

const pad2 = (n: number) => String(n).padStart(2, '0');

// "YYYY-MM-DD HH:mm:ss" in local time.
export function dateTimeText(d: Date): string {
  return (
    `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ` +
    `${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`
  );
}

// A new voucher's time: now, with the seconds at 00.
export function voucherNow(now: Date = new Date()): string {
  const d = new Date(now);
  d.setSeconds(0, 0);
  return dateTimeText(d);
}

// The picker's value "YYYY-MM-DD HH:mm" (or a full time) as the service takes it.
export function voucherDate(value: string): string {
  const text = value.trim();
  return /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$/.test(text) ? `${text}:00` : text;
}
