// Store-service calls of the appointments.
import { post, type PageData } from '@/core/http/client';

export interface Slot {
  value: string;
  allow: boolean;
}

export interface AppointmentSettings {
  status: number;
  earliest: string;
  latest: string;
  interval: number | null;
  slots: Slot[];
  max_number: number | null;
  before_time?: number;
}

export interface TimelineStep {
  key: string;
  label: string;
  time?: string;
  done: boolean;
}

export interface Appointment {
  id: number;
  no: string;
  name: string;
  mobile: string;
  product_id: number;
  product_name: string;
  staff_id: number;
  staff_name: string;
  date: string;
  time: string;
  datetime: string;
  status: number;
  status_name: string;
  remark: string;
  number?: number;
  created_at: string;
  datetime_text?: string;
  datetime_week?: string;
  datetime_relative?: string;
  timeline?: TimelineStep[];
}

export interface AppointmentForm {
  id?: number;
  name: string;
  mobile: string;
  product_id: number | null;
  product_name: string;
  staff_id: number | null;
  staff_name: string;
  date: string;
  time: string;
  datetime: string;
  remark: string;
}

export interface AppointmentQuery {
  id: number;
  words: string;
  status: number;
  date: string[];
  page: number;
  pageSize: number;
  // The member profile's list: only that member's appointments.
  member_id?: number;
}


export const fetchAppointments = (query: AppointmentQuery) =>
  post<PageData<Appointment>>('/api/store/appointment/list', query);
export const fetchAppointment = (id: number) => post<Appointment>('/api/store/appointment/detail', { id });
export const saveAppointment = (form: AppointmentForm) => post<{ id: number }>('/api/store/appointment/form', form);
export const setAppointmentStatus = (id: number, status: number) =>
  post<null>('/api/store/appointment/setStatus', { id, status });
export const setAppointmentTime = (id: number, datetime: string) =>
  post<null>('/api/store/appointment/setTime', { id, datetime });
export const destroyAppointment = (id: number) => post<null>('/api/store/appointment/destroy', { id });
export const fetchAppointmentSettings = () => post<AppointmentSettings>('/api/store/appointment/config/detail');
export const saveAppointmentSettings = (settings: AppointmentSettings) =>
  post<null>('/api/store/appointment/config/form', settings);
