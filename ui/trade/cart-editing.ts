// The cart's own edits, shared by the counter screens that sell from a cart:
// each change prices again, a typed price after a pause.
import type { Ref } from 'vue';
import type { Product } from '@/product';
import { roundMoney } from '@/shared/money';
import { cartPrice, lineFromProduct, maxQuantity } from './cart';
import type { CartLine } from './types';

export function useCartEditing(cart: Ref<CartLine[]>, preview: () => void, schedulePreview: () => void) {
  function add(line: CartLine) {
    cart.value = [...cart.value, line];
    preview();
  }

  function changePrice(line: CartLine, value: number | undefined) {
    line.price = cartPrice(value);
    line.total = roundMoney(line.price * line.number);
    schedulePreview();
  }

  // A count below one takes the line out.
  function changeNumber(line: CartLine, value: number | undefined) {
    const n = value ?? 0;
    if (n < 1) {
      cart.value = cart.value.filter((l) => l.key !== line.key);
    } else {
      line.number = Math.min(n, maxQuantity(line));
      line.total = roundMoney(line.price * line.number);
    }
    preview();
  }

  return { add, addProduct: (p: Product) => add(lineFromProduct(p)), changePrice, changeNumber };
}
