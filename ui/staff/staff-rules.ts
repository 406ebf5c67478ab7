// The staff form's state and what it sends: a new employee starts with only
// the key to see their own performance; fields left unset are not sent.
import type { StaffMember } from './types';

export const NEW_STAFF_KEYS = ['stats:my-performance'];

export interface StaffFormState {
  id?: number;
  avatar: string;
  name?: string;
  mobile?: string;
  job_id?: number | null;
  password?: string;
  permissions: string[];
  status?: number;
  [field: string]: unknown;
}

export function newStaffForm(): StaffFormState {
  return { avatar: '', permissions: [...NEW_STAFF_KEYS] };
}

// An edit starts from the detail exactly as it came.
export function staffFormFrom(detail: StaffMember): StaffFormState {
  return { ...detail, permissions: [...(detail.permissions ?? [])] } as StaffFormState;
}

export function staffSaveBody(form: StaffFormState): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(form)) if (value !== undefined) body[key] = value;
  return body;
}

export function staffStatusText(status: number): { text: string; color: string } {
  return status === 1 ? { text: '启用', color: 'green' } : { text: '停用', color: 'red' };
}
