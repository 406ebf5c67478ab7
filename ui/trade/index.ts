// What other parts of the program use of the counter: the member finder.
export { default as MemberSelect } from './components/MemberSelect.vue';
