// The import boundaries of the UI, checked by ESLint:
// - `core` imports no feature (the composition root may reach a feature's
//   index, and only lazily, so that the sign-in page stays small);
// - `shared` imports only `core`;
// - a feature reaches another only through that feature's `index.ts`;
// - only a feature's `api.ts` declares endpoints, so it alone imports the
//   request functions of the client.
import { dirname, relative, resolve, sep } from 'node:path';

const uiRoot = resolve(dirname(new URL(import.meta.url).pathname), '..');
const REQUEST_FUNCTIONS = new Set(['get', 'post', 'postForm', 'upload']);
const CLIENT = 'core/http/client';

// Top folders that are part of the application; tooling and tests of the
// whole program (e2e, build, scripts, bench, lint) are outside the rule.
const AREAS = new Set([
  'core', 'shared', 'trade', 'print', 'member', 'order', 'product', 'staff', 'marketing',
  'mall', 'stat', 'sms', 'setting', 'appointment',
]);

// "ui/member/components/X.vue" -> ["member", "components/X.vue"]
function split(file) {
  const rel = relative(uiRoot, file).split(sep).join('/');
  if (rel.startsWith('..')) return null;
  const [area, ...rest] = rel.split('/');
  return AREAS.has(area) ? { area, rest: rest.join('/') } : null;
}

function target(source, fromFile) {
  if (source.startsWith('@/')) return split(resolve(uiRoot, source.slice(2)));
  if (source.startsWith('.')) return split(resolve(dirname(fromFile), source));
  return null;
}

const isIndex = (rest) => rest === '' || /^index(\.ts)?$/.test(rest);
const isTest = (file) => /\.test\.ts$/.test(file);

export const importBoundaries = {
  meta: {
    type: 'problem',
    schema: [{ type: 'object', properties: { compositionRoots: { type: 'array', items: { type: 'string' } } } }],
    messages: {
      coreImportsFeature: 'core imports no feature ("{{to}}")',
      rootImportsEagerly: 'the composition root loads features lazily: import("{{to}}")',
      sharedImportsFeature: 'shared imports only core ("{{to}}")',
      notThroughIndex: 'reach {{area}} only through its index.ts ("{{to}}")',
      endpointOutsideApi: 'endpoints are declared in the feature\'s api.ts, not here ("{{name}}")',
    },
  },
  create(context) {
    const file = context.filename;
    const from = split(file);
    if (!from) return {};
    const roots = new Set(context.options[0]?.compositionRoots ?? []);
    const isRoot = roots.has(`${from.area}/${from.rest}`);

    function check(node, source, lazy) {
      const to = target(source, file);
      if (!to || to.area === from.area) return;
      const data = { to: source, area: to.area };
      if (from.area === 'core') {
        if (to.area === 'shared' || !isRoot || !isIndex(to.rest)) {
          context.report({ node, messageId: 'coreImportsFeature', data });
        } else if (!lazy) context.report({ node, messageId: 'rootImportsEagerly', data });
        return;
      }
      if (to.area === 'core') return;
      if (from.area === 'shared') {
        context.report({ node, messageId: 'sharedImportsFeature', data });
        return;
      }
      if (to.area !== 'shared' && !isIndex(to.rest)) context.report({ node, messageId: 'notThroughIndex', data });
    }

    function checkRequestImport(node) {
      const to = target(node.source.value, file);
      if (!to || `${to.area}/${to.rest}`.replace(/\.ts$/, '') !== CLIENT) return;
      if (from.rest === 'api.ts' || from.rest.endsWith('/api.ts') || isTest(file)) return;
      if (`${from.area}/${from.rest}`.startsWith('core/http/')) return;
      for (const s of node.specifiers) {
        const name = s.type === 'ImportSpecifier' ? s.imported.name : null;
        if (name && REQUEST_FUNCTIONS.has(name) && s.importKind !== 'type') {
          context.report({ node: s, messageId: 'endpointOutsideApi', data: { name } });
        }
      }
    }

    return {
      ImportDeclaration(node) {
        check(node, node.source.value, false);
        checkRequestImport(node);
      },
      ExportNamedDeclaration(node) {
        if (node.source) check(node, node.source.value, false);
      },
      ExportAllDeclaration(node) {
        check(node, node.source.value, false);
      },
      ImportExpression(node) {
        if (node.source.type === 'Literal' && typeof node.source.value === 'string') check(node, node.source.value, true);
      },
    };
  },
};

export default { rules: { 'import-boundaries': importBoundaries } };
