import { defineAsyncComponent, defineComponent, h, type Component } from 'vue';
import { Icon } from '@arco-design/web-vue';
import IconApps from '@arco-design/web-vue/es/icon/icon-apps';
import IconBarChart from '@arco-design/web-vue/es/icon/icon-bar-chart';
import IconCalendar from '@arco-design/web-vue/es/icon/icon-calendar';
import IconDesktop from '@arco-design/web-vue/es/icon/icon-desktop';
import IconFile from '@arco-design/web-vue/es/icon/icon-file';
import IconGift from '@arco-design/web-vue/es/icon/icon-gift';
import IconHome from '@arco-design/web-vue/es/icon/icon-home';
import IconIdcard from '@arco-design/web-vue/es/icon/icon-idcard';
import IconMessage from '@arco-design/web-vue/es/icon/icon-message';
import IconMobile from '@arco-design/web-vue/es/icon/icon-mobile';
import IconNotification from '@arco-design/web-vue/es/icon/icon-notification';
import IconSettings from '@arco-design/web-vue/es/icon/icon-settings';
import IconStorage from '@arco-design/web-vue/es/icon/icon-storage';
import IconUser from '@arco-design/web-vue/es/icon/icon-user';
import IconUserGroup from '@arco-design/web-vue/es/icon/icon-user-group';

// Menu icons come from the server as names. Names of the component library's
// set ("icon-setting") map to its components; names beginning with
// "iconfont" are symbols of the icon font whose script address is a setting.
// The icons our own menu uses are bundled with the layout by name.
const bundled: Record<string, Component> = {
  'icon-apps': IconApps,
  'icon-bar-chart': IconBarChart,
  'icon-calendar': IconCalendar,
  'icon-desktop': IconDesktop,
  'icon-file': IconFile,
  'icon-gift': IconGift,
  'icon-home': IconHome,
  'icon-idcard': IconIdcard,
  'icon-message': IconMessage,
  'icon-mobile': IconMobile,
  'icon-notification': IconNotification,
  'icon-settings': IconSettings,
  'icon-storage': IconStorage,
  'icon-user': IconUser,
  'icon-user-group': IconUserGroup,
};

// Every other icon of the set, for a menu that names one: the library's
// single-file build of the set, fetched the first time such a name is drawn.
// (Importing the per-icon modules lazily instead would cut the icons the
// other components use into many tiny files of their own.)
const loadSet = async (): Promise<Record<string, Component>> => {
  const set = await import('@arco-design/web-vue/dist/arco-vue-icon.js');
  return set.default ?? set;
};
const onDemand = new Map<string, Component>();

function pascal(name: string): string {
  return name
    .split('-')
    .filter(Boolean)
    .map((part) => part[0].toUpperCase() + part.slice(1))
    .join('');
}

function libraryIcon(name: string): Component | null {
  const known = bundled[name] ?? onDemand.get(name);
  if (known) return known;
  if (!/^icon-[a-z0-9-]+$/.test(name)) return null;
  const icon = defineAsyncComponent(async () => {
    const found: Component | undefined = (await loadSet())[pascal(name)];
    // An unknown name draws nothing, like a missing icon.
    return found ?? { render: () => null };
  });
  onDemand.set(name, icon);
  return icon;
}

let iconFont: Component | null = null;
function fontIcon(): Component | null {
  const src = import.meta.env.VITE_ICONFONT_URL;
  if (!src) return null;
  if (!iconFont) iconFont = Icon.addFromIconFontCn({ src });
  return iconFont;
}

export default defineComponent({
  name: 'MenuIcon',
  props: { name: { type: String, default: '' } },
  setup(props) {
    return () => {
      const name = props.name;
      if (!name) return null;
      if (name.startsWith('iconfont')) {
        const font = fontIcon();
        return font ? h(font, { type: name }) : null;
      }
      const icon = libraryIcon(name);
      return icon ? h(icon) : null;
    };
  },
});
