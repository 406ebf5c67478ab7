import { post, postForm, type PageData } from '@/core/http/client';
import { apiBase } from '@/core/config';
import { getToken } from '@/core/http/token';
import { fetchProducts } from '@/product';
import type {
  CardForm,
  CardListQuery,
  CardTemplate,
  Grade,
  GradeDetail,
  GradeForm,
  GradeRef,
  HeldCard,
  ImportResult,
  Member,
  MemberFormRecord,
  MemberListQuery,
  NoteForm,
  PointsAdjustment,
  PointsPage,
  ServiceNote,
} from './types';

export const fetchMembers = (query: MemberListQuery) => post<PageData<Member>>('/api/store/member/list', query);
export const fetchMemberDetail = (id: number) => post<Member>('/api/store/member/detail', { id });
// A new member's answer carries his id.
export const saveMember = (form: MemberFormRecord) => post<{ id?: number } | null>('/api/store/member/form', form);
export const destroyMember = (id: number) => post<null>('/api/store/member/destroy', { id });
export const restoreMember = (id: number) => post<null>('/api/store/member/restore', { id });
// One path, two answers: `base` asks only each grade's id and name.
const GRADE_LIST = '/api/store/member/grade/list';
export const fetchGrades = () => post<GradeRef[]>(GRADE_LIST, { base: true });
export const fetchGradeRows = () => post<Grade[]>(GRADE_LIST, {});
export const fetchGradeDetail = (id: number) => post<GradeDetail>('/api/store/member/grade/detail', { id });
export const saveGrade = (form: GradeForm) => post<null>('/api/store/member/grade/form', form);
export const destroyGrade = (id: number) => post<null>('/api/store/member/grade/destroy', { id });
export const fetchCards = (query: CardListQuery) => post<PageData<CardTemplate>>('/api/store/card/list', query);
export const saveCard = (form: CardForm) => post<null>('/api/store/card/form', form);
export const destroyCard = (id: number) => post<null>('/api/store/card/destroy', { id });
export const fetchLinkableProducts = () => fetchProducts({ page: 1, pageSize: 1000 });

export function importMembers(file: File) {
  const form = new FormData();
  form.append('file', file, file.name);
  return postForm<ImportResult>('/api/store/member/import', form);
}

export const TEMPLATE_FAILED = '模板下载失败';

// The template is a file, not an envelope, so it bypasses the client; it
// still goes to the same service with the same bearer token.
export async function downloadImportTemplate(): Promise<Blob> {
  const headers = new Headers();
  const token = getToken();
  if (token) headers.set('Authorization', `Bearer ${token}`);
  let response: Response;
  try {
    response = await fetch(apiBase() + '/api/store/member/import/template', { method: 'GET', headers });
  } catch {
    throw new Error(TEMPLATE_FAILED);
  }
  if (response.status < 200 || response.status > 299) throw new Error(TEMPLATE_FAILED);
  return response.blob();
}

// The member profile.
export const fetchMemberQrcode = (id: number) => post<string>('/api/store/member/qrcode', { id });
export function uploadMemberAvatar(id: number, file: File) {
  const form = new FormData();
  form.append('file', file, file.name);
  form.append('id', String(id));
  return postForm<string>('/api/store/member/avatar', form);
}
export const fetchHeldCards = (memberId: number, consume?: 1) =>
  post<HeldCard[]>('/api/store/member/card/list', consume ? { member_id: memberId, consume } : { member_id: memberId });
export const fetchNotes = (query: { page: number; pageSize: number; member_id: number }) =>
  post<PageData<ServiceNote>>('/api/store/member/note/list', query);
export const saveNote = (form: NoteForm) => post<null>('/api/store/member/note/form', form);
export const destroyNote = (id: number) => post<null>('/api/store/member/note/destroy', { id });
export const fetchPointsRecords = (query: { page: number; pageSize: number; member_id: number; date: string[] }) =>
  post<PointsPage>('/api/store/member/integral-record', query);
export const adjustPoints = (body: PointsAdjustment) => post<null>('/api/store/member/adjust-integral', body);
export const revokePoints = (recordId: number) => post<null>('/api/store/member/revoke-integral', { record_id: recordId });
// `booking_key` lets the service book a retried exchange once.
export const exchangePoints = (memberId: number, productId: number, number: number, bookingKey: string) =>
  post<null>('/api/store/deal/exchangeIntegral', {
    member: { id: memberId },
    number,
    product_id: productId,
    booking_key: bookingKey,
  });
