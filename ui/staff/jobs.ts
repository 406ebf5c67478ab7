// The store's positions, managed by the shared catalogue dialog.
import type { CatalogConfig } from '@/shared/catalog';
import { destroyJob, fetchJobs, saveJob } from './api';

export const JOB_CATALOG: CatalogConfig = {
  title: '管理岗位',
  createText: '创建',
  nameLabel: '岗位名称',
  namePlaceholder: '请输入岗位名称',
  nameMessage: '请输入岗位名称',
  nameMaxLength: 30,
  addTitle: '添加岗位',
  editTitle: '编辑岗位',
  withSort: false,
  list: fetchJobs,
  save: ({ id, name }) => saveJob({ ...(id ? { id } : {}), name }),
  destroy: destroyJob,
};
