import { post } from '@/core/http/client';
import type { Category, Product, ProductListQuery, ProductPage, Unit } from './types';
import type { ChangeRecord, Direction, HistoryQuery, StockVoucher, StockVoucherPage, VoucherCreate } from './stock-types';

export const fetchProducts = (query: ProductListQuery) => post<ProductPage>('/api/store/product/list', query);
export const fetchProductDetail = (id: number) => post<Product>('/api/store/product/detail', { id });
export const saveProduct = (body: Record<string, unknown>) => post<unknown>('/api/store/product/form', body);
export const destroyProduct = (id: number) => post<null>('/api/store/product/destroy', { id });

export const fetchCategories = () => post<Category[]>('/api/store/product/category/list');
export const saveCategory = (body: { id?: number; name: string; sort?: number | string | null }) =>
  post<null>('/api/store/product/category/form', body);
export const destroyCategory = (id: number) => post<null>('/api/store/product/category/destroy', { id });

export const fetchUnits = () => post<Unit[]>('/api/store/product/unit/list');
export const saveUnit = (body: { id?: number; name: string }) => post<null>('/api/store/product/unit/form', body);
export const destroyUnit = (id: number) => post<null>('/api/store/product/unit/destroy', { id });

export const fetchStockVouchers = (query: { keyword: string; type: Direction; page: number; pageSize: number }) =>
  post<StockVoucherPage>('/api/store/stock/list', query);
export const fetchStockVoucher = (id: number) => post<StockVoucher>('/api/store/stock/detail', { id });
export const createInbound = (body: VoucherCreate) => post<unknown>('/api/store/stock/inbound', body);
export const createOutbound = (body: VoucherCreate) => post<unknown>('/api/store/stock/outbound', body);
export const fetchStockHistory = (query: HistoryQuery) =>
  post<{ list: ChangeRecord[]; total: number }>('/api/store/stock/history', query);
