// The notification chime: off when `notice-sound-enabled` is "0", never twice
// within 1.2 seconds, and unlocked by the first press so that the browser
// engine lets later plays through.
import chimeUrl from '../assets/notice-chime.wav';

export const SOUND_KEY = 'notice-sound-enabled';
const MIN_GAP_MS = 1200;
const VOLUME = 0.6;

export interface ChimeAudio {
  currentTime: number;
  volume: number;
  muted: boolean;
  play(): Promise<void> | void;
  pause(): void;
}

export class Chime {
  private lastPlay = -Infinity;
  private audio: ChimeAudio | null = null;

  constructor(
    private readonly makeAudio: () => ChimeAudio = () => new Audio(chimeUrl),
    private readonly storage: Pick<Storage, 'getItem' | 'setItem'> | null = safeStorage(),
    private readonly now: () => number = () => Date.now(),
  ) {}

  get enabled(): boolean {
    try {
      return this.storage?.getItem(SOUND_KEY) !== '0';
    } catch {
      return true;
    }
  }

  setEnabled(on: boolean): void {
    try {
      this.storage?.setItem(SOUND_KEY, on ? '1' : '0');
    } catch {
      // The choice then lasts for this page only.
    }
    if (on) this.start();
  }

  play(): boolean {
    if (!this.enabled || this.now() - this.lastPlay < MIN_GAP_MS) return false;
    this.start();
    return true;
  }

  // Plays muted and stops at once: a play inside a user gesture unlocks audio.
  unlock(): void {
    const audio = this.sound();
    audio.muted = true;
    void Promise.resolve(audio.play())
      .catch(() => {})
      .finally(() => {
        audio.pause();
        audio.currentTime = 0;
        audio.muted = false;
      });
  }

  private start(): void {
    const audio = this.sound();
    this.lastPlay = this.now();
    audio.muted = false;
    audio.volume = VOLUME;
    audio.currentTime = 0;
    void Promise.resolve(audio.play()).catch((e) => console.warn('[notice] 提示音播放失败', e));
  }

  private sound(): ChimeAudio {
    this.audio ??= this.makeAudio();
    return this.audio;
  }
}

function safeStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

// Unlocks the chime on the first pointer or key press anywhere in the page.
export function unlockOnFirstPress(chime: Chime, target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): () => void {
  const events = ['pointerdown', 'keydown'] as const;
  const once = () => {
    remove();
    chime.unlock();
  };
  const remove = () => events.forEach((e) => target.removeEventListener(e, once, true));
  events.forEach((e) => target.addEventListener(e, once, true));
  return remove;
}
