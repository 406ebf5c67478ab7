// What other parts of the program use of appointments: the booking form (the
// dashboard and the member profile open it) and the store's appointment
// settings.
export { fetchAppointmentSettings, saveAppointmentSettings } from './api';
export type { AppointmentSettings, Slot } from './api';
export { default as AppointmentForm } from './components/AppointmentForm.vue';
