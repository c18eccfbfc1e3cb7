// page.js: the page around the program. It sizes the screen's canvas to the
// window (or the whole screen), turns the keyboard, the on-screen buttons and
// any gamepad into the handheld's four buttons, paces the frames to the
// display, pauses them (from the start where the system asks for reduced
// motion), hands snapshots to the browser as downloads one at a time, offers
// the looks, makes pictures from a person's images, warns before pictures
// that flash and starts new runs; it has the browser keep the site for
// offline use and offers installing it.
// It loads the program (omss.js), which calls the Module.omss* functions
// (web/video.cpp, web/main.cpp).
'use strict';

(() => {
  const Module = window.Module = {}; // Emscripten's program object, filled in by omss.js
  const W = 480, H = 272;
  const main = document.querySelector('main');
  const header = document.querySelector('header');
  const title = document.querySelector('h1');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const buttonBox = document.querySelector('.buttons');
  const side = document.querySelector('.side');
  const statusLine = document.getElementById('status');
  const snapshotLine = document.getElementById('snapshots');
  const messages = document.getElementById('messages');
  const chooser = document.getElementById('pictures');
  const chosen = document.getElementById('chosen');
  const fullRange = document.getElementById('full-range');
  const lookChooser = document.getElementById('look');
  const lookAbout = document.getElementById('look-about');
  const fullScreen = document.getElementById('full-screen');
  const startAgainButton = document.getElementById('start-again');
  const pauseButton = document.getElementById('pause');
  const warning = document.getElementById('warning');
  const warningWords = document.getElementById('warning-words');
  const goOnButton = document.getElementById('go-on');
  const keepButton = document.getElementById('keep');
  const buttons = [...document.querySelectorAll('.pad button')];
  // ?unpaced: as many frames as the processor makes, for measuring; the page
  // still gets its thread back every few milliseconds to show them.
  const unpaced = new URLSearchParams(location.search).has('unpaced');
  // Touch only, nothing to hover with: no keys to tell of (style.css hides them too).
  const touchOnly = matchMedia('(any-hover: none) and (any-pointer: coarse)');

  // A system that asks for reduced motion gets the first frame standing still.
  const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');

  // What the page knows of the run, also for whoever drives it from outside.
  const omss = window.omss = { state: 'loading', runs: 1, frames: 0, screen: null, paused: reducedMotion.matches };

  function say(text) {
    statusLine.textContent = text;
  }

  // The status of a run that shows the effect: "Running" and what it runs
  // ('', ' again', ', with the look calm', ...), or "Paused" and how to go on.
  let running = '';
  function tell(what = running) {
    running = what;
    const play = touchOnly.matches ? 'Play' : 'Play (or Space)';
    if (!omss.paused)
      say(`Running${what}.`);
    else if (stillAtStart && !what)
      say(`Paused on the first frame, as your system asks for reduced motion. ${play} starts the effect.`);
    else
      say(`Paused${what}. ${play} goes on.`);
  }
  let stillAtStart = omss.paused; // until the first Play

  // A line in the messages, ending as a sentence does.
  function note(text) {
    const line = document.createElement('p');
    const trimmed = String(text).trim();
    line.textContent = /[.!?…]$/.test(trimmed) ? trimmed : `${trimmed}.`;
    messages.append(line);
    while (messages.childElementCount > 8)
      messages.firstElementChild.remove();
    messages.scrollTop = messages.scrollHeight; // the newest in view; older lines give way
  }

  function enable(on) {
    for (const element of [chooser, fullRange, lookChooser, pauseButton])
      element.disabled = !on;
    for (const element of buttons) // the handheld's buttons hold still with the frame
      element.disabled = !on || omss.paused;
    chooser.parentElement.classList.toggle('disabled', !on);
  }

  // ---- the canvas's size

  const px = (value) => parseFloat(value) || 0;

  // The largest integer scale that fits, so that pixels stay square and sharp,
  // or below 1x as much as fits where 1x doesn't. On the page the header and
  // the buttons stay in view with it: above and below it, beside it with the
  // rest of the controls on a wide window, or beside it on a short, wide one;
  // in full screen it has the whole screen.
  function fit() {
    let roomW, roomH;
    const full = document.fullscreenElement === stage;
    document.documentElement.classList.toggle('full', full);
    if (full) {
      roomW = stage.clientWidth;
      roomH = stage.clientHeight;
    } else {
      const style = getComputedStyle(main);
      roomW = main.clientWidth - px(style.paddingLeft) - px(style.paddingRight);
      roomH = window.innerHeight - px(style.paddingTop) - px(style.paddingBottom);
      const beside = style.getPropertyValue('--beside').trim();
      if (beside === '1') { // the title and the buttons
        roomW -= Math.max(title.offsetWidth, buttonBox.offsetWidth) + px(style.columnGap);
      } else if (beside === '2') { // the buttons and the rest, below the header
        roomW -= side.offsetWidth + px(style.columnGap);
        roomH -= header.offsetHeight + px(style.rowGap);
      } else {
        roomH -= header.offsetHeight + buttonBox.offsetHeight + 2 * px(style.rowGap);
      }
    }
    const fits = Math.max(0.1, Math.min(roomW / W, roomH / H));
    const scale = fits >= 1 ? Math.floor(fits) : fits;
    canvas.style.width = `${Math.floor(W * scale)}px`;
    canvas.style.height = `${Math.floor(H * scale)}px`;
    canvas.classList.toggle('smooth', scale < 1);
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  fullScreen.hidden = !document.fullscreenEnabled;
  fullScreen.addEventListener('click', () => {
    stage.requestFullscreen().catch((error) => note(`Full screen isn't available here: ${error.message}`));
  });

  // ---- the handheld's buttons: 0 Triangle, 1 Circle, 2 Cross, 3 Square

  function press(button, down) {
    if (omss.state === 'running' && !omss.paused)
      Module._web_button(button, down ? 1 : 0);
  }

  // Where keys are typed, or Enter or Space belongs to what has the focus.
  function ownsKeys(target, key) {
    if (!(target instanceof Element))
      return false;
    if (target.matches('textarea, select, input:not([type="file"], [type="button"], [type="checkbox"], [type="radio"])'))
      return true;
    return (key === 'enter' || key === ' ') && target.matches('button, input, a[href]');
  }

  // As the desktop's start-up maps keys: no repeats, releases too, Escape ends
  // the run (or only leaves full screen, or keeps the effect as it is where
  // the warning asks). Enter starts a new run after one ended; Space pauses and plays.
  const keyButtons = { t: 0, o: 1, x: 2, s: 3 };
  function onKey(event) {
    if (event.ctrlKey || event.altKey || event.metaKey)
      return;
    const key = event.key.toLowerCase();
    const down = event.type === 'keydown';
    if (ownsKeys(event.target, key))
      return;
    if (key === 'enter') {
      if (down && !event.repeat && omss.state === 'ended')
        startAgain();
    } else if (omss.state !== 'running') {
      return;
    } else if (key === 'escape') {
      if (down && document.fullscreenElement)
        document.exitFullscreen();
      else if (down && !warning.hidden)
        closeWarning();
      else if (down)
        endRun();
    } else if (key === ' ') {
      if (down && !event.repeat)
        pause(!omss.paused);
    } else if (key in keyButtons) {
      if (!event.repeat)
        press(keyButtons[key], down);
    } else {
      return;
    }
    event.preventDefault();
  }
  document.addEventListener('keydown', onKey);
  document.addEventListener('keyup', onKey);

  for (const element of buttons) {
    const button = Number(element.dataset.button);
    let held = false;
    const release = () => {
      if (held)
        press(button, false);
      held = false;
    };
    element.addEventListener('pointerdown', (event) => {
      event.preventDefault(); // no focus ring, no text selection, no delay on touch
      element.setPointerCapture(event.pointerId);
      held = true;
      press(button, true);
    });
    element.addEventListener('pointerup', release);
    element.addEventListener('pointercancel', release);
    element.addEventListener('click', (event) => {
      if (event.detail === 0) { // Enter or Space on the focused button
        press(button, true);
        press(button, false);
      }
    });
  }

  // Every connected gamepad, read each frame: a button is down while any pad
  // holds it. The standard layout has 0 at the bottom, 1 right, 2 left, 3 top,
  // as SDL numbers most pads on the desktop, whose mapping is the same; the
  // handheld's Triangle is on top. A pad the browser doesn't know is read the
  // same way: on Linux it is numbered as SDL numbers it.
  const padButtons = [[3, 0], [1, 1], [0, 2], [2, 3]]; // [standard button, handheld button]
  let padHeld = [false, false, false, false];
  window.addEventListener('gamepadconnected', (event) => note(`Gamepad connected: ${event.gamepad.id}`));
  function readPads() {
    const held = [false, false, false, false];
    for (const pad of navigator.getGamepads ? navigator.getGamepads() : []) {
      if (!pad || !pad.connected)
        continue;
      for (const [standard, button] of padButtons)
        held[button] ||= Boolean(pad.buttons[standard]?.pressed);
    }
    held.forEach((down, button) => down !== padHeld[button] && press(button, down));
    padHeld = held;
  }

  // The chosen drift colour, shown on its button.
  let drift = null;
  function showDrift() {
    const now = Module._web_drift();
    if (now === drift)
      return;
    drift = now;
    for (const element of buttons)
      if (element.dataset.button !== '3')
        element.setAttribute('aria-pressed', String(Number(element.dataset.button) === drift));
  }

  // ---- snapshots: each one the program saves is handed to the browser as a
  // download, one at a time; Chromium drops downloads that come faster than
  // about ten a second. The page's in-memory file is freed as soon as the
  // program is done with it; its count keeps the number used.

  const GAP_MS = 200; // between two downloads
  const KEEP_MS = 10000; // a download's address outlives its start by this
  const MOST_WAITING = 100; // 39 MB of snapshots; more fail until the browser has taken some
  const offered = []; // saved this frame: { name, url }; the program removes one that fails its check
  const waiting = []; // to be handed over, oldest first
  let handed = 0, lastHanded = '', handedAt = -Infinity, timer = null;

  function showSnapshots() {
    const parts = [];
    if (handed === 1)
      parts.push(`1 snapshot given to your browser as a download, ${lastHanded}`);
    else if (handed)
      parts.push(`${handed} snapshots given to your browser as downloads, the last ${lastHanded}`);
    if (waiting.length)
      parts.push(`${waiting.length} ${handed ? 'more ' : ''}waiting ${waiting.length === 1 ? 'its' : 'their'} turn`);
    snapshotLine.textContent = parts.length ? `${parts.join('; ')}.` : '';
  }

  function deliver() {
    while (timer === null && waiting.length) {
      const wait = handedAt + GAP_MS - performance.now();
      if (wait > 0) {
        timer = setTimeout(() => {
          timer = null;
          deliver();
        }, wait);
        break;
      }
      const shot = waiting.shift();
      try {
        const link = document.createElement('a');
        link.href = shot.url;
        link.download = shot.name;
        link.click();
        handed++;
        lastHanded = shot.name;
      } catch (error) {
        note(`${shot.name} couldn't be given to your browser: ${error.message}`);
      }
      handedAt = performance.now();
      setTimeout(() => URL.revokeObjectURL(shot.url), KEEP_MS);
    }
    showSnapshots();
  }

  // The bytes of the snapshot just saved; returns why not, or '' once taken.
  Module.omssOffer = (name) => {
    try {
      if (offered.length + waiting.length >= MOST_WAITING)
        return `${MOST_WAITING} snapshots are still waiting for the browser to take them`;
      const blob = new Blob([Module.FS.readFile(name)], { type: 'image/bmp' });
      offered.push({ name: name.split('/').pop(), path: name, url: URL.createObjectURL(blob) });
      return '';
    } catch (error) {
      return String(error?.message || error || 'no reason given');
    }
  };

  // Between two frames: the snapshots the program kept go in the queue, and
  // their files are freed.
  Module.omssCollect = () => {
    for (const shot of offered.splice(0)) {
      if (!Module.FS.analyzePath(shot.path).exists) { // failed after all; the program has said why
        URL.revokeObjectURL(shot.url);
        continue;
      }
      try {
        Module.FS.unlink(shot.path);
      } catch (error) {
        note(`${shot.name} couldn't be freed from the page's memory: ${error.message}`);
      }
      waiting.push(shot);
    }
    if (waiting.length)
      deliver();
  };

  window.addEventListener('beforeunload', (event) => {
    if (waiting.length) // leaving would lose them
      event.preventDefault();
  });

  // ---- the program's side

  let image = null; // the screen's pixels in the program's memory, as canvas pixels
  let lastYield = 0;
  const channel = new MessageChannel();
  let wake = null;
  channel.port1.onmessage = () => wake();

  Module.omssOpenScreen = (w, h) => {
    canvas.width = w;
    canvas.height = h;
    return true;
  };

  Module.omssShow = (heap, pixels, w, h, x, y, rw, rh) => {
    if (omss.paused && !showOne) // the frame on screen stands
      return;
    if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== pixels)
      image = new ImageData(new Uint8ClampedArray(heap.buffer, pixels, w * h * 4), w, h);
    context.putImageData(image, 0, 0, x, y, rw, rh);
    omss.screen = image;
    omss.frames++;
    if (omss.state === 'loading') {
      keepForOffline(); // once the effect runs: the first visit waits for nothing
      omss.state = 'running';
      tell(omss.runs === 1 ? '' : ' again');
      enable(true);
    }
  };

  Module.omssWantsWait = () => omss.paused || !unpaced || document.hidden || performance.now() - lastYield >= 10;

  // ---- pausing: the program waits for the next frame until Play. Once
  // drawing (past "Loading..."), a paused run shows one frame more where
  // showOne is set, the first of a run or of new pictures, and then holds it.
  let showOne = true;
  let held = null; // resolves the program's wait, while paused
  let ending = false; // Escape while paused: the last pass runs, unseen

  function step() {
    const go = held;
    held = null;
    go?.();
  }

  function pause(on) {
    if (on === omss.paused || omss.state !== 'running')
      return;
    omss.paused = on;
    showOne = false;
    stillAtStart &&= on;
    pauseButton.textContent = on ? 'Play' : 'Pause';
    enable(true);
    tell();
    if (!on)
      step();
  }
  pauseButton.textContent = omss.paused ? 'Play' : 'Pause';
  pauseButton.addEventListener('click', () => pause(!omss.paused));

  // Shows the first frame of new pictures while paused.
  function showNew() {
    showOne = true;
    step();
  }

  function endRun() {
    Module._web_quit();
    ending = true;
    step();
  }

  // Resolves at the display's next refresh, which a hidden page never has.
  Module.omssNextFrame = () => new Promise((resolve) => {
    const done = () => {
      lastYield = performance.now();
      readPads();
      showDrift();
      if (omss.paused && !ending && Module._web_drawing()) {
        showOne = false;
        held = resolve;
        return;
      }
      resolve();
    };
    if (unpaced && !document.hidden) {
      wake = done;
      channel.port2.postMessage(0);
    } else {
      requestAnimationFrame(done);
    }
  });

  // status: 0 after Escape, 1 when the run stopped on a failure (the messages
  // say which), -1 when the program can't run at all.
  Module.omssEnded = (status) => {
    omss.state = status < 0 ? 'stopped' : 'ended';
    ending = false;
    closeWarning();
    enable(false);
    Module.omssCollect();
    const how = touchOnly.matches ? 'Start again' : 'Start again (or Enter)';
    if (status === 0)
      say(`The run has ended. ${how} starts a new one.`);
    else if (status > 0)
      say(`The run has stopped: see the message below. ${how} tries once more.`);
    else
      say('The program can\'t run: see the message below.');
    startAgainButton.disabled = status < 0;
  };

  let starting = null; // resolves the program's wait for a new run
  Module.omssWaitForStart = () => new Promise((resolve) => {
    starting = resolve;
  });

  function startAgain() {
    if (omss.state !== 'ended' || !starting)
      return;
    const go = starting;
    starting = null;
    omss.state = 'loading';
    omss.runs++;
    showOne = true;
    drift = null;
    startAgainButton.disabled = true;
    say('Starting again…');
    go();
  }
  startAgainButton.addEventListener('click', startAgain);

  Module.print = (text) => console.log(text);
  Module.printErr = (text) => {
    console.warn(text);
    note(text);
  };
  Module.onAbort = (what) => {
    omss.state = 'stopped';
    closeWarning();
    enable(false);
    startAgainButton.disabled = true;
    note(`omss: the program stopped: ${what}`);
    say('The run has stopped. Reload the page to try again.');
  };
  Module.doNotCaptureKeyboard = true; // the keys are the page's (above)

  // ---- the warning before pictures that flash, in the program's words:
  // until the person goes on, the effect goes on as it was.

  let warned = null; // { then, kept }: what going on does, and what closing it otherwise does

  const flashWarning = () => {
    const words = Module.UTF8ToString(Module._web_flash_warning());
    return `${words[0].toUpperCase()}${words.slice(1)}.`;
  };

  function warn(then, kept) {
    warned = { then, kept };
    warningWords.textContent = flashWarning();
    warning.hidden = false;
    keepButton.focus();
  }

  // Closes the warning, for a new choice, the run's end or Keep, as kept.
  function closeWarning() {
    const was = warned;
    warned = null;
    warning.hidden = true;
    was?.kept?.();
  }

  goOnButton.addEventListener('click', () => {
    const then = warned?.then;
    warned = null;
    warning.hidden = true;
    if (omss.state === 'running')
      then?.();
  });
  keepButton.addEventListener('click', closeWarning);

  // The program, once every Module.omss* above is in place. Browsers don't let
  // a page opened as a file fetch it, so that page says how to serve it.
  if (location.protocol === 'file:') {
    omss.state = 'stopped';
    say('This page needs a web server: opened as a file, your browser won\'t load the program. In the omss folder, '
      + './web.sh serves it at http://127.0.0.1:8000/; or put build-web/site/ on any web host.');
  } else {
    const program = document.createElement('script');
    program.src = 'omss.js';
    document.body.append(program); // runs when it has loaded, as an async script does
  }

  // ---- the page as an app: kept for offline use by its service worker
  // (sw.js), installable where the browser offers it, and saying so when the
  // network is gone.

  let keeping = false;
  function keepForOffline() {
    if (keeping || !('serviceWorker' in navigator)) // none over plain http but on this machine
      return;
    keeping = true;
    navigator.serviceWorker.getRegistration().then((registration) => {
      // A returning visit asks the server for a new build at once, rather
      // than when the browser gets round to it; offline, the kept one goes on.
      if (registration?.active)
        return registration.update().catch(() => {});
      return navigator.serviceWorker.register('sw.js');
    }).catch((error) => note(`The page can't be kept for offline use: ${error.message}`));
  }

  const installButton = document.getElementById('install');
  let installPrompt = null; // the browser's offer, kept for the button
  window.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault(); // the page's own button offers it
    installPrompt = event;
    installButton.hidden = false;
  });
  installButton.addEventListener('click', async () => {
    const offer = installPrompt;
    installPrompt = null; // an offer is good once
    installButton.hidden = true;
    try {
      await offer?.prompt();
    } catch (error) {
      note(`omss couldn't be installed: ${error.message}`);
    }
  });
  window.addEventListener('appinstalled', () => {
    installPrompt = null;
    installButton.hidden = true;
  });

  const offlineLine = document.getElementById('offline');
  const showOnline = () => {
    offlineLine.hidden = navigator.onLine;
  };
  window.addEventListener('online', showOnline);
  window.addEventListener('offline', showOnline);
  showOnline();

  // ---- the looks, from the program's list, the default first

  let look = 0; // the index of the look in use, or -1 while one's own pictures are
  let lookFlashes = false; // the look in use flashes: its line says so
  let own = null; // one's own pictures in use: { names, pictures }, filled, for the full range's box
  // One's own pictures being read, { names }, while they are the newest
  // choice: a look or other pictures chosen meanwhile take their place.
  let reading = null;

  // The pictures in use, as the label beside the chooser names them.
  const inUseNow = () => (own ? own.names : `the look ${Module.UTF8ToString(Module._web_look_name(look))}`);

  function showLook() {
    for (const option of lookChooser.options) // value = '' would leave none selected
      option.selected = option.value === (look >= 0 ? String(look) : '');
    const about = look >= 0 ? Module.UTF8ToString(Module._web_look_about(look)) : '';
    lookAbout.textContent = look >= 0 && lookFlashes ? `${about}. ${flashWarning()}` : about;
  }

  Module.onRuntimeInitialized = () => {
    const yours = new Option('your pictures', '');
    yours.disabled = yours.hidden = true; // shown while they are in use, never offered
    lookChooser.append(yours);
    for (let i = 0, name; (name = Module._web_look_name(i)); ++i)
      lookChooser.append(new Option(Module.UTF8ToString(name), String(i)));
    showLook();
  };

  // Has the program start from the look at index; goOn: past the warning.
  function useLook(index, name, goOn) {
    const result = omss.state === 'running' ? Module._web_use_look(index, goOn ? 1 : 0) : -1;
    if (result !== 0) {
      if (result === 1)
        warn(() => useLook(index, name, true));
      else if (omss.state === 'running')
        note(`The look ${name} couldn't be made (see the message above). The effect goes on as it was.`);
      showLook();
      return;
    }
    look = index;
    lookFlashes = goOn;
    showLook();
    const wasOwn = own;
    own = null;
    if (reading)
      chosen.textContent = `${reading.names}: not used. In use: ${inUseNow()}.`;
    else if (wasOwn)
      chosen.textContent = `${wasOwn.names}: not in use now.`;
    reading = null;
    tell(`, with the look ${name}`);
    showNew();
  }

  lookChooser.addEventListener('change', () => {
    closeWarning();
    useLook(Number(lookChooser.value), lookChooser.selectedOptions[0].text, false);
  });

  // ---- pictures of one's own

  // An <img> of the file, for what createImageBitmap doesn't take (SVG); a
  // file without the SVG type that starts like one is taken as SVG.
  async function loadImage(file) {
    let blob = file;
    if (!file.type.startsWith('image/svg') && /^\s*(<\?xml|<!--|<!doctype svg|<svg)/i.test(await file.slice(0, 256).text()))
      blob = new Blob([file], { type: 'image/svg+xml' });
    const image = new Image();
    image.src = URL.createObjectURL(blob);
    try {
      await image.decode();
    } finally {
      URL.revokeObjectURL(image.src);
    }
    return image;
  }

  // An image filled to 480 x 272 and cut around its centre, over black (what
  // is transparent adds nothing), as red, green, blue, alpha bytes; one of
  // exactly 480 x 272 keeps every pixel.
  async function fill(file) {
    if (file.size === 0)
      throw new Error('the file is empty.');
    let picture, w, h;
    try {
      picture = await createImageBitmap(file, {
        imageOrientation: 'from-image', premultiplyAlpha: 'none', colorSpaceConversion: 'none',
      });
      [w, h] = [picture.width, picture.height];
    } catch (first) {
      try {
        picture = await loadImage(file);
      } catch {
        throw first;
      }
      // An SVG without a size of its own is drawn to the screen's.
      [w, h] = picture.naturalWidth && picture.naturalHeight ? [picture.naturalWidth, picture.naturalHeight] : [W, H];
    }
    const scale = Math.max(W / w, H / h);
    const sw = W / scale, sh = H / scale;
    const work = document.createElement('canvas');
    work.width = W;
    work.height = H;
    const g = work.getContext('2d', { willReadFrequently: true });
    g.fillStyle = '#000';
    g.fillRect(0, 0, W, H);
    g.imageSmoothingQuality = 'high';
    g.drawImage(picture, (w - sw) / 2, (h - sh) / 2, sw, sh, 0, 0, W, H);
    picture.close?.();
    return g.getImageData(0, 0, W, H).data;
  }

  // Has the program make its pictures from the filled ones, in the drift's
  // band unless full; goOn: past the warning. Returns '' once they are in
  // use, 'flash' when they flash and nothing changed, or why not.
  function useOwn(pictures, full, goOn) {
    const size = W * H * 4;
    const at = Module._malloc(size * pictures.length);
    if (!at)
      return 'No memory for the pictures.';
    pictures.forEach((pixels, i) => Module.HEAPU8.set(pixels, at + i * size));
    const result = Module._web_use_pictures(pictures.length, at, full ? 1 : 0, goOn ? 1 : 0);
    Module._free(at);
    return ['', 'flash'][result] ?? 'The pictures couldn\'t be written (see the message above).';
  }

  function inUse(names, pictures) {
    own = { names, pictures };
    look = -1;
    showLook();
    chosen.textContent = `${names}: in use.`;
    tell(`, from ${names}`);
    showNew();
  }

  chooser.addEventListener('change', async () => {
    const files = [...chooser.files];
    chooser.value = ''; // the same files can be chosen again
    if (files.length === 0)
      return;
    closeWarning(); // a new choice
    const names = files.map((file) => file.name).join(', ');
    const mine = reading = { names };
    const unused = (why) => {
      reading = null;
      chosen.textContent = `${names}: not used. In use: ${inUseNow()}.`;
      note(`${why} The effect goes on as it was.`);
    };
    chosen.textContent = `${names}: reading…`;
    if (files.length > 4)
      return unused(`Choose one to four pictures; ${files.length} were chosen.`);
    const pictures = [];
    for (const file of files) {
      try {
        pictures.push(await fill(file));
      } catch (error) {
        if (reading !== mine)
          return;
        const why = String(error?.message || error).trim();
        return unused(`${file.name} can't be read as a picture: ${/[.!?]$/.test(why) ? why : `${why}.`}`);
      }
    }
    if (reading !== mine)
      return; // a newer choice was made while these were read, and stays
    if (omss.state !== 'running')
      return unused('The run ended while they were read.');
    const full = fullRange.checked;
    const tryUse = (goOn) => {
      const failed = useOwn(pictures, full, goOn);
      if (failed === 'flash') {
        chosen.textContent = `${names}: not in use yet.`;
        warn(() => tryUse(true), () => {
          reading = null;
          chosen.textContent = `${names}: not used. In use: ${inUseNow()}.`;
        });
      } else if (failed) {
        unused(failed);
      } else {
        reading = null;
        inUse(names, pictures);
      }
    };
    tryUse(false);
  });

  // The box counts for the pictures in use too: they are made again. Until
  // then it shows how the pictures in use are made.
  fullRange.addEventListener('change', () => {
    closeWarning();
    if (!own || omss.state !== 'running')
      return;
    const full = fullRange.checked, mine = own;
    const tryUse = (goOn) => {
      const failed = useOwn(mine.pictures, full, goOn);
      fullRange.checked = failed ? !full : full;
      if (failed === 'flash')
        warn(() => tryUse(true));
      else if (failed)
        note(`${failed} The effect goes on as it was.`);
      else
        inUse(mine.names, mine.pictures);
    };
    tryUse(false);
  });
})();
