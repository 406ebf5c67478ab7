import { defineComponent, h, type Component } from 'vue';
import * as ArcoIcons from '@arco-design/web-vue/es/icon';
import { Icon } from '@arco-design/web-vue';

// Menu icons come from the server as names. Names of the component library's
// set ("icon-setting") map to its components; names beginning with
// "iconfont" are symbols of the icon font whose script address is a setting.
const registry = ArcoIcons as unknown as Record<string, Component>;

function pascal(name: string): string {
  return name
    .split('-')
    .filter(Boolean)
    .map((part) => part[0].toUpperCase() + part.slice(1))
    .join('');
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
      const icon = registry[pascal(name)];
      return icon ? h(icon) : null;
    };
  },
});
