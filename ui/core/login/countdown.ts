import { onBeforeUnmount, ref } from 'vue';

// Seconds left until another SMS code may be asked for; 0 when idle.
export function useCountdown(seconds = 60) {
  const remaining = ref(0);
  let timer: ReturnType<typeof setInterval> | null = null;

  const stop = () => {
    if (timer) clearInterval(timer);
    timer = null;
    remaining.value = 0;
  };

  const start = () => {
    stop();
    remaining.value = seconds;
    timer = setInterval(() => {
      if (remaining.value <= 1) stop();
      else remaining.value -= 1;
    }, 1000);
  };

  onBeforeUnmount(stop);
  return { remaining, start, stop, running: () => timer !== null };
}
