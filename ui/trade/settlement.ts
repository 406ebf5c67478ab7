// The sale state every counter screen shares: customer, payment type,
// coupon, points, order discount, remark and photos, the last priced result,
// the booking key and the print decision of the checkout. Every deal request
// takes a number; answers overtaken by a newer request are dropped, commits
// included: the dialog stays, and OK again sends the same booking key, which
// the service books once.
import { computed, ref } from 'vue';
import type { Envelope } from '@/core/http/client';
import type { PrintDecision } from '@/print';
import { moneyNumber } from '@/shared/money';
import { fetchPaymentTypes } from './api';
import { newBookingKey } from './booking-key';
import { createRestartTimer } from './restart-timer';
import { createSequencer } from './sequencer';
import {
  emptyDealResult,
  walkInMember,
  type DealRequest,
  type DealResult,
  type PaymentType,
  type TradeMember,
  type UsableCoupon,
} from './types';

export const DEBOUNCE_MS = 300;

export interface SettlementOptions {
  send: (body: DealRequest) => Promise<Envelope<DealResult>>;
  // The screen's own fields of the request (products, coupon, points ...).
  screenFields: () => Record<string, unknown>;
  withCoupons?: boolean;
  initialName?: string;
}

export type Settlement = ReturnType<typeof useSettlement>;

// Everything a parked sale needs of the settlement to come back as it was.
export interface SettlementSnapshot {
  member: TradeMember;
  payment: PaymentType;
  couponId: number;
  couponName: string;
  couponDiscount: number | string;
  coupons: UsableCoupon[];
  useIntegral: boolean;
  changeGive: number | null;
  remark: string;
  images: string[];
  bookingKey: string;
}

const clone = <T>(v: T): T => JSON.parse(JSON.stringify(v)) as T;

export function useSettlement(options: SettlementOptions) {
  const seq = createSequencer();
  const timer = createRestartTimer(DEBOUNCE_MS);

  const member = ref<TradeMember>(walkInMember(options.initialName ?? ''));
  const paymentTypes = ref<PaymentType[]>([]);
  const payment = ref<PaymentType>({ id: null, name: '' });
  const result = ref<DealResult>(emptyDealResult());
  const coupons = ref<UsableCoupon[]>([]);
  const couponId = ref(0);
  const couponName = ref('');
  const couponDiscount = ref<number | string>(0);
  const useIntegral = ref(false);
  const changeGive = ref<number | null>(null);
  const remark = ref('');
  const images = ref<string[]>([]);
  const waitingDebounce = ref(false);
  const pricing = ref(0);
  const committing = ref(false);
  // One key per checkout: made at its first commit, kept by failures and
  // parking, dropped when the sale is booked or reset.
  const bookingKey = ref('');
  const printDecision = ref<PrintDecision>('no-print');
  // The order discount typed but not yet taken over by the field.
  let pendingDiscount: number | null | undefined;

  const busy = computed(() => waitingDebounce.value || pricing.value > 0);

  async function loadPaymentTypes() {
    try {
      const res = await fetchPaymentTypes();
      paymentTypes.value = Array.isArray(res.data?.payment_types) ? res.data.payment_types : [];
    } catch {
      paymentTypes.value = [];
    }
    const first = paymentTypes.value[0];
    if (first) payment.value = { id: first.id, name: first.name };
  }

  function choosePayment(type: PaymentType) {
    payment.value = { id: type.id, name: type.name };
  }

  function body(submit: boolean): DealRequest {
    const request: DealRequest = {
      member: { ...member.value },
      payment: { ...payment.value },
      ...options.screenFields(),
      submit,
      images: [...images.value],
      remark: remark.value,
    };
    if (submit) request.booking_key = bookingKey.value;
    return request;
  }

  function apply(data: DealResult | null | undefined) {
    const answer: DealResult = { ...emptyDealResult(), ...(data ?? {}) };
    result.value = answer;
    if (options.withCoupons) {
      coupons.value = Array.isArray(data?.coupons) ? data.coupons : [];
      couponId.value = data?.coupon_id ?? 0;
      couponDiscount.value = data?.coupon_discount ?? 0;
      if (!couponId.value) couponName.value = '';
      else {
        const found = coupons.value.find((c) => c.id === couponId.value);
        if (found) couponName.value = found.name;
      }
    }
    const named = data?.member;
    if (named?.id) {
      const next: TradeMember = { ...member.value, id: named.id };
      if (named.name) next.name = named.name;
      if (named.mobile) next.mobile = named.mobile;
      if (named.avatar) next.avatar = named.avatar;
      member.value = next;
    }
    member.value = { ...member.value, balance: named?.balance ?? 0 };
  }

  // Sends the whole current request; resolves to the answer when it is still
  // current, else (or on failure) to null. A commit's answer is the one
  // exception: the sale is booked, so it is the outcome even when a newer
  // preview went out meanwhile. Dropping it left the cashier with a booked
  // sale the screen did not know of: the next OK carried the same booking key
  // with the changed cart and was refused, and ringing the sale up again
  // booked it twice.
  async function deal(submit: boolean): Promise<DealResult | null> {
    const ticket = seq.next();
    try {
      const res = await options.send(body(submit));
      if (submit) {
        // Whatever previews are still on their way priced the booked sale.
        seq.next();
        apply(res.data);
        // The commit answer's own fields (the order) are kept for the print.
        return { ...result.value, ...(res.data ?? {}) };
      }
      if (!seq.isCurrent(ticket)) return null;
      apply(res.data);
      return result.value;
    } catch {
      // The client has shown the failure; the last applied result stays.
      return null;
    }
  }

  async function preview(): Promise<void> {
    pricing.value += 1;
    try {
      await deal(false);
    } finally {
      pricing.value -= 1;
    }
  }

  async function commit(): Promise<DealResult | null> {
    if (committing.value) return null;
    if (!bookingKey.value) bookingKey.value = newBookingKey();
    committing.value = true;
    try {
      return await deal(true);
    } finally {
      committing.value = false;
    }
  }

  // The debounced preview shared by typed money values: a pending order
  // discount is taken over when it fires.
  function schedulePreview() {
    waitingDebounce.value = true;
    timer.restart(() => {
      if (pendingDiscount !== undefined) changeGive.value = pendingDiscount;
      pendingDiscount = undefined;
      // preview() counts itself as pricing before busy from the wait ends.
      void preview();
      waitingDebounce.value = false;
    });
  }

  function typeDiscount(value: number | null | undefined) {
    pendingDiscount = value ?? 0;
    schedulePreview();
  }

  // Leaving the field or Enter: the value is held within 0 … total_price.
  function commitDiscount(value: number | null | undefined) {
    const max = moneyNumber(result.value.total_price);
    const clamped = value === null || value === undefined ? null : Math.min(Math.max(value, 0), max);
    const pending = pendingDiscount;
    pendingDiscount = undefined;
    changeGive.value = clamped;
    if (pending === undefined || (clamped ?? 0) !== pending) schedulePreview();
  }

  function chooseCoupon(coupon: UsableCoupon | null) {
    couponId.value = coupon ? coupon.id : 0;
    couponName.value = coupon ? coupon.name : '';
    void preview();
  }

  function snapshot(): SettlementSnapshot {
    return clone({
      member: member.value,
      payment: payment.value,
      couponId: couponId.value,
      couponName: couponName.value,
      couponDiscount: couponDiscount.value,
      coupons: coupons.value,
      useIntegral: useIntegral.value,
      changeGive: changeGive.value,
      remark: remark.value,
      images: images.value,
      bookingKey: bookingKey.value,
    });
  }

  // A parked sale comes back; fields it lacks (an older entry) keep their
  // fresh values.
  function restore(saved: Partial<SettlementSnapshot>) {
    const d = clone(saved);
    member.value = { ...member.value, ...(d.member ?? {}) };
    if (d.payment) payment.value = d.payment;
    couponId.value = d.couponId ?? 0;
    couponName.value = d.couponName ?? '';
    couponDiscount.value = d.couponDiscount ?? 0;
    coupons.value = Array.isArray(d.coupons) ? d.coupons : [];
    useIntegral.value = !!d.useIntegral;
    changeGive.value = d.changeGive ?? null;
    remark.value = d.remark ?? '';
    images.value = Array.isArray(d.images) ? d.images : [];
    bookingKey.value = typeof d.bookingKey === 'string' ? d.bookingKey : '';
  }

  function reset() {
    timer.cancel();
    // An answer still on its way belongs to the sale that is gone.
    seq.next();
    waitingDebounce.value = false;
    pendingDiscount = undefined;
    member.value = walkInMember(options.initialName ?? '');
    useIntegral.value = false;
    changeGive.value = null;
    couponId.value = 0;
    couponName.value = '';
    couponDiscount.value = 0;
    coupons.value = [];
    images.value = [];
    remark.value = '';
    result.value = emptyDealResult();
    bookingKey.value = '';
    printDecision.value = 'no-print';
  }

  function dispose() {
    timer.cancel();
  }

  return {
    member,
    paymentTypes,
    payment,
    result,
    coupons,
    couponId,
    couponName,
    couponDiscount,
    useIntegral,
    changeGive,
    remark,
    images,
    busy,
    committing,
    bookingKey,
    printDecision,
    snapshot,
    restore,
    loadPaymentTypes,
    choosePayment,
    body,
    apply,
    preview,
    commit,
    schedulePreview,
    typeDiscount,
    commitDiscount,
    chooseCoupon,
    reset,
    dispose,
  };
}
