// Every page of the program: its route name, address, the permission key it
// needs, the layout parent it hangs under and the folder whose pages/ holds
// its screen.

export interface PageEntry {
  name: string;
  path: string;
  parent: string;
  folder: string;
  permission?: string;
}

export const PAGES: PageEntry[] = [
  { name: 'Dashboard', path: '/dashboard', parent: '首页', folder: 'stat' },
  { name: 'Appointment', path: '/appointment', parent: 'AppointmentLayout', folder: 'appointment' },
  { name: 'Member', path: '/member', parent: 'MemberLayout', folder: 'member', permission: 'member:list' },
  { name: 'MemberCard', path: '/member-card', parent: 'MemberCardLayout', folder: 'member' },
  { name: 'Notification', path: '/notification', parent: 'NotificationLayout', folder: 'core' },
  { name: 'Order', path: '/order', parent: 'OrderLayout', folder: 'order' },
  { name: 'Product', path: '/product', parent: 'ProductLayout', folder: 'product' },
  { name: 'Setting', path: '/setting', parent: 'SettingLayout', folder: 'setting', permission: 'setting:index' },
  { name: 'SmsSend', path: '/sms/send', parent: 'Sms', folder: 'sms' },
  { name: 'SmsRecord', path: '/sms/record', parent: 'Sms', folder: 'sms' },
  { name: 'SmsDetailRecord', path: '/sms/detail', parent: 'Sms', folder: 'sms' },
  { name: 'Staff', path: '/staff', parent: 'StaffLayout', folder: 'staff' },
  { name: 'MemberStats', path: '/stat/member-stats', parent: 'StatLayout', folder: 'stat' },
  { name: 'IncomeStats', path: '/stat/income-stats', parent: 'StatLayout', folder: 'stat' },
  { name: 'CommissionStats', path: '/stat/commission-stats', parent: 'StatLayout', folder: 'stat' },
  { name: 'ProfitStats', path: '/stat/profit-stats', parent: 'StatLayout', folder: 'stat', permission: 'stats:profit' },
  { name: 'CardStats', path: '/stat/card-stats', parent: 'StatLayout', folder: 'stat' },
  { name: 'UseCardStats', path: '/stat/use-card-stats', parent: 'StatLayout', folder: 'stat' },
  { name: 'IntegralStats', path: '/stat/integral-stats', parent: 'StatLayout', folder: 'stat' },
  { name: 'IntegralRank', path: '/stat/integral-rank', parent: 'StatLayout', folder: 'stat' },
  { name: 'BalanceStats', path: '/stat/balance-stats', parent: 'StatLayout', folder: 'stat', permission: 'stats:member' },
  { name: 'MyPerformance', path: '/stat/my-performance', parent: 'StatLayout', folder: 'stat', permission: 'stats:my-performance' },
  { name: 'StockQuery', path: '/stock/query', parent: 'Stock', folder: 'product', permission: 'stock:query' },
  { name: 'StockInbound', path: '/stock/inbound', parent: 'Stock', folder: 'product', permission: 'stock:in' },
  { name: 'StockOutbound', path: '/stock/outbound', parent: 'Stock', folder: 'product', permission: 'stock:out' },
  { name: 'StockDetail', path: '/stock/detail', parent: 'Stock', folder: 'product' },
  { name: 'QuickAmount', path: '/trade/quick-amount', parent: 'TradeLayout', folder: 'trade' },
  { name: 'QuickOrder', path: '/trade/quick-order', parent: 'TradeLayout', folder: 'trade' },
  { name: 'ApplyCard', path: '/trade/apply-card', parent: 'TradeLayout', folder: 'trade' },
  { name: 'UseCard', path: '/trade/use-card', parent: 'TradeLayout', folder: 'trade' },
  { name: 'ArrivalGift', path: '/marketing/arrival-gift', parent: 'MarketingLayout', folder: 'marketing', permission: 'marketing:arrival' },
  { name: 'Coupon', path: '/marketing/coupon', parent: 'MarketingLayout', folder: 'marketing', permission: 'marketing:coupon' },
  { name: 'GroupBuy', path: '/marketing/group', parent: 'MarketingLayout', folder: 'marketing', permission: 'marketing:group' },
  { name: 'IntegralSetting', path: '/marketing/integral', parent: 'MarketingLayout', folder: 'marketing', permission: 'marketing:integral' },
  { name: 'BirthdayNotice', path: '/marketing/birthday', parent: 'MarketingLayout', folder: 'marketing', permission: 'marketing:birthday' },
  { name: 'BirthdayGift', path: '/marketing/birthday-gift', parent: 'MarketingLayout', folder: 'marketing', permission: 'marketing:birthday' },
  { name: 'InviteGift', path: '/marketing/invite-gift', parent: 'MarketingLayout', folder: 'marketing', permission: 'marketing:invite' },
  { name: 'WeMallBanner', path: '/wemall/banner', parent: 'WeMallLayout', folder: 'mall' },
  { name: 'WeMallOrder', path: '/wemall/order', parent: 'WeMallLayout', folder: 'mall', permission: 'wemall:order' },
  { name: 'WeMallSeckill', path: '/wemall/seckill', parent: 'WeMallLayout', folder: 'mall' },
  { name: 'WeMallCard', path: '/wemall/card', parent: 'WeMallLayout', folder: 'mall', permission: 'wemall:card' },
  { name: 'WeMallSetting', path: '/wemall/setting', parent: 'WeMallLayout', folder: 'mall', permission: 'wemall:setting' },
  { name: 'WeMallBulletin', path: '/wemall/bulletin', parent: 'WeMallLayout', folder: 'mall', permission: 'wemall:bulletin' },
];

// Pass the menu check without a server-menu entry (permissions still apply).
export const ALWAYS_REACHABLE = ['notFound', 'login', 'MyPerformance', 'Notification'];
