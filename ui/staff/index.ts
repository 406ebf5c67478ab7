// What other parts of the program use of staff: the staff list and the
// designation switch (the counter's staff dialog) and the rules tab.
import { defineAsyncComponent } from 'vue';

export { fetchRewardSwitch, fetchStaff } from './api';
export type { StaffMember } from './types';
export { default as StaffPerson } from './components/StaffPerson.vue';
// The "业绩提成" tab of the settings page, loaded when it first shows.
export const CommissionRules = defineAsyncComponent(() => import('./components/CommissionRules.vue'));
