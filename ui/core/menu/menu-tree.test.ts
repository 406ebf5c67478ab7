import { describe, expect, it } from 'vitest';
import { canAccess } from '../permission';
import { buildMenuTree, firstLeaf, menuChain, menuHasName } from './menu-tree';
import type { ServerMenuItem } from '../types';

const owner = { role: 'owner', permissions: ['*'], is_brand_admin: false };
const nobody = { role: '', permissions: [], is_brand_admin: false };
const build = (menu: ServerMenuItem[], user = owner) =>
  buildMenuTree(menu, (item) => canAccess(item.meta, user));
const names = (tree: { name: string; children?: unknown[] }[]): unknown[] =>
  tree.map((n) => (n.children ? [n.name, names(n.children as never)] : n.name));

const auth = { requiresAuth: true };
const menu: ServerMenuItem[] = [
  {
    name: 'StatLayout',
    title: '统计',
    meta: { ...auth, order: 5 },
    children: [
      { name: 'ProfitStats', title: '利润', meta: { ...auth, permission: 'stats:profit' } },
      { name: 'MemberStats', title: '会员', meta: { ...auth, order: 2 } },
      { name: 'CardStats', title: '卡', meta: { ...auth, order: 1 } },
    ],
  },
  { name: '首页', title: '首页', meta: { ...auth, order: 1, hideChildrenInMenu: true }, children: [{ name: 'Dashboard', title: '首页', meta: auth }] },
  { name: 'MemberLayout', title: '会员', meta: { ...auth, order: 2 }, children: [{ name: 'Member', title: '会员列表', meta: { ...auth, permission: 'member:list' } }] },
  { name: 'Help', title: '帮助', path: 'https://example.com/help', meta: { ...auth, order: 9 } },
];

describe('buildMenuTree', () => {
  it('sorts by order, missing order counting as 0, at every level', () => {
    expect(names(build(menu))).toEqual([
      '首页',
      ['MemberLayout', ['Member']],
      ['StatLayout', ['ProfitStats', 'CardStats', 'MemberStats']],
      'Help',
    ]);
  });

  it('drops what the user may not enter and parents left empty', () => {
    expect(names(build(menu, nobody))).toEqual(['首页', ['StatLayout', ['CardStats', 'MemberStats']], 'Help']);
  });

  it('keeps hidden children out of the drawn tree but findable', () => {
    const tree = build(menu);
    expect(tree[0].children).toBeUndefined();
    expect(menuChain(tree, 'Dashboard')).toEqual(['首页']);
    expect(menuChain(tree, 'CardStats')).toEqual(['StatLayout', 'CardStats']);
    expect(menuChain(tree, 'Order')).toBeNull();
  });

  it.each([
    ['arrives with an empty children list', {}, []],
    ['hideInMenu true', { hideInMenu: true }, []],
    ['hideInMenu exactly false', { hideInMenu: false }, ['Empty']],
  ])('a top-level item that %s', (_label, meta, expected) => {
    const tree = build([{ name: 'Empty', title: '空', meta: { ...auth, ...meta }, children: [] }]);
    expect(names(tree)).toEqual(expected);
  });

  it('drops children marked hideInMenu, and the parent with them', () => {
    const tree = build([
      { name: 'P', title: 'P', meta: auth, children: [{ name: 'C', title: 'C', meta: { ...auth, hideInMenu: true } }] },
    ]);
    expect(tree).toEqual([]);
  });

  it('keeps an emptied item below the second level', () => {
    const deep: ServerMenuItem[] = [
      {
        name: 'A',
        title: 'A',
        meta: auth,
        children: [{ name: 'B', title: 'B', meta: auth, children: [{ name: 'C', title: 'C', meta: auth, children: [] }] }],
      },
    ];
    expect(names(build(deep))).toEqual([['A', [['B', ['C']]]]]);
  });

  it('does not change the server menu it was given', () => {
    const copy = JSON.parse(JSON.stringify(menu));
    build(menu, nobody);
    expect(menu).toEqual(copy);
  });
});

describe('firstLeaf', () => {
  it('walks depth-first in menu order', () => {
    expect(firstLeaf(build(menu))?.name).toBe('首页');
    const noHome = menu.filter((m) => m.name !== '首页');
    expect(firstLeaf(build(noHome))?.name).toBe('Member');
    // Before the permissions are known the member list is passed over.
    expect(firstLeaf(build(noHome, nobody))?.name).toBe('CardStats');
  });

  it('finds nothing in an empty tree', () => {
    expect(firstLeaf([])).toBeNull();
  });
});

describe('menuHasName', () => {
  it('searches every level of the raw menu, hidden entries included', () => {
    expect(menuHasName(menu, 'Dashboard')).toBe(true);
    expect(menuHasName(menu, 'ProfitStats')).toBe(true);
    expect(menuHasName(menu, 'Order')).toBe(false);
  });
});
