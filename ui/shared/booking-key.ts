// The key a checkout's commits carry: 32 hexadecimal digits, within the
// service's 16 to 64 letters, digits or hyphens.
export function newBookingKey(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}
