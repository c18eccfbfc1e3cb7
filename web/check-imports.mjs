// check-imports.mjs: holds the page's module to web.h's two lists of SDL calls.
//
//   node check-imports.mjs web.h video.cpp omss.js omss.wasm
//
// Fails (status 1, one line for each fault) when the module takes an SDL call
// from Emscripten's JavaScript that web.h doesn't list as Emscripten's own
// (a call the layer should supply, or one to list there with its reason),
// takes one of the layer's own from there (video.cpp's wasn't linked), no
// longer takes one listed as Emscripten's, or when the layer's list and
// video.cpp's definitions differ. Emscripten names the module's imports
// with short letters in an optimised build: the JavaScript's import object
// says which function each letter is, and an import it doesn't name fails too,
// so that a change in Emscripten's output can't let the check pass unseen.
import { readFileSync } from 'node:fs';

const [headerFile, layerFile, jsFile, wasmFile] = process.argv.slice(2);
if (!wasmFile) {
    console.error('usage: node check-imports.mjs web.h video.cpp omss.js omss.wasm');
    process.exit(2);
}

// The names in web.h's list [title] ... [end]: one "//   SDL_Name  why" a line.
function listed(header, title) {
    const start = header.indexOf(`// [${title}]`);
    const end = header.indexOf('// [end]', start);
    if (start < 0 || end < 0)
        throw new Error(`${headerFile} has no list "[${title}]" ... "[end]"`);
    const names = [];
    for (const line of header.slice(start, end).split('\n').slice(1)) {
        const entry = /^\/\/\s+(SDL_\w+)(\s+\S.*)?$/.exec(line);
        if (!entry)
            continue;
        if (!entry[2])
            throw new Error(`${headerFile}: ${entry[1]} in "[${title}]" gives no reason`);
        names.push(entry[1]);
    }
    if (names.length === 0)
        throw new Error(`${headerFile}'s list "[${title}]" names no call`);
    return names;
}

const faults = [];
try {
    const header = readFileSync(headerFile, 'utf8');
    const layer = new Set(listed(header, 'layer'));
    const kept = new Set(listed(header, 'emscripten'));

    const defined = new Set([...readFileSync(layerFile, 'utf8').matchAll(/^extern "C"[^(\n]*\b(SDL_\w+)\s*\(/gm)]
        .map(m => m[1]));
    for (const name of defined)
        if (!layer.has(name))
            faults.push(`video.cpp defines ${name}, which web.h's list of the layer's calls leaves out`);
    for (const name of layer)
        if (!defined.has(name))
            faults.push(`web.h lists ${name} as the layer's, but video.cpp doesn't define it`);

    // The import object: var asmLibraryArg = {"a": _SDL_PollEvent, ...} (wasmImports in later Emscriptens).
    const js = readFileSync(jsFile, 'utf8');
    const object = /\b(?:asmLibraryArg|wasmImports)\s*=\s*\{([^}]*)\}/.exec(js);
    if (!object)
        throw new Error(`${jsFile} has no import object that this check knows`);
    const bound = new Map([...object[1].matchAll(/["']?([\w$]+)["']?\s*:\s*([\w$]+)/g)].map(m => [m[1], m[2]]));

    const imported = new Set();
    const module = new WebAssembly.Module(readFileSync(wasmFile));
    for (const { name, kind } of WebAssembly.Module.imports(module)) {
        if (kind !== 'function')
            continue;
        const fn = bound.get(name);
        if (!fn)
            throw new Error(`the module's import "${name}" is not in ${jsFile}'s import object`);
        const sdl = /^_(SDL_\w+)$/.exec(fn);
        if (sdl)
            imported.add(sdl[1]);
    }
    for (const name of imported) {
        if (layer.has(name))
            faults.push(`the module takes ${name} from Emscripten's JavaScript: video.cpp's wasn't linked in`);
        else if (!kept.has(name))
            faults.push(`the module takes ${name} from Emscripten's JavaScript: define it in video.cpp, or ` +
                        `list it in web.h among Emscripten's own with the reason`);
    }
    for (const name of kept)
        if (!imported.has(name))
            faults.push(`web.h lists ${name} as Emscripten's, but the module no longer takes it`);
} catch (error) {
    faults.push(error.message);
}
for (const fault of faults)
    console.error(`check-imports: ${fault}`);
process.exit(faults.length ? 1 : 0);
