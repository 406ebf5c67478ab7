// Staff records as the store service sends them.
export interface Job {
  id: number;
  name: string;
}

export interface StaffMember {
  id: number;
  name: string;
  avatar: string;
  mobile: string;
  job_id: number | null;
  job?: Job | null;
  status: number;
  password?: string;
  permissions?: string[];
}

export interface PermissionNode {
  value: string;
  title: string;
  children?: PermissionNode[];
}

export interface StaffListQuery {
  name?: string;
  status?: number;
  page?: number;
  pageSize?: number;
}

// Item kinds of the commission rules, one tab each.
export type ItemKind = 1 | 2 | 3 | 4;

export interface ConfigurableItem {
  id: number;
  name: string;
  price: string;
  configured?: boolean;
}

export interface CommissionRule {
  id: number;
  job_id: number;
  job?: Job;
  configurable_type: ItemKind;
  configurable_id: number;
  type: 1 | 2;
  rate: number | string | null;
  fixed_amount: number | string | null;
  deduct_cost: boolean;
  appoint_type: 1 | 2 | null;
  appoint_value: number | string | null;
  share_out: unknown;
}
