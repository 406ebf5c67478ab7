// The text a failed sign-in page request shows in the form's error line.
export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
