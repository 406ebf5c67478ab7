import type { AccessMeta, MenuNode, ServerMenuItem } from '../types';

type Access = (item: { meta?: AccessMeta | null }) => boolean;

const byOrder = (a: ServerMenuItem, b: ServerMenuItem) =>
  (a.meta?.order ?? 0) - (b.meta?.order ?? 0);

function buildLevel(items: ServerMenuItem[], depth: number, access: Access): MenuNode[] {
  const result: MenuNode[] = [];
  for (const item of [...items].sort(byOrder)) {
    if (!access(item)) continue;
    const node: MenuNode = { name: item.name, title: item.title, path: item.path, meta: item.meta ?? {} };
    if (!item.children || item.meta?.hideChildrenInMenu) {
      if (item.children?.length) node.hiddenChildren = item.children;
      result.push(node);
      continue;
    }
    const visible = item.children.filter((c) => c.meta?.hideInMenu !== true);
    const children = buildLevel(visible, depth + 1, access);
    if (children.length > 0) {
      node.children = children;
      result.push(node);
    } else if (depth > 2 || item.meta?.hideInMenu === false) {
      // Stays, but with nothing under it it is drawn as an entry of its own.
      result.push(node);
    }
  }
  return result;
}

// The server menu filtered for the user, as the side menu draws it.
export function buildMenuTree(serverMenu: ServerMenuItem[], access: Access): MenuNode[] {
  return buildLevel(serverMenu, 1, access);
}

// The first entry without children in a depth-first walk in menu order.
export function firstLeaf(tree: MenuNode[]): MenuNode | null {
  for (const node of tree) {
    if (!node.children || node.children.length === 0) return node;
    const leaf = firstLeaf(node.children);
    if (leaf) return leaf;
  }
  return null;
}

// Breadth-first, as the navigation guard searches the raw server menu.
export function menuHasName(serverMenu: ServerMenuItem[], name: string): boolean {
  const queue: ServerMenuItem[] = [...serverMenu];
  while (queue.length) {
    const item = queue.shift()!;
    if (item.name === name) return true;
    if (item.children) queue.push(...item.children);
  }
  return false;
}

function hiddenHasName(items: ServerMenuItem[] | undefined, name: string): boolean {
  return !!items && menuHasName(items, name);
}

// Names from the top of the drawn tree down to the entry for `name`. When the
// entry sits under a leaf whose children are hidden, the chain ends at that
// leaf, which is what the user sees selected.
export function menuChain(tree: MenuNode[], name: string): string[] | null {
  for (const node of tree) {
    if (node.name === name || hiddenHasName(node.hiddenChildren, name)) return [node.name];
    if (node.children) {
      const rest = menuChain(node.children, name);
      if (rest) return [node.name, ...rest];
    }
  }
  return null;
}

const OUTSIDE_LINK = /^(https?|ftp):\/\//i;

export function isOutsideLink(path: string | undefined): boolean {
  return !!path && OUTSIDE_LINK.test(path);
}
