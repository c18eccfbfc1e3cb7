// The page build's check of the SDL calls its module takes from Emscripten's
// JavaScript (web/check-imports.mjs), on the built site (./web.sh build first)
// with sdl_calls.h, the layer (video.cpp, softsdl.cpp) or omss.js changed as
// a change elsewhere would.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const web = new URL('..', import.meta.url).pathname;
const site = join(web, '../build-web/site');
const original = {
  list: readFileSync(join(web, 'sdl_calls.h'), 'utf8'),
  layer: readFileSync(join(web, 'video.cpp'), 'utf8'),
  shared: readFileSync(join(web, '../softsdl/softsdl.cpp'), 'utf8'),
  js: readFileSync(join(site, 'omss.js'), 'utf8'),
};

function check(changed) {
  const dir = mkdtempSync(join(tmpdir(), 'check-imports-'));
  try {
    const files = { ...original, ...changed };
    writeFileSync(join(dir, 'sdl_calls.h'), files.list);
    writeFileSync(join(dir, 'video.cpp'), files.layer);
    writeFileSync(join(dir, 'softsdl.cpp'), files.shared);
    writeFileSync(join(dir, 'omss.js'), files.js);
    return spawnSync(process.execPath, [join(web, 'check-imports.mjs'), join(dir, 'sdl_calls.h'),
      join(dir, 'video.cpp'), join(dir, 'softsdl.cpp'), join(dir, 'omss.js'), join(site, 'omss.wasm')],
      { encoding: 'utf8' });
  } finally {
    rmSync(dir, { recursive: true });
  }
}

const without = (text, entry) => {
  assert.match(text, entry);
  return text.replace(entry, '');
};

test('the built page passes, and each kind of drift between the lists, the layer and the module fails', () => {
  const passed = check({});
  assert.equal(passed.status, 0, passed.stderr);
  const cases = [
    ['a call the module takes that neither list names',
      { list: without(original.list, /^WEB_KEPT\(SDL_Delay,.*\n/m) },
      /takes SDL_Delay from Emscripten's JavaScript: define it in video\.cpp, or list it/],
    ['a call listed as Emscripten\'s that the module no longer takes',
      { list: original.list + 'WEB_KEPT(SDL_GetTicks, "no longer used")\n' },
      /lists SDL_GetTicks as Emscripten's, but the module no longer takes it/],
    ['a definition in video.cpp that the layer\'s list leaves out',
      { layer: original.layer + '\nextern "C" int SDL_Flip(SDL_Surface *)\n{\n    return 0;\n}\n' },
      /video\.cpp defines SDL_Flip, which has no WEB_LAYER entry in sdl_calls\.h/],
    ['a call on the layer\'s list without its reason',
      { list: original.list.replace(/^WEB_LAYER\(SDL_MapRGB, .*$/m, 'WEB_LAYER(SDL_MapRGB, "")') },
      /SDL_MapRGB in WEB_LAYER gives no reason/],
    ['a line of the list that is not an entry',
      { list: original.list + 'WEB_LAYER SDL_Flip\n' },
      /sdl_calls\.h:\d+: not an entry/],
    ['JavaScript whose import object the check can\'t find',
      { js: original.js.replace(/asmLibraryArg|wasmImports/g, 'imports') },
      /has no import object that this check knows/],
  ];
  for (const [name, changed, fault] of cases) {
    const run = check(changed);
    assert.equal(run.status, 1, name);
    assert.match(run.stderr, fault, name);
  }
});
