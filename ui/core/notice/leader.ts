// One leader among the program's windows and tabs: only the leader pops up
// new notifications and plays the chime. Windows agree through one local
// storage record, refreshed by the leader's heartbeat; a leader that closes
// removes it, one that crashes lets it go stale, and either way another
// visible window takes over.

export const LEADER_KEY = 'notice-center-leader';
export const FRESH_MS = 15_000;
export const HEARTBEAT_MS = 4_000;
export const CHECK_MS = 5_000;

interface LeaderRecord {
  id: string;
  at: number;
}

export interface LeaderHost {
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  now: () => number;
  visible: () => boolean;
  setInterval: (fn: () => void, ms: number) => unknown;
  clearInterval: (handle: unknown) => void;
}

export function makeWindowId(now = Date.now(), random = Math.random): string {
  let tail = '';
  while (tail.length < 6) tail += Math.floor(random() * 36).toString(36);
  return `${now.toString(36)}-${tail}`;
}

export class LeaderElection {
  leading = false;
  private heartbeatTimer: unknown = null;
  private checkTimer: unknown = null;

  constructor(
    readonly id: string,
    private readonly host: LeaderHost,
    private readonly onChange: (leading: boolean) => void = () => {},
  ) {}

  start(): void {
    this.check();
    this.checkTimer = this.host.setInterval(() => this.check(), CHECK_MS);
  }

  stop(): void {
    if (this.checkTimer !== null) this.host.clearInterval(this.checkTimer);
    this.checkTimer = null;
    this.removeOwnRecord();
    this.stepDown();
  }

  claim(forced: boolean): void {
    if (forced) {
      if (this.leading) {
        this.write();
        return;
      }
    } else {
      const other = this.read();
      if (other && other.id !== this.id && this.fresh(other)) return;
    }
    if (!this.write()) {
      // Without storage there is nobody to agree with: lead alone.
      this.lead(false);
      return;
    }
    if (this.read()?.id === this.id) this.lead(true);
    else this.stepDown();
  }

  check(): void {
    if (this.leading || !this.host.visible()) return;
    const other = this.read();
    if (other && other.id !== this.id && this.fresh(other)) return;
    this.claim(false);
  }

  // The page came to the front (or back from the browser's cache).
  onShown(): void {
    this.claim(true);
  }

  // Another window changed the record.
  onStorage(key: string | null, newValue: string | null): void {
    if (key !== LEADER_KEY && key !== null) return;
    if (newValue === null) {
      if (this.host.visible()) this.claim(false);
      return;
    }
    const record = parse(newValue);
    if (record && record.id !== this.id && this.leading) this.stepDown();
  }

  // The page is going away: its record must not hold the others back.
  onUnload(): void {
    this.removeOwnRecord();
  }

  private heartbeat(): void {
    const record = this.read();
    if (record && record.id !== this.id) {
      this.stepDown();
      return;
    }
    this.write();
  }

  private lead(withHeartbeat: boolean): void {
    if (withHeartbeat && this.heartbeatTimer === null)
      this.heartbeatTimer = this.host.setInterval(() => this.heartbeat(), HEARTBEAT_MS);
    if (!this.leading) {
      this.leading = true;
      this.onChange(true);
    }
  }

  private stepDown(): void {
    if (this.heartbeatTimer !== null) this.host.clearInterval(this.heartbeatTimer);
    this.heartbeatTimer = null;
    if (this.leading) {
      this.leading = false;
      this.onChange(false);
    }
  }

  private fresh(record: LeaderRecord): boolean {
    return this.host.now() - record.at < FRESH_MS;
  }

  private read(): LeaderRecord | null {
    try {
      return parse(this.host.storage?.getItem(LEADER_KEY) ?? null);
    } catch {
      return null;
    }
  }

  private write(): boolean {
    if (!this.host.storage) return false;
    try {
      this.host.storage.setItem(LEADER_KEY, JSON.stringify({ id: this.id, at: this.host.now() }));
      return true;
    } catch {
      return false;
    }
  }

  private removeOwnRecord(): void {
    try {
      if (this.read()?.id === this.id) this.host.storage?.removeItem(LEADER_KEY);
    } catch {
      // Storage gone: nothing to clean.
    }
  }
}

function parse(text: string | null): LeaderRecord | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<LeaderRecord>;
    return typeof value?.id === 'string' && typeof value.at === 'number' ? { id: value.id, at: value.at } : null;
  } catch {
    return null;
  }
}

// Wires an election to this window's events; answers the function that ends it.
export function runLeaderElection(election: LeaderElection, win: Window = window): () => void {
  const onVisibility = () => {
    if (win.document.visibilityState === 'visible') election.onShown();
  };
  const onPageShow = (e: PageTransitionEvent) => {
    if (e.persisted) election.onShown();
  };
  const onStorage = (e: StorageEvent) => election.onStorage(e.key, e.newValue);
  const onPageHide = () => election.onUnload();
  win.document.addEventListener('visibilitychange', onVisibility);
  win.addEventListener('pageshow', onPageShow);
  win.addEventListener('storage', onStorage);
  win.addEventListener('pagehide', onPageHide);
  election.start();
  return () => {
    win.document.removeEventListener('visibilitychange', onVisibility);
    win.removeEventListener('pageshow', onPageShow);
    win.removeEventListener('storage', onStorage);
    win.removeEventListener('pagehide', onPageHide);
    election.stop();
  };
}
