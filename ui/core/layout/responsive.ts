import { onBeforeMount, onBeforeUnmount, onMounted } from 'vue';
import { useAppStore } from '../store/app';

const NARROW_PX = 992;

function debounce(fn: () => void, ms: number) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return () => {
    if (timer) clearTimeout(timer);
    timer = setTimeout(fn, ms);
  };
}

// Below 992 px the side menu turns into a drawer.
export function useResponsive() {
  const app = useAppStore();
  const measure = () => {
    if (document.hidden) return;
    const narrow = document.body.getBoundingClientRect().width < NARROW_PX;
    app.toggleDevice(narrow ? 'mobile' : 'desktop');
    app.toggleMenu(narrow);
  };
  const onResize = debounce(measure, 100);
  onBeforeMount(() => window.addEventListener('resize', onResize));
  onMounted(measure);
  onBeforeUnmount(() => window.removeEventListener('resize', onResize));
}
