import { createApp } from 'vue';
import { createPinia } from 'pinia';
import App from './App.vue';
import { configureClient } from './http/client';
import { isDesktop } from './desktop';
import { setupWebApp } from './pwa';
import { createAppRouter } from './router';
import { perm } from './perm-directive';
import { useUserStore } from './store/user';
import { startPrintConfigLoad } from './print-config-hook';
import { runStartupUpdateCheck } from './update-hook';
import { initTheme } from './theme';
import './styles/global.css';

const pinia = createPinia();

configureClient({
  onSessionExpired: () => {
    useUserStore(pinia).logoutCallBack();
    window.location.reload();
  },
});

if (!isDesktop) setupWebApp();

const app = createApp(App);
app.use(pinia);
app.use(createAppRouter());
app.directive('perm', perm);
initTheme();
app.mount('#app');

startPrintConfigLoad();
runStartupUpdateCheck();
