// What the member strip and the member picker do to a counter screen's
// customer; `changed` then re-prices the sale as the screen does it.
import type { Ref } from 'vue';
import type { Member } from '@/member';
import type { TradeMember } from './types';

export function customerEvents(member: Ref<TradeMember>, changed: () => void) {
  return {
    picked(m: Member) {
      member.value = { id: m.id, name: m.name, avatar: m.avatar, mobile: m.mobile, balance: m.balance };
      changed();
    },
    clear() {
      const { id: _id, avatar: _avatar, ...rest } = member.value;
      member.value = { ...rest, name: '', mobile: '-' };
      changed();
    },
    change(v: { name: string; mobile: string }) {
      member.value = { ...member.value, name: v.name, mobile: v.mobile };
      changed();
    },
  };
}
