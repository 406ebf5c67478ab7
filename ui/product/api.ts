import { post } from '@/core/http/client';
import type { Category, Product, ProductListQuery, ProductPage, Unit } from './types';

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
