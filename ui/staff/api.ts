import { get, post } from '@/core/http/client';
import type { PageData, SendOptions } from '@/core/http/client';
import type { CommissionRule, ConfigurableItem, ItemKind, Job, PermissionNode, StaffListQuery, StaffMember } from './types';

export const fetchStaff = (query: StaffListQuery) => post<PageData<StaffMember>>('/api/store/staff/list', query);
export const fetchStaffDetail = (id: number) => post<StaffMember>('/api/store/staff/detail', { id });
export const saveStaff = (body: Record<string, unknown>) => post<{ id: number }>('/api/store/staff/form', body);
export const destroyStaff = (id: number) => post<null>('/api/store/staff/destroy', { id });
export const fetchStaffQrcode = (id: number) => get<{ url: string }>('/api/store/staff/qrcode', { id });
export const fetchPermissionTree = () => post<PermissionNode[]>('/api/store/staff/permission');

export const fetchJobs = () => post<Job[]>('/api/store/job/list');
export const saveJob = (body: { id?: number; name: string }) => post<null>('/api/store/job/form', body);
export const destroyJob = (id: number) => post<null>('/api/store/job/destroy', { id });

export const fetchConfiguredIds = (type: ItemKind) => post<number[]>('/api/store/commission/configured', { type });
export const fetchConfigurable = (query: { type: ItemKind; page: number; pageSize: number; words: string; total: number }) =>
  post<PageData<ConfigurableItem>>('/api/store/commission/configurable', query);
export const fetchItemRules = (configurable_type: ItemKind, configurable_id: number) =>
  post<{ configs: CommissionRule[] }>('/api/store/commission/detail', { configurable_type, configurable_id, configs: [] });
export const saveItemRules = (configurable_type: ItemKind, configurable_id: number, configs: CommissionRule[]) =>
  post<null>('/api/store/commission/form', { configurable_type, configurable_id, configs });
export const fetchRewardSwitch = (options: SendOptions = {}) =>
  post<{ enabled: boolean }>('/api/store/commission/appointDetail', {}, options);
export const saveRewardSwitch = (enabled: boolean) => post<null>('/api/store/commission/appointForm', { enabled });
