// What other parts of the program use of appointments: the booking form (the
// dashboard and the member profile open it), the list and status changes the
// member profile shows with their status tag, and the store's appointment
// settings.
export {
  destroyAppointment,
  fetchAppointments,
  fetchAppointmentSettings,
  saveAppointmentSettings,
  setAppointmentStatus,
} from './api';
export type { Appointment, AppointmentSettings, Slot } from './api';
export { default as AppointmentForm } from './components/AppointmentForm.vue';
export { default as AppointmentStatusTag } from './components/AppointmentStatusTag.vue';
