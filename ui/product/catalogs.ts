// The two catalogues a product refers to by id or name, managed by the shared
// catalogue dialog; these are their texts and calls.
import type { CatalogConfig } from '@/shared/catalog';
import { destroyCategory, destroyUnit, fetchCategories, fetchUnits, saveCategory, saveUnit } from './api';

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
