// Product records with the store service's own field names.

export type ProductKind = 1 | 2;

export interface Category {
  id: number;
  name: string;
  sort?: number;
}

export interface Unit {
  id: number;
  name: string;
}

export interface Product {
  id: number;
  type: ProductKind;
  name: string;
  bar_code?: string;
  category_id?: number | null;
  category?: { id?: number; name: string } | null;
  images: string[];
  price: string | number;
  member_price?: string | number | null;
  cost_price?: string | number | null;
  original_price?: string | number | null;
  stock?: number;
  stock_warn?: number;
  sales_count?: number;
  online?: number;
  integral_switch?: number;
  integral?: number;
  cover?: string;
  description?: string;
  subtitle?: string;
  unit?: string;
  remark?: string;
  content?: string;
  [key: string]: unknown;
}

export interface ProductListQuery {
  page: number;
  pageSize: number;
  words?: string;
  category_id?: number;
  type?: ProductKind;
  integral_switch?: 1;
}

export interface ProductPage {
  list: Product[];
  total: number;
  page?: number;
  perPage?: number;
}

// What the product picker hands back, one per picked product.
export interface PickedItem {
  product_id: number;
  name: string;
  number: number;
}

export type PickMode = 'single' | 'multiple';
