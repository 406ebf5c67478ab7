// The settings page's tabs: which the signed-in user sees and which one an
// address opens.
import { hasPerm } from '@/core/permission';
import { useUserStore } from '@/core/store/user';

export type SettingTabKey = 'store' | 'branch' | 'printer' | 'sms' | 'appointment' | 'commission' | 'data' | 'balance';

export interface SettingTab {
  key: SettingTabKey;
  title: string;
  permission: string;
  brandOnly: boolean;
}

export const SETTING_TABS: readonly SettingTab[] = [
  { key: 'store', title: '店铺信息', permission: 'setting:index', brandOnly: false },
  { key: 'branch', title: '分店管理', permission: 'brand:branch', brandOnly: true },
  { key: 'printer', title: '打印设置', permission: 'setting:printer', brandOnly: false },
  { key: 'sms', title: '短信管理', permission: 'setting:sms', brandOnly: false },
  { key: 'appointment', title: '预约设置', permission: 'appointment:config', brandOnly: false },
  { key: 'commission', title: '业绩提成', permission: 'setting:commission', brandOnly: false },
  { key: 'data', title: '数据导入导出', permission: 'setting:index', brandOnly: false },
  { key: 'balance', title: '店铺余额', permission: 'mine:money', brandOnly: false },
];

export function visibleSettingTabs(): SettingTab[] {
  const brandAdmin = !!useUserStore().is_brand_admin;
  return SETTING_TABS.filter((tab) => hasPerm(tab.permission) && (!tab.brandOnly || brandAdmin));
}

// The query may name a tab the user cannot see (an old link, another user's
// bookmark); then the first visible tab opens instead.
export function openSettingTab(queryTab: unknown, visible: readonly SettingTab[]): SettingTabKey {
  const named = visible.find((tab) => tab.key === queryTab);
  return named?.key ?? visible[0]?.key ?? 'data';
}
