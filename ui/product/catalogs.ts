// The two catalogues a product refers to by id or name. Both are managed by
// one dialog; these are their texts and calls.
import type { Envelope } from '@/core/http/client';
import { destroyCategory, destroyUnit, fetchCategories, fetchUnits, saveCategory, saveUnit } from './api';

export interface CatalogRow {
  id: number;
  name: string;
  sort?: number | string | null;
}

export interface CatalogConfig {
  title: string;
  createText: string;
  nameLabel: string;
  namePlaceholder: string;
  nameMessage: string;
  addTitle: string;
  editTitle: string;
  // Categories carry an ordering value, units only a name.
  withSort: boolean;
  list: () => Promise<Envelope<CatalogRow[]>>;
  save: (row: Omit<CatalogRow, 'id'> & { id?: number }) => Promise<unknown>;
  destroy: (id: number) => Promise<unknown>;
}

export const CATEGORY_CATALOG: CatalogConfig = {
  title: '管理商品分类',
  createText: '新建分类',
  nameLabel: '分类名称',
  namePlaceholder: '请输入分类名称',
  nameMessage: '请输入分类名称',
  addTitle: '添加分类',
  editTitle: '编辑分类',
  withSort: true,
  list: fetchCategories,
  save: (row) => saveCategory(row),
  destroy: destroyCategory,
};

export const UNIT_CATALOG: CatalogConfig = {
  title: '管理商品单位',
  createText: '创建',
  nameLabel: '单位名称',
  namePlaceholder: '请输入单位名称',
  nameMessage: '请输入单位名称',
  addTitle: '添加商品单位',
  editTitle: '编辑商品单位',
  withSort: false,
  list: fetchUnits,
  save: ({ id, name }) => saveUnit({ ...(id ? { id } : {}), name }),
  destroy: destroyUnit,
};
