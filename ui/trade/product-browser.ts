// The goods and services a counter screen sells from: products or services
// (the choice is remembered per screen), a search and a category.
import { ref } from 'vue';
import { fetchProducts, type Product } from '@/product';

const PAGE_SIZE = 20;

export function useProductBrowser(kindKey: string) {
  const kind = ref(localStorage.getItem(kindKey) === '1' ? '1' : '2');
  const words = ref('');
  const categoryId = ref(0);
  const products = ref<Product[]>([]);

  // Null when the list could not be read: the grid keeps what it had and the
  // client has said why.
  async function loadProducts(): Promise<Product[] | null> {
    try {
      const res = await fetchProducts({
        page: 1,
        pageSize: PAGE_SIZE,
        type: kind.value === '1' ? 1 : 2,
        words: words.value,
        category_id: categoryId.value,
      });
      products.value = (res.data?.list ?? []).slice(0, PAGE_SIZE);
      return products.value;
    } catch {
      return null;
    }
  }

  function changeKind(value: string | number | boolean) {
    kind.value = String(value);
    localStorage.setItem(kindKey, kind.value);
    void loadProducts();
  }

  function chooseCategory(id: number) {
    categoryId.value = id;
    void loadProducts();
  }

  return { kind, words, categoryId, products, loadProducts, changeKind, chooseCategory };
}
