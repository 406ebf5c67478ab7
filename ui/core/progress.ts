// A thin bar across the top of the window while a navigation is checked.
let bar: HTMLDivElement | null = null;
let timer: ReturnType<typeof setInterval> | null = null;
let width = 0;

function element(): HTMLDivElement {
  if (!bar) {
    bar = document.createElement('div');
    bar.className = 'nav-progress';
    document.body.appendChild(bar);
  }
  return bar;
}

function stopTimer() {
  if (timer) clearInterval(timer);
  timer = null;
}

export function progressStart(): void {
  const el = element();
  stopTimer();
  width = 8;
  el.style.opacity = '1';
  el.style.width = `${width}%`;
  timer = setInterval(() => {
    width += (90 - width) * 0.1;
    el.style.width = `${width}%`;
  }, 200);
}

export function progressDone(): void {
  const el = element();
  stopTimer();
  el.style.width = '100%';
  el.style.opacity = '0';
}
