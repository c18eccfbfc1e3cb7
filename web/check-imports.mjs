// check-imports.mjs: holds the page's module to sdl_calls.h's list of SDL calls.
//
//   node check-imports.mjs sdl_calls.h LAYER.cpp... omss.js omss.wasm
//
// The layer is video.cpp and softsdl/softsdl.cpp, which the handheld's
// build shares.
//
// Fails (status 1, one line for each fault) when the module takes an SDL call
// from Emscripten's JavaScript that the list doesn't name as Emscripten's own
// (a call the layer should supply, or one to list there with its reason),
// takes one of the layer's own from there (the layer's wasn't linked), no
// longer takes one listed as Emscripten's, or when the layer's entries and
// the layer's definitions differ. Emscripten names the module's imports
// with short letters in an optimised build: the JavaScript's import object
// says which function each letter is, and an import it doesn't name fails too,
// so that a change in Emscripten's output can't let the check pass unseen.
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';

const args = process.argv.slice(2);
const [listFile, layerFiles, jsFile, wasmFile] = [args[0], args.slice(1, -2), args.at(-2), args.at(-1)];
if (args.length < 4) {
    console.error('usage: node check-imports.mjs sdl_calls.h LAYER.cpp... omss.js omss.wasm');
    process.exit(2);
}

// The list's entries, WEB_LAYER(SDL_Name, "why") or WEB_KEPT(SDL_Name, "why")
// at the start of a line: the names of each kind.
function entries(list) {
    const names = { WEB_LAYER: new Set(), WEB_KEPT: new Set() };
    list.split('\n').forEach((line, i) => {
        if (!/^WEB_/.test(line))
            return;
        const entry = /^(WEB_LAYER|WEB_KEPT)\((SDL_\w+)\s*(?:,\s*"((?:[^"\\]|\\.)*)")?/.exec(line);
        if (!entry)
            throw new Error(`${listFile}:${i + 1}: not an entry WEB_LAYER(SDL_Name, "why") or WEB_KEPT(...): ${line}`);
        if (!entry[3])
            throw new Error(`${listFile}: ${entry[2]} in ${entry[1]} gives no reason`);
        names[entry[1]].add(entry[2]);
    });
    for (const [kind, set] of Object.entries(names))
        if (set.size === 0)
            throw new Error(`${listFile} has no ${kind} entry`);
    return names;
}

const faults = [];
try {
    const { WEB_LAYER: layer, WEB_KEPT: kept } = entries(readFileSync(listFile, 'utf8'));

    const defined = new Map(); // name: the file that defines it
    for (const file of layerFiles)
        for (const m of readFileSync(file, 'utf8').matchAll(/^extern "C"[^(\n]*\b(SDL_\w+)\s*\(/gm))
            defined.set(m[1], basename(file));
    const files = layerFiles.map(f => basename(f)).join(' and ');
    for (const [name, file] of defined)
        if (!layer.has(name))
            faults.push(`${file} defines ${name}, which has no WEB_LAYER entry in sdl_calls.h`);
    for (const name of layer)
        if (!defined.has(name))
            faults.push(`sdl_calls.h lists ${name} as the layer's, but ${files} don't define it`);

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
            faults.push(`the module takes ${name} from Emscripten's JavaScript: the layer's wasn't linked in`);
        else if (!kept.has(name))
            faults.push(`the module takes ${name} from Emscripten's JavaScript: define it in video.cpp, or ` +
                        `list it in sdl_calls.h as Emscripten's own with the reason`);
    }
    for (const name of kept)
        if (!imported.has(name))
            faults.push(`sdl_calls.h lists ${name} as Emscripten's, but the module no longer takes it`);
} catch (error) {
    faults.push(error.message);
}
for (const fault of faults)
    console.error(`check-imports: ${fault}`);
process.exit(faults.length ? 1 : 0);
