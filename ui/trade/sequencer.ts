// Deal requests of one screen may overlap; each takes the next number and an
// answer counts only while no later request has gone out.
export interface Sequencer {
  next(): number;
  isCurrent(ticket: number): boolean;
}

export function createSequencer(): Sequencer {
  let last = 0;
  return {
    next: () => ++last,
    isCurrent: (ticket) => ticket === last,
  };
}
