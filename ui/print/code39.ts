// Code 39 as the receipts print it: only digits and a few signs are encoded;
// everything else (letters included) becomes "-", so that the bars never
// depend on a character set the scanner might be configured without.

// Nine elements per character, bar first, alternating; 1 marks a wide one.
const PATTERNS: Readonly<Record<string, string>> = {
  '0': '000110100',
  '1': '100100001',
  '2': '001100001',
  '3': '101100000',
  '4': '000110001',
  '5': '100110000',
  '6': '001110000',
  '7': '000100101',
  '8': '100100100',
  '9': '001100100',
  '-': '010000101',
  '.': '110000100',
  ' ': '011000100',
  $: '010101000',
  '/': '010100010',
  '+': '010001010',
  '%': '000101010',
  '*': '010010100',
};

export interface Code39Units {
  narrow: number;
  wide: number;
}

export interface Code39Element {
  bar: boolean;
  width: number;
}

// Upper-cased, anything outside the encodable set as "-", framed by "*".
export function code39Text(value: string): string {
  const body = Array.from(value.toUpperCase(), (ch) => (ch !== '*' && ch in PATTERNS ? ch : '-')).join('');
  return `*${body}*`;
}

export function code39Pattern(ch: string): string {
  const pattern = PATTERNS[ch];
  if (!pattern) throw new Error(`Code 39 has no pattern for "${ch}"`);
  return pattern;
}

// Bars and spaces left to right, each character followed by a narrow gap.
export function code39Elements(value: string, units: Code39Units): Code39Element[] {
  const out: Code39Element[] = [];
  for (const ch of code39Text(value)) {
    const pattern = code39Pattern(ch);
    for (let i = 0; i < pattern.length; i += 1) {
      out.push({ bar: i % 2 === 0, width: pattern[i] === '1' ? units.wide : units.narrow });
    }
    out.push({ bar: false, width: units.narrow });
  }
  return out;
}

// Six narrow, three wide and the gap per character, start and stop included.
export function code39Width(value: string, units: Code39Units): number {
  return (Array.from(code39Text(value)).length) * (6 * units.narrow + 3 * units.wide + units.narrow);
}
