// The page around the WELLO module: a run of the viewer for each file, the
// canvas kept sharp at any size, the keys, the taps and the page's controls,
// the settings in the address, and how the run ended. The file stays where
// the browser has it and is read in pieces as the viewer reads on; nothing
// is sent anywhere.
'use strict';

(() => {
  // The 640 x 350 picture filled a 4:3 monitor; a larger picture (the
  // pixels beyond it) keeps that shape per pixel.
  const kWidth = 640;
  const kHeight = 350;
  const kShape = 4 / 3;
  const kSampleFile = '/samples/welcome.txt';
  // Keep in step with the modifiers the module reads (browser_keys.h).
  const kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8, kNumLock = 16;
  const kKeyFullScreen = 2;  // what _WelloKeyPressed gives for Alt+Enter
  // The page's answers to the module's question for a file (page_file.cpp).
  const kFileReadable = 0, kNoSuchFile = -1, kFileGone = 1, kFileRefused = 2;
  const kSpaceKey = { key: ' ', code: 'Space' };
  const kEscKey = { key: 'Escape', code: 'Escape' };
  const kTypedName = 'typed';  // the text of a link, after its '#'
  // Beyond this a link is cut by some browsers and by the places it is
  // pasted into.
  const kLongestLinkText = 8 * 1024;

  const screen = document.getElementById('screen');
  const picture = document.getElementById('picture');
  const fileInput = document.getElementById('file');
  const chooseButton = document.getElementById('choose');
  const nextButton = document.getElementById('next');
  const endButton = document.getElementById('end');
  const restartButton = document.getElementById('restart');
  const saveButton = document.getElementById('save');
  const viewing = document.getElementById('viewing');
  const paceShown = document.getElementById('pace-shown');
  const pauseButton = document.getElementById('pause');
  const stage = document.getElementById('stage');
  const fullScreenButton = document.getElementById('full-screen');
  const leaveFullScreenButton = document.getElementById('leave-full-screen');
  const paceNote = document.getElementById('pace-note');
  const textHint = document.getElementById('text-hint');
  const overscanHint = document.getElementById('overscan-hint');
  // The user's system asks for less motion: unless the address chooses a
  // pace, each page appears at once.
  const lessMotion = matchMedia('(prefers-reduced-motion: reduce)');
  const ended = document.getElementById('ended');
  const statusLine = document.getElementById('status');
  const textScreen = document.getElementById('text-screen');
  const pageRead = document.getElementById('page-read');
  const screenLabel = screen.getAttribute('aria-label');  // before any page is finished
  const settingControls = [...document.querySelectorAll('[data-setting]')];
  const typing = document.getElementById('typing');
  const paceControl = document.getElementById('pace');
  const ownText = document.getElementById('own-text');
  const copyLinkButton = document.getElementById('copy-link');
  const linkSaid = document.getElementById('link-said');

  // The program's settings come from the page's address: ?pace=instant is
  // WELLO_PACE=instant, ?text=utf-8 WELLO_TEXT=utf-8, and so on. The page's
  // controls show them and change them; the address keeps what differs from
  // the defaults, so that a link gives the same run.
  // A link made by Copy link holds the settings after the '#', which never
  // reaches the server, with the text viewed, compressed, as `typed`.
  const settingsIn = parameters => [...parameters].filter(([name]) => /^[a-z]+$/.test(name) && name !== kTypedName);
  const fragment = new URLSearchParams(location.hash.slice(1));
  const settings = new Map([...settingsIn(new URLSearchParams(location.search)), ...settingsIn(fragment)]);
  const linkedText = fragment.get(kTypedName);

  // A text typed or pasted, as the file the viewer reads; `typed` keeps it
  // for a link.
  const typedFile = text => ({ name: 'your text', blob: new Blob([text]), typed: text });
  const isTyped = file => Boolean(file) && typeof file.typed === 'string';

  function forgetLink() {
    writeAddress(null);
    linkSaid.textContent = '';
  }

  // Typed text is UTF-8, as the browser gives it: unless the user chose
  // otherwise, it reaches the viewer as the Text setting utf-8 turns it
  // into the PC's characters.
  function defaultOf(control) {
    if (control.dataset.setting === 'text' && run && isTyped(run.file)) return 'utf-8';
    if (control.dataset.setting === 'pace' && lessMotion.matches) return 'instant';
    return control.dataset.default;
  }

  function showPaceNote() {
    paceNote.textContent = lessMotion.matches && !settings.get('pace') ?
      'Each page at once, as your system asks for reduced motion; choose a pace to see pages build up.' : '';
  }

  // A value the control does not offer (a factor of pace given in the
  // address, or one the program does not take) is offered as it stands, so
  // that the control shows what the run is given.
  function showSettings() {
    for (const control of settingControls) {
      const value = settings.get(control.dataset.setting) || defaultOf(control);  // empty: the default
      if (control.type === 'checkbox') {
        control.checked = value === '1';
        continue;
      }
      control.querySelector('option.from-address')?.remove();
      if (![...control.options].some(option => option.value === value)) {
        const factor = control.dataset.setting === 'pace' && /^\d+(\.\d+)?$/.test(value);
        const option = new Option(factor ? `${value}x` : `${value} (from the address)`, value);
        option.className = 'from-address';
        control.add(option);
      }
      control.value = value;
    }
    showPaceNote();
  }

  function controlValue(control) {
    if (control.type === 'checkbox') return control.checked ? '1' : '0';
    return control.value;
  }

  function takeSetting(control) { takeValue(control, controlValue(control)); }

  function takeValue(control, value) {
    if (value === defaultOf(control)) settings.delete(control.dataset.setting);
    else settings.set(control.dataset.setting, value);
    writeAddress(new URLSearchParams(location.hash.slice(1)).get(kTypedName));
  }

  // The address: the settings that differ from the defaults, and the text
  // of a link when there is one.
  function writeAddress(typed) {
    const address = new URL(location.href);
    address.search = new URLSearchParams([...settings]).toString();
    address.hash = typed ? new URLSearchParams({ [kTypedName]: typed }).toString() : '';
    history.replaceState(null, '', address);
  }

  // What the page calls a setting of the program, in its messages.
  function settingName(environmentName) {
    const name = environmentName.replace(/^WELLO_/, '').toLowerCase();
    const control = settingControls.find(candidate => candidate.dataset.setting === name);
    return control ? `the ${control.dataset.label} setting (${name}= in the address)` : `${name}= in the address`;
  }

  // The module takes its environment a byte for each character: a value
  // goes as its UTF-8 bytes, as a native program's environment holds it.
  const asBytes = text => String.fromCharCode(...new TextEncoder().encode(text));

  const compiled = WebAssembly.compileStreaming(fetch('wello.wasm'))
    .catch(() => fetch('wello.wasm').then(response => response.arrayBuffer()).then(WebAssembly.compile));

  // Zero-delay turns for the browser: a message comes back at once, where a
  // chain of timeouts would be held to 4 ms each.
  const turns = [];
  const channel = new MessageChannel();
  channel.port1.onmessage = () => turns.shift()();
  function browserTurn(milliseconds) {
    return new Promise(resolve => {
      if (milliseconds > 0) {
        setTimeout(resolve, milliseconds);
      } else {
        turns.push(resolve);
        channel.port2.postMessage(0);
      }
    });
  }

  // The picture on the canvas: as large as the page allows in the shape it
  // had on a PC monitor. The canvas holds it scaled by whole multiples
  // without smoothing; the browser scales that smoothly by what is left to
  // the canvas's size on the page. So every picture pixel is as wide and as
  // high as the next, and the drawing costs one copy a frame.
  //
  // The stage's size is the one the ResizeObserver last reported, so that a
  // frame reads no layout; a frame draws only the part of the picture that
  // changed. The canvas is drawn desynchronized where the browser can (as
  // Chromium does): straight to the screen, without a frame of the whole
  // page for each change, which costs the page's thread far more than the
  // drawing.
  const pictureContext = picture.getContext('2d');
  const screenContext = screen.getContext('2d', { alpha: false, desynchronized: true });
  let stageSize = { width: 0, height: 0 };
  let across = 1;
  let down = 1;
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    const shape = kShape * (picture.width / kWidth) / (picture.height / kHeight);
    const cssWidth = Math.max(1, Math.floor(Math.min(stageSize.width, stageSize.height * shape)));
    const cssHeight = Math.max(1, Math.round(cssWidth / shape));
    across = Math.max(1, Math.floor(cssWidth * ratio / picture.width));
    down = Math.max(1, Math.floor(cssHeight * ratio / picture.height));
    if (screen.width !== picture.width * across || screen.height !== picture.height * down) {
      screen.width = picture.width * across;
      screen.height = picture.height * down;
    }
    screen.style.width = `${cssWidth}px`;
    screen.style.height = `${cssHeight}px`;
    screenContext.imageSmoothingEnabled = false;  // a new size forgets it
    paint(0, 0, picture.width, picture.height);
  }
  function paint(x, y, width, height) {
    screenContext.drawImage(picture, x, y, width, height, x * across, y * down, width * across, height * down);
  }
  new ResizeObserver(([entry]) => {
    stageSize = entry.contentRect;
    layOut();
  }).observe(screen.parentElement);

  let run = null;  // the viewer's run on the page now

  // Pause holds the drawing where it stands: the module's next turn of the
  // browser lasts until the same button, or a key, goes on.
  let going = Promise.resolve();
  let goOn = null;
  function setPaused(paused) {
    if (paused === Boolean(goOn)) return;
    if (paused) {
      going = new Promise(resolve => { goOn = resolve; });
    } else {
      goOn();
      goOn = null;
      going = Promise.resolve();
    }
    pauseButton.textContent = paused ? 'Go on' : 'Pause';
    document.body.dataset.paused = String(paused);
  }

  function endMessage(state, status) {
    if (status === 1) {
      const why = state.readFailure ? `the browser cannot read ${state.file.name} (${state.readFailure})` :
        'no file, or one it cannot open';
      return `WELLO showed its usage screen: ${why} (status 1).`;
    }
    // A read that failed part-way ends the file there, as a failed read did
    // on the PC.
    const unread = state.readFailure ? ` The browser could not read the file on (${state.readFailure}).` : '';
    if (status === 0) return `WELLO ended normally (status 0).${unread}`;
    if (status === 255) return `WELLO was stopped with Ctrl-Break (status 255).${unread}`;
    const said = state.stderr.join(' ').replace(/^wello: /, '').replace(/\bWELLO_[A-Z]+\b/g, settingName);
    const report = state.errorReport.trim() || said.trim();
    return `WELLO ended with status ${status}${report ? `: ${report}` : '.'}${unread}`;
  }

  // A wait of the module: over when a key is pressed, as a key wakes the
  // window's wait for events, or else when `over` is. A run left behind
  // never sees it over: its module waits for good and is let go.
  function waitOfModule(state, over = null) {
    return new Promise(resolve => {
      if (state.abandoned) return;
      const wake = () => {
        if (state.wake === wake) state.wake = null;
        if (!state.abandoned) resolve();
      };
      state.wake = wake;
      if (over) over.then(wake);
    });
  }

  // The file as the module reads it: the chosen file itself, a piece at a
  // time. Reading its first byte tells whether the browser can read it.
  function fileFor(state) {
    const failed = error => {
      state.readFailure = `${error.name}: ${error.message}`;
      return error.name === 'NotFoundError' ? kFileGone : kFileRefused;
    };
    const piece = (offset, size) => state.file.blob.slice(offset, offset + size).arrayBuffer();
    return {
      async openFile(path) {
        if (!state.file || path !== state.path) return kNoSuchFile;
        try {
          // An empty piece is not read at all; a whole empty file is.
          await (state.file.blob.size ? piece(0, 1) : state.file.blob.arrayBuffer());
          return kFileReadable;
        } catch (error) {
          return failed(error);
        }
      },
      async readFile(offset, size) {
        try {
          return new Uint8Array(await piece(offset, size));
        } catch (error) {
          failed(error);
          return null;
        }
      },
    };
  }

  // The module's side of the display (platform/web/web_display.cpp).
  function displayFor(state) {
    return {
      // The part of the picture that changed, at (x, y) of a picture of
      // width x height.
      showPicture(rgba, x, y, changedWidth, changedHeight, width, height) {
        if (state.abandoned) return;
        const resized = picture.width !== width || picture.height !== height;
        if (resized) {
          picture.width = width;
          picture.height = height;
        }
        pictureContext.putImageData(new ImageData(rgba, changedWidth, changedHeight), x, y);
        if (resized) layOut(); else paint(x, y, changedWidth, changedHeight);
        if (saveButton.disabled) saveButton.disabled = false;
      },
      // The pace when it is not the period one, as the module says it. The
      // Pace control follows the pace keys, and the address with it, so
      // that Start again and a link keep the pace.
      showPace(label, byKey) {
        if (state.abandoned) return;
        paceShown.textContent = label ? `pace ${label}` : '';
        document.body.dataset.pace = label || 'period';
        if (byKey) {
          takeValue(paceControl, label ? label.replace(/x$/, '') : 'period');
          showSettings();
        }
      },
      // Where the desktop program would hint at a setting, the page says so
      // beside its control, with the button that sets it.
      showHints(utf8Text, beyondRightEdge) {
        if (state.abandoned) return;
        textHint.hidden = !utf8Text;
        overscanHint.hidden = !beyondRightEdge;
      },
      // A page is finished: its text goes to the page's readers, once.
      pageShown(text, drawnAt) {
        if (state.abandoned) return;
        ++state.pages;
        const what = state.file ? state.file.name : 'the sample';
        screen.setAttribute('aria-label', `Page ${state.pages} of ${what}; a tap, a click or any key shows the next ` +
          'page, Esc ends');
        pageRead.textContent = `Page ${state.pages}:\n${text}`;
        document.body.dataset.pages = state.pages;
        if (state.pages === 1) document.body.dataset.firstPageMs = performance.now().toFixed(1);
        // How long the page took from the key that asked for it: to its last
        // character, and to the page shown.
        if (state.keyMs !== null) {
          document.body.dataset.drawingMs = (drawnAt - state.keyMs).toFixed(3);
          document.body.dataset.pageMs = (performance.now() - state.keyMs).toFixed(3);
        }
        state.keyMs = null;
      },
      keyArrives() { return waitOfModule(state); },
      pause(milliseconds) { return waitOfModule(state, browserTurn(milliseconds).then(() => going)); },
      programEnded(screenText, errorReport) {
        state.screenText = screenText;
        state.errorReport = errorReport;
      },
      ...fileFor(state),
    };
  }

  function showRunning(running) {
    nextButton.disabled = !running;
    endButton.disabled = !running;
    pauseButton.disabled = !running;
    setPaused(false);
  }

  // The name as the program's command line takes it: one word, short, and a
  // name of a file.
  function pathFor(file) {
    if (!file) return kSampleFile;
    const word = file.name.replace(/[^A-Za-z0-9._-]/g, '_').slice(-40);
    return `/files/${/^\.*$/.test(word) ? 'file' : word}`;
  }

  async function start(file) {
    if (run) run.abandoned = true;
    const state = {
      file, path: pathFor(file), abandoned: false, wake: null, module: null, pages: 0, stderr: [],
      screenText: '', errorReport: '', readFailure: '', keyMs: null,
    };
    run = state;
    showSettings();
    ended.hidden = true;
    restartButton.disabled = false;
    saveButton.disabled = true;
    showRunning(false);
    // The screen is dark until the new run shows something.
    pictureContext.fillStyle = '#000';
    pictureContext.fillRect(0, 0, picture.width, picture.height);
    paint(0, 0, picture.width, picture.height);
    document.body.dataset.state = 'loading';
    document.body.dataset.pages = 0;
    delete document.body.dataset.status;
    delete document.body.dataset.firstPageMs;
    viewing.textContent = file ? file.name : 'the sample, welcome.txt';
    screen.setAttribute('aria-label', screenLabel);
    paceShown.textContent = '';
    delete document.body.dataset.pace;
    textHint.hidden = true;
    overscanHint.hidden = true;

    const module = await createWello({
      instantiateWasm(imports, receive) {
        compiled.then(wasm => WebAssembly.instantiate(wasm, imports)).then(instance => receive(instance));
        return {};
      },
      // Before the program's start, which reads its environment.
      preRun: [instance => {
        const environment = new Map(settings);
        if (isTyped(file) && !settings.get('text')) environment.set('text', 'utf-8');
        if (lessMotion.matches && !settings.get('pace')) environment.set('pace', 'instant');
        for (const [name, value] of environment) instance.ENV[`WELLO_${name.toUpperCase()}`] = asBytes(value);
      }],
      print: line => state.stderr.push(line),
      printErr: line => state.stderr.push(line),
      wello: displayFor(state),
    });
    if (state.abandoned) return;
    state.module = module;
    document.body.dataset.state = 'running';
    document.body.dataset.startMs = performance.now().toFixed(1);
    showRunning(true);
    if (!isControl(document.activeElement)) screen.focus();
    const status = await runMain(module, ['wello', state.path]);
    if (state.abandoned) return;
    state.module = null;
    showRunning(false);
    document.body.dataset.state = 'ended';
    document.body.dataset.status = status;
    statusLine.textContent = endMessage(state, status);
    textScreen.textContent = state.screenText.trimEnd();
    ended.hidden = false;
  }

  // A string in the module's memory, for as long as the module lives.
  function stringInModule(module, text) {
    const bytes = new TextEncoder().encode(`${text}\0`);
    const pointer = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, pointer);
    return pointer;
  }

  // main runs until the program ends, handing control back to the browser
  // whenever it waits.
  function runMain(module, words) {
    const argv = module._malloc(4 * (words.length + 1));
    words.forEach((word, i) => { module.HEAPU32[(argv >> 2) + i] = stringInModule(module, word); });
    module.HEAPU32[(argv >> 2) + words.length] = 0;
    return module.ccall('main', 'number', ['number', 'number'], [words.length, argv], { async: true });
  }

  // A key for the viewer, straight into the module as the keyboard's
  // interrupt would put it there: the program is waiting in the browser's
  // hands, not running. A wait of the module is over at once, so that a key
  // is taken as it comes and the keyboard buffer fills only as fast as on
  // the PC. False when the key means nothing to the viewer.
  function pressKey({ key, code }, modifiers = 0) {
    const state = run;
    if (!state || !state.module) return false;
    const keyName = stringInModule(state.module, key);
    const codeName = stringInModule(state.module, code);
    const meaning = state.module._WelloKeyPressed(keyName, codeName, modifiers);
    state.module._free(keyName);
    state.module._free(codeName);
    if (!meaning) return false;
    if (state.keyMs === null) state.keyMs = performance.now();
    if (meaning === kKeyFullScreen) switchFullScreen();
    setPaused(false);
    if (state.wake) state.wake();
    return true;
  }

  function isControl(target) {
    return target instanceof HTMLButtonElement || target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement ||
      target instanceof HTMLSelectElement;
  }

  document.addEventListener('keydown', event => {
    // Keys on a control are the control's; Tab moves between the controls,
    // so that the keyboard reaches them from the picture.
    if (event.isComposing || isControl(event.target) || event.key === 'Tab') return;
    const modifiers = (event.shiftKey ? kShift : 0) | (event.ctrlKey ? kCtrl : 0) | (event.altKey ? kAlt : 0) |
      (event.getModifierState('AltGraph') ? kAltGraph : 0) | (event.getModifierState('NumLock') ? kNumLock : 0);
    if (pressKey(event, modifiers)) event.preventDefault();
  });

  // After a click or a tap the keys go to the picture again; a control
  // worked from the keyboard keeps the focus, to be worked again.
  function backToPicture(event) {
    if (event.detail > 0) screen.focus();
  }

  screen.addEventListener('click', () => pressKey(kSpaceKey));
  nextButton.addEventListener('click', event => {
    pressKey(kSpaceKey);
    backToPicture(event);
  });
  endButton.addEventListener('click', event => {
    pressKey(kEscKey);
    backToPicture(event);
  });

  // The file is kept as the browser gave it, not read here: the module reads
  // it in pieces as the viewer goes on.
  function startWithFile(file) {
    forgetLink();
    start({ name: file.name, blob: file });
  }

  // Text typed or pasted is viewed as a file of that text, in UTF-8; the
  // link of an earlier text leaves the address.
  function startWithText(text) {
    forgetLink();
    start(typedFile(text));
  }
  typing.addEventListener('submit', event => {
    event.preventDefault();
    startWithText(ownText.value);
    // The text is there to be read: the keys go to the picture.
    screen.focus();
  });

  // The file input itself is hidden; the button opens its chooser.
  chooseButton.addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    if (fileInput.files.length) startWithFile(fileInput.files[0]);
    fileInput.value = '';
  });
  document.addEventListener('dragover', event => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', event => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    if (event.dataTransfer.files.length) startWithFile(event.dataTransfer.files[0]);
  });
  restartButton.addEventListener('click', event => {
    start(run ? run.file : null);
    backToPicture(event);
  });
  for (const button of document.querySelectorAll('.hint button')) {
    button.addEventListener('click', () => {
      const control = settingControls.find(candidate => candidate.dataset.setting === button.dataset.for);
      if (control.type === 'checkbox') control.checked = button.dataset.value === '1';
      else control.value = button.dataset.value;
      control.dispatchEvent(new Event('change'));
      screen.focus();
    });
  }
  for (const control of settingControls) {
    control.addEventListener('change', () => {
      takeSetting(control);
      showSettings();
      if (run) start(run.file);
    });
  }
  // Full screen: the picture and the button that leaves it, by the
  // browser's Fullscreen API where there is one that works, else by the
  // page's own mode that covers the whole viewport (a phone's browser
  // without the API).
  const inFullScreen = () => Boolean(document.fullscreenElement) || document.body.classList.contains('full-viewport');
  function showFullScreen() {
    const full = inFullScreen();
    document.body.dataset.fullScreen = String(full);
    fullScreenButton.textContent = full ? 'Leave full screen' : 'Full screen';
  }
  function ownFullScreen(full) {
    document.body.classList.toggle('full-viewport', full);
    showFullScreen();
  }
  function switchFullScreen() {
    if (inFullScreen()) {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      ownFullScreen(false);
    } else if (document.fullscreenEnabled && typeof stage.requestFullscreen === 'function') {
      stage.requestFullscreen().catch(() => ownFullScreen(true));
    } else {
      ownFullScreen(true);
    }
  }
  document.addEventListener('fullscreenchange', showFullScreen);
  for (const button of [fullScreenButton, leaveFullScreenButton]) {
    button.addEventListener('click', event => {
      switchFullScreen();
      backToPicture(event);
    });
  }

  pauseButton.addEventListener('click', () => setPaused(!goOn));
  saveButton.addEventListener('click', event => {
    const base = run && run.file ? run.file.name.replace(/\.[^.]*$/, '') : 'welcome';
    picture.toBlob(blob => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = `${base}-page-${String(run ? run.pages : 0).padStart(3, '0')}.png`;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
    backToPicture(event);
  });

  // A link: the settings, and the text viewed when it was typed, deflated
  // and in base64url, all after the '#'.
  async function linkFor(file) {
    const address = new URL(location.href);
    address.search = '';
    const parameters = new URLSearchParams([...settings]);
    if (isTyped(file)) {
      const deflated = new Blob([file.typed]).stream().pipeThrough(new CompressionStream('deflate-raw'));
      const bytes = new Uint8Array(await new Response(deflated).arrayBuffer());
      if (bytes.length > kLongestLinkText) {
        throw new RangeError(`The text is ${(bytes.length / 1024).toFixed(1)} KB compressed, too long for a link ` +
          `(at most ${kLongestLinkText / 1024} KB); no link was made.`);
      }
      let binary = '';
      for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
      parameters.set(kTypedName, btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, ''));
    }
    address.hash = parameters.toString();
    return address.href;
  }

  async function textOfLink(base64url) {
    const binary = atob(base64url.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = Uint8Array.from(binary, character => character.charCodeAt(0));
    const inflated = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Response(inflated).text();
  }

  copyLinkButton.addEventListener('click', async () => {
    const file = run ? run.file : null;
    let link;
    try {
      link = await linkFor(file);
    } catch (error) {
      linkSaid.textContent = error.message;
      return;
    }
    history.replaceState(null, '', link);
    const what = file && !isTyped(file) ? 'The link gives these settings; a chosen file stays in this browser and is not in it.' :
      'The link gives this text with these settings.';
    try {
      await navigator.clipboard.writeText(link);
      linkSaid.textContent = `Link copied. ${what}`;
    } catch {
      linkSaid.textContent = `The link is in the address bar, to be copied from there. ${what}`;
    }
  });

  // The text of a link is viewed in place of the sample; one that cannot be
  // read says so and the sample is viewed.
  async function firstFile() {
    if (linkedText === null) return null;
    try {
      const text = await textOfLink(linkedText);
      ownText.value = text;
      return typedFile(text);
    } catch {
      linkSaid.textContent = 'The text in this link cannot be read (the link was cut or changed); the sample is shown.';
      return null;
    }
  }

  lessMotion.addEventListener('change', showPaceNote);
  showSettings();
  compiled.then(async () => start(await firstFile()), () => {
    document.body.dataset.state = 'failed';
    statusLine.textContent = 'The page could not load wello.wasm. It must be served over HTTP, for example by ' +
      'scripts/serve-web, not opened as a file.';
    ended.hidden = false;
  });
})();
