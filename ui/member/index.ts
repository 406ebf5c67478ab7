// What other parts of the program use of members: the member form (the
// counter registers customers with it), the import and the member list call.
export { fetchCards, fetchHeldCards, fetchMembers } from './api';
export { MEMBER_CREATE_KEYS } from './member-rules';
export { default as MemberForm } from './components/MemberForm.vue';
export { default as MemberAvatar } from './components/MemberAvatar.vue';
export { default as MemberImport } from './components/MemberImport.vue';
export type { CardTemplate, HeldCard, HeldCardItem, Member, MemberListQuery } from './types';
