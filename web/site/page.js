// page.js: the page around the program. It shows the screen on the canvas at
// a whole-number scale, turns the keyboard, the on-screen buttons and a
// gamepad into the handheld's four buttons, paces the frames to the display,
// offers snapshots as downloads and makes pictures from a person's images.
// The program calls the Module.omss* functions (web/video.cpp, web/main.cpp).
'use strict';

(() => {
  const Module = window.Module = {}; // Emscripten's program object, filled in by omss.js
  const W = 480, H = 272;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const statusLine = document.getElementById('status');
  const messages = document.getElementById('messages');
  const chooser = document.getElementById('pictures');
  const buttons = [...document.querySelectorAll('.pad button')];
  // ?unpaced: as many frames as the processor makes, for measuring; the page
  // still gets its thread back every few milliseconds to show them.
  const unpaced = new URLSearchParams(location.search).has('unpaced');

  // What the page knows of the run, also for whoever drives it from outside.
  const omss = window.omss = { state: 'loading', frames: 0, screen: null };

  function say(text) {
    statusLine.textContent = text;
  }

  function note(text) {
    const line = document.createElement('p');
    line.textContent = text;
    messages.append(line);
    while (messages.childElementCount > 8)
      messages.firstElementChild.remove();
  }

  // The largest whole scale that fits the window, so that pixels stay square and sharp.
  function fit() {
    const room = { w: window.innerWidth - 32, h: window.innerHeight - 240 };
    const scale = Math.max(1, Math.floor(Math.min(room.w / W, room.h / H)));
    canvas.style.width = `${W * scale}px`;
    canvas.style.height = `${H * scale}px`;
  }
  window.addEventListener('resize', fit);
  fit();

  // ---- the handheld's buttons: 0 Triangle, 1 Circle, 2 Cross, 3 Square

  function press(button, down) {
    if (omss.state === 'running')
      Module._web_button(button, down ? 1 : 0);
  }

  // As the desktop's start-up maps keys: no repeats, releases too, Escape ends the run.
  const keyButtons = { t: 0, o: 1, x: 2, s: 3 };
  function onKey(event) {
    if (event.ctrlKey || event.altKey || event.metaKey || omss.state !== 'running')
      return;
    const key = event.key.toLowerCase();
    const down = event.type === 'keydown';
    if (key === 'escape') {
      if (down)
        Module._web_quit();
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

  // A gamepad, from the first one the browser reports. Its standard layout has
  // 0 at the bottom, 1 right, 2 left, 3 top; the handheld's Triangle is on top.
  const padButtons = [[3, 0], [1, 1], [0, 2], [2, 3]]; // [standard button, handheld button]
  let pad = null;
  let padHeld = [false, false, false, false];
  window.addEventListener('gamepadconnected', (event) => {
    if (pad === null) {
      pad = event.gamepad.index;
      note(`Gamepad: ${event.gamepad.id}`);
    }
  });
  window.addEventListener('gamepaddisconnected', (event) => {
    if (event.gamepad.index !== pad)
      return;
    padHeld.forEach((held, button) => held && press(button, false));
    padHeld = [false, false, false, false];
    pad = null;
  });
  function readPad() {
    const state = pad === null ? null : navigator.getGamepads()[pad];
    if (!state)
      return;
    for (const [standard, button] of padButtons) {
      const down = Boolean(state.buttons[standard] && state.buttons[standard].pressed);
      if (down !== padHeld[button])
        press(button, down);
      padHeld[button] = down;
    }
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
    if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== pixels)
      image = new ImageData(new Uint8ClampedArray(heap.buffer, pixels, w * h * 4), w, h);
    context.putImageData(image, 0, 0, x, y, rw, rh);
    omss.screen = image;
    omss.frames++;
    if (omss.state === 'loading') {
      omss.state = 'running';
      say('Running.');
      for (const element of [...buttons, chooser])
        element.disabled = false;
    }
  };

  Module.omssWantsWait = () => !unpaced || document.hidden || performance.now() - lastYield >= 10;

  // Resolves at the display's next refresh, which a hidden page never has.
  Module.omssNextFrame = () => new Promise((resolve) => {
    const done = () => {
      lastYield = performance.now();
      readPad();
      showDrift();
      resolve();
    };
    if (unpaced && !document.hidden) {
      wake = done;
      channel.port2.postMessage(0);
    } else {
      requestAnimationFrame(done);
    }
  });

  Module.omssOffer = (name) => {
    const blob = new Blob([Module.FS.readFile(name)], { type: 'image/bmp' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name.split('/').pop();
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    say(`Saved ${link.download}, as a download.`);
  };

  Module.omssEnded = (status) => {
    omss.state = 'ended';
    for (const element of [...buttons, chooser])
      element.disabled = true;
    say(status === 0 ? 'The run has ended. Reload the page to start again.'
                     : 'The run has stopped: see the message below. Reload the page to try again.');
  };

  Module.print = (text) => console.log(text);
  Module.printErr = (text) => {
    console.warn(text);
    note(text);
  };
  Module.onAbort = (what) => {
    omss.state = 'ended';
    note(`omss: the program stopped: ${what}`);
    say('The run has stopped. Reload the page to try again.');
  };
  Module.doNotCaptureKeyboard = true; // the keys are the page's (above)

  // ---- pictures of one's own

  // An image filled to 480 x 272 and cut around its centre, as red, green,
  // blue, alpha bytes; one of exactly 480 x 272 keeps every pixel.
  async function fill(file) {
    if (file.size === 0)
      throw new Error('the file is empty');
    const bitmap = await createImageBitmap(file, {
      imageOrientation: 'from-image', premultiplyAlpha: 'none', colorSpaceConversion: 'none',
    });
    const scale = Math.max(W / bitmap.width, H / bitmap.height);
    const sw = W / scale, sh = H / scale;
    const work = document.createElement('canvas');
    work.width = W;
    work.height = H;
    const g = work.getContext('2d', { willReadFrequently: true });
    g.fillStyle = '#000'; // what is transparent shows black, as on the screen
    g.fillRect(0, 0, W, H);
    g.imageSmoothingQuality = 'high';
    g.drawImage(bitmap, (bitmap.width - sw) / 2, (bitmap.height - sh) / 2, sw, sh, 0, 0, W, H);
    bitmap.close();
    return g.getImageData(0, 0, W, H).data;
  }

  chooser.addEventListener('change', async () => {
    const files = [...chooser.files];
    chooser.value = ''; // the same files can be chosen again
    if (files.length === 0)
      return;
    if (files.length > 4) {
      note(`Choose one to four pictures; ${files.length} were chosen, and the effect goes on as it was.`);
      return;
    }
    const pictures = [];
    for (const file of files) {
      try {
        pictures.push(await fill(file));
      } catch (error) {
        note(`${file.name} can't be read as a picture: ${error.message} The effect goes on as it was.`);
        return;
      }
    }
    if (omss.state !== 'running')
      return;
    const size = W * H * 4;
    const at = Module._malloc(size * pictures.length);
    if (!at) {
      note('No memory for the pictures; the effect goes on as it was.');
      return;
    }
    pictures.forEach((pixels, i) => Module.HEAPU8.set(pixels, at + i * size));
    const result = Module._web_use_pictures(pictures.length, at);
    Module._free(at);
    if (result === 0)
      say(`Running, from ${files.map((file) => file.name).join(', ')}.`);
  });
})();
