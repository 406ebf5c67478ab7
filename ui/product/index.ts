// What other parts of the program use of products: the product picker and
// the product and category lists.
export { fetchCategories, fetchProducts } from './api';
export { default as ProductPicker } from './components/ProductPicker.vue';
export type { Category, PickedItem, PickMode, Product, ProductKind, ProductListQuery } from './types';
