// Writes the notification chime: two soft bell notes, mono PCM wave, 16 bits,
// 22 050 samples a second, 0.62 seconds. Run once; the file is committed.
//   node scripts/make-chime.mjs core/assets/notice-chime.wav
import { writeFileSync } from 'node:fs';

const rate = 22050;
const seconds = 0.62;
const count = Math.round(rate * seconds);
const samples = new Int16Array(count);
const notes = [
  { freq: 1046.5, start: 0 },
  { freq: 1568.0, start: 0.14 },
];
for (let i = 0; i < count; i++) {
  const t = i / rate;
  let v = 0;
  for (const n of notes) {
    if (t < n.start) continue;
    const u = t - n.start;
    const attack = Math.min(1, u / 0.005);
    const decay = Math.exp(-u * 7);
    v += attack * decay * (Math.sin(2 * Math.PI * n.freq * u) + 0.3 * Math.sin(4 * Math.PI * n.freq * u));
  }
  const fadeOut = Math.min(1, (seconds - t) / 0.03);
  samples[i] = Math.round(Math.max(-1, Math.min(1, v * 0.45 * fadeOut)) * 32767);
}
const data = Buffer.from(samples.buffer);
const header = Buffer.alloc(44);
header.write('RIFF', 0);
header.writeUInt32LE(36 + data.length, 4);
header.write('WAVE', 8);
header.write('fmt ', 12);
header.writeUInt32LE(16, 16);
header.writeUInt16LE(1, 20); // PCM
header.writeUInt16LE(1, 22); // mono
header.writeUInt32LE(rate, 24);
header.writeUInt32LE(rate * 2, 28);
header.writeUInt16LE(2, 32);
header.writeUInt16LE(16, 34);
header.write('data', 36);
header.writeUInt32LE(data.length, 40);
writeFileSync(process.argv[2] ?? 'notice-chime.wav', Buffer.concat([header, data]));
