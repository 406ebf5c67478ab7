// The chime's switch, its 1.2-second gap and the unlock on the first press.
import { describe, expect, it } from 'vitest';
import { Chime, SOUND_KEY, unlockOnFirstPress, type ChimeAudio } from './chime';

function rig(stored: string | null = null) {
  const items = new Map<string, string>();
  if (stored !== null) items.set(SOUND_KEY, stored);
  let time = 10_000;
  const plays: boolean[] = [];
  const audio: ChimeAudio = {
    currentTime: 0,
    volume: 1,
    muted: false,
    play() {
      plays.push(this.muted);
    },
    pause() {},
  };
  const chime = new Chime(
    () => audio,
    { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v) },
    () => time,
  );
  return { chime, plays, items, audio, later: (ms: number) => (time += ms) };
}

describe('chime', () => {
  it('plays once for two pop-ups within 1200 ms, at volume 0.6', () => {
    const { chime, plays, audio, later } = rig();
    expect(chime.play()).toBe(true);
    later(1199);
    expect(chime.play()).toBe(false);
    later(1);
    expect(chime.play()).toBe(true);
    expect(plays).toEqual([false, false]);
    expect(audio.volume).toBe(0.6);
  });

  it('stays silent with the sound off, and switching it on plays at once', () => {
    const { chime, plays, items } = rig('0');
    expect(chime.play()).toBe(false);
    chime.setEnabled(true);
    expect(items.get(SOUND_KEY)).toBe('1');
    expect(plays).toHaveLength(1);
    chime.setEnabled(false);
    expect(items.get(SOUND_KEY)).toBe('0');
    expect(chime.play()).toBe(false);
  });

  it('unlocks with a muted play on the first press only', () => {
    const { chime, plays } = rig();
    const target = new EventTarget();
    unlockOnFirstPress(chime, target as unknown as Window);
    target.dispatchEvent(new Event('pointerdown'));
    target.dispatchEvent(new Event('keydown'));
    expect(plays).toEqual([true]);
  });
});
