// The points rules form: what it shows before the answer, what of the answer
// it takes, and what it sends.
import type { PointsSettings } from './types';

export const POINTS_DEFAULTS: PointsSettings = {
  is_enable: 0,
  apply_card: 1,
  consume: 1,
  deduct_card: 1,
  wemall: 1,
  cash_enable: 0,
  cash_rate: 100,
};

export type PointsForm = { [K in keyof PointsSettings]: number | undefined };

const FIELDS = Object.keys(POINTS_DEFAULTS) as (keyof PointsSettings)[];
export const RATE_FIELDS = ['apply_card', 'consume', 'deduct_card', 'wemall'] as const;

// Only the fields the answer holds replace the defaults.
export function pointsFormFrom(answer: Partial<PointsSettings> | null | undefined): PointsForm {
  const form: PointsForm = { ...POINTS_DEFAULTS };
  for (const key of FIELDS) {
    const v = answer?.[key];
    if (v !== undefined && v !== null && Number.isFinite(Number(v))) form[key] = Number(v);
  }
  return form;
}

// An emptied rate is 0 (that payment kind earns nothing); an emptied cash
// rate falls back to 100.
export function pointsSaveRequest(form: PointsForm): PointsSettings {
  const whole = (v: number | undefined, empty: number) =>
    v === undefined || v === null || Number.isNaN(Number(v)) ? empty : Number(v);
  return {
    is_enable: form.is_enable ? 1 : 0,
    apply_card: whole(form.apply_card, 0),
    consume: whole(form.consume, 0),
    deduct_card: whole(form.deduct_card, 0),
    wemall: whole(form.wemall, 0),
    cash_enable: form.cash_enable ? 1 : 0,
    cash_rate: whole(form.cash_rate, 100),
  };
}
