// A catalogue of named rows the store keeps for its records (product
// categories and units, staff positions): its texts and its calls, for
// `CatalogManager.vue`.
import type { Envelope } from '@/core/http/client';

export interface CatalogRow {
  id: number;
  name: string;
  sort?: number | string | null;
}

export interface CatalogConfig {
  title: string;
  createText: string;
  nameLabel: string;
  namePlaceholder: string;
  nameMessage: string;
  // The longest name the service keeps, where it limits it.
  nameMaxLength?: number;
  addTitle: string;
  editTitle: string;
  // Categories carry an ordering value, units and positions only a name.
  withSort: boolean;
  list: () => Promise<Envelope<CatalogRow[]>>;
  save: (row: Omit<CatalogRow, 'id'> & { id?: number }) => Promise<unknown>;
  destroy: (id: number) => Promise<unknown>;
}
