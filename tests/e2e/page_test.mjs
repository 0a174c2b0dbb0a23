// The web page in headless Chromium: what it shows, page for page, against
// what wello-render draws for the same file, and how it ends.
//   node tests/e2e/page_test.mjs WELLO_RENDER BUILD_WEB_DIR

import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { Browser, kAltKey, kCtrlKey } from './browser.mjs';

const [welloRender, site] = process.argv.slice(2);
const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const work = mkdtempSync(join(tmpdir(), 'wello-web-test-'));

const kSpace = { key: ' ', code: 'Space', keyCode: 32, text: ' ' };
const kEsc = { key: 'Escape', code: 'Escape', keyCode: 27 };
const kCtrlC = { key: 'c', code: 'KeyC', keyCode: 67, modifiers: kCtrlKey };
const kCtrlF11 = { key: 'F11', code: 'F11', keyCode: 122, modifiers: kCtrlKey };
const kCtrlF12 = { key: 'F12', code: 'F12', keyCode: 123, modifiers: kCtrlKey };
const kAltF12 = { key: 'F12', code: 'F12', keyCode: 123, modifiers: kAltKey };

// Files as a user might choose them: prose over two pages (with box
// characters of the PC's set), nothing at all, bytes of every value, and
// full pages over three of the pieces the page reads the file in (64 KB).
const prose = Array.from({ length: 30 }, (_, i) =>
  `Line ${i + 1}: \xC9\xCD\xCD\xBB every character rides a sine wave, \xB0\xB1\xB2 \xDB.`).join('\r\n');
const fullRows = Array.from({ length: 1800 }, (_, i) => `${i} `.padEnd(78, String.fromCharCode(65 + (i % 26)))).join('\r\n');
const fixtures = {
  'two-pages.txt': Buffer.from(prose, 'latin1'),
  'full-width.txt': Buffer.from(Array.from({ length: 3 }, (_, i) => `${i}`.repeat(80)).join(''), 'latin1'),
  'empty.txt': Buffer.alloc(0),
  'binary.bin': Buffer.from(Array.from({ length: 3000 }, (_, i) => (i * 151 + 7) % 256)),
  'over-three-pieces.txt': Buffer.from(fullRows, 'latin1'),
};
for (const [name, bytes] of Object.entries(fixtures)) writeFileSync(join(work, name), bytes);
// A file of today: UTF-8 with LF line ends, one line wider than the picture.
const today = 'Gr\u00fc\u00dfe aus K\u00f6ln \u2500\u2500 \u00bd \u00e9t\u00e9\n'.repeat(3) + 'x'.repeat(79) + 'YZ\nthe end\n';
writeFileSync(join(work, 'today.txt'), today, 'utf8');
// The sample, which the page shows without a file chosen.
copyFileSync(join(root, 'samples', 'welcome.txt'), join(work, 'welcome.txt'));

const rgba = png => execFileSync('convert', [png, '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 24 });

// What wello-render shows for a file in work with Space for every key: its
// pages as RGBA bytes, its text screen and its exit status. The run works in
// work, and the file is named relative to it: wello-render takes no more of
// a name than its first 79 characters.
function rendered(file, options = []) {
  const out = join(work, `${basename(file)}${options.join('')}.pages`);
  const { status } = spawnSync(welloRender, [...options, file, out], { cwd: work });
  const pages = readdirSync(out).filter(name => /^page-\d+\.png$/.test(name)).sort().map(name => rgba(join(out, name)));
  return { status, pages, screen: readFileSync(join(out, 'screen.txt'), 'utf8') };
}

let server;
let address;
let browser;

before(async () => {
  server = spawn(join(root, 'scripts', 'serve-web'), ['--port', '0', site], { stdio: ['ignore', 'pipe', 'inherit'] });
  address = await new Promise((resolve, reject) => {
    server.stdout.on('data', chunk => resolve(String(chunk).match(/http:\S+/)[0]));
    server.once('exit', status => reject(new Error(`serve-web ended with status ${status}`)));
  });
  browser = await Browser.launch();
});

after(async () => {
  await browser?.close();
  server?.kill();
  rmSync(work, { recursive: true, force: true });
});

// A page of the site large enough for the picture at twice its size or more
// in both directions, with the file chosen through the file button (or
// dropped on the page); drawn at once, as wello-render draws, unless a pace
// is given.
async function openWith(name, { pace = 'instant', drop = false, settings = '', firstPage = true } = {}) {
  const page = await browser.newPage();
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 1100, deviceScaleFactor: 1, mobile: false });
  await page.goto(`${address}?pace=${pace}${settings}`);
  await page.waitFor('document.body.dataset.state === "running"');
  if (name) {
    if (drop) await page.dropFile(join(work, name));
    else await page.chooseFile('#file', join(work, name));
    await page.waitFor(`document.getElementById('viewing').textContent === ${JSON.stringify(name)} &&
      document.body.dataset.state === "running"`);
  }
  if (firstPage) await page.waitFor('document.body.dataset.pages === "1"');
  return page;
}

const pagesShown = page => page.evaluate('Number(document.body.dataset.pages)');

async function picture(page) {
  const base64 = await page.evaluate(`(() => {
    const picture = document.getElementById('picture');
    const data = picture.getContext('2d').getImageData(0, 0, picture.width, picture.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode(...data.subarray(i, i + 8192));
    return btoa(text);
  })()`);
  return Buffer.from(base64, 'base64');
}

// How the canvas shows the picture: its size on the page, the whole
// multiples it holds the picture at, and how many of its pixels are not the
// picture pixel of their block (any smoothing or uneven scaling makes some).
function canvasScale(page) {
  return page.evaluate(`(() => {
    const picture = document.getElementById('picture');
    const screen = document.getElementById('screen');
    const box = screen.getBoundingClientRect();
    const across = screen.width / picture.width;
    const down = screen.height / picture.height;
    const source = picture.getContext('2d').getImageData(0, 0, picture.width, picture.height).data;
    const shown = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    let wrong = 0;
    for (let y = 0; y < screen.height; ++y) {
      for (let x = 0; x < screen.width; ++x) {
        const from = (Math.floor(y / down) * picture.width + Math.floor(x / across)) * 4;
        const to = (y * screen.width + x) * 4;
        if (shown[to] !== source[from] || shown[to + 1] !== source[from + 1] || shown[to + 2] !== source[from + 2]) ++wrong;
      }
    }
    return { boxWidth: box.width, boxHeight: box.height, across, down, wrong };
  })()`);
}

function differingPixels(actual, expected) {
  assert.equal(actual.length, expected.length, 'the pictures are of one size');
  let count = 0;
  for (let i = 0; i < expected.length; i += 4) {
    if (actual.readUInt32BE(i) !== expected.readUInt32BE(i)) ++count;
  }
  return count;
}

async function ended(page) {
  await page.waitFor('document.body.dataset.state === "ended"');
  return page.evaluate(`({ status: Number(document.body.dataset.status),
    pages: Number(document.body.dataset.pages),
    message: document.getElementById('status').textContent,
    shown: !document.getElementById('ended').hidden })`);
}

test('the first page is wello-render\'s, shown sharp and even, as large as the page allows in 4:3', async () => {
  const expected = rendered('two-pages.txt').pages[0];
  const page = await openWith('two-pages.txt');
  assert.equal(differingPixels(await picture(page), expected), 0);
  for (const [width, height] of [[1400, 1100], [1000, 900], [2000, 1700]]) {
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    await page.waitFor(`Math.abs(document.getElementById('screen').getBoundingClientRect().width -
      Math.min(innerWidth, document.getElementById('stage').getBoundingClientRect().height * 4 / 3)) < 1`);
    const shown = await canvasScale(page);
    const at = `at ${width} x ${height}: ${JSON.stringify(shown)}`;
    assert.ok(Math.abs(shown.boxWidth * 3 - shown.boxHeight * 4) < 4, `4:3 ${at}`);
    assert.equal(shown.across, Math.floor(shown.boxWidth / 640), `the largest whole multiple across ${at}`);
    assert.equal(shown.down, Math.floor(shown.boxHeight / 350), `the largest whole multiple down ${at}`);
    assert.equal(shown.wrong, 0, `every canvas pixel its picture pixel ${at}`);
  }
});

// Each file shown page by page, Space for each key, as wello-render does.
for (const name of Object.keys(fixtures)) {
  test(`${name}: every page and the end as wello-render shows them`, async () => {
    const expected = rendered(name);
    const page = await openWith(name);
    for (let number = 1; number <= expected.pages.length; ++number) {
      await page.waitFor(`document.body.dataset.pages === "${number}"`);
      assert.equal(differingPixels(await picture(page), expected.pages[number - 1]), 0, `page ${number}`);
      await page.press(kSpace);
    }
    const end = await ended(page);
    assert.equal(end.status, expected.status);
    assert.equal(Number(await page.evaluate('document.body.dataset.pages')), expected.pages.length);
    assert.equal(await page.evaluate("document.getElementById('text-screen').textContent"), expected.screen.trimEnd());
  });
}

test('a dropped file is viewed; Esc on its first page ends with status 0, and the page says so', async () => {
  const page = await openWith('two-pages.txt', { drop: true });
  await page.press(kEsc);
  const end = await ended(page);
  assert.equal(end.status, 0);
  assert.ok(end.shown);
  assert.match(end.message, /status 0/);
});

test('Ctrl+C is Ctrl-Break: status 255, and a new start views the file again', async () => {
  const page = await openWith('two-pages.txt');
  await page.press(kCtrlC);
  const end = await ended(page);
  assert.equal(end.status, 255);
  assert.match(end.message, /Ctrl-Break.*status 255/);
  await page.evaluate("document.getElementById('restart').click()");
  await page.waitFor('document.body.dataset.state === "running" && document.body.dataset.pages === "1"');
  assert.equal(differingPixels(await picture(page), rendered('two-pages.txt').pages[0]), 0);
});

test('at the period pace the page builds up, and Esc part-way ends at once', async () => {
  const page = await browser.newPage();
  await page.goto(address);
  const litPixels = `(() => {
    const data = document.getElementById('picture').getContext('2d').getImageData(0, 0, 640, 350).data;
    let lit = 0;
    for (let i = 1; i < data.length; i += 4) if (data[i] > 0) ++lit;
    return lit;
  })()`;
  const sample = rendered('welcome.txt').pages[0];
  let fullPage = 0;
  for (let i = 1; i < sample.length; i += 4) if (sample[i] > 0) ++fullPage;

  await page.waitFor(`${litPixels} > 0`);
  assert.equal(await page.evaluate('document.body.dataset.pages'), '0');
  await page.press(kEsc);
  const end = await ended(page);
  assert.equal(end.status, 0);
  const shown = await page.evaluate(litPixels);
  assert.ok(shown > 0 && shown < fullPage, `${shown} of the page's ${fullPage} lit pixels were drawn`);
});

// The pace keys change the pace as the page builds, never reaching the
// viewer: at a sixteenth of the period pace the page would take minutes,
// Alt+F12 finishes it at once, and it is the whole page, not one cut short
// by a key.
test('Ctrl+F11 and Ctrl+F12 halve and double the pace, Alt+F12 finishes the page at once; none is a key', async () => {
  const expected = rendered('two-pages.txt');
  const page = await openWith('two-pages.txt', { pace: 'period', firstPage: false });
  const paceShown = "document.getElementById('pace-shown').textContent";
  assert.equal(await page.evaluate(paceShown), '', 'the period pace is not shown');
  for (const key of [kCtrlF11, kCtrlF11, kCtrlF11, kCtrlF11, kCtrlF12, kCtrlF11]) await page.press(key);
  await page.waitFor(`${paceShown} === 'pace 0.0625x'`);
  assert.equal(await pagesShown(page), 0);
  await page.press(kAltF12);
  await page.waitFor('document.body.dataset.pages === "1"');
  assert.equal(await page.evaluate(paceShown), 'pace instant');
  assert.equal(differingPixels(await picture(page), expected.pages[0]), 0, 'the whole first page');
  await page.press(kAltF12);
  await page.waitFor(`${paceShown} === ''`);
  await page.press(kEsc);
  const end = await ended(page);
  assert.equal(end.status, 0);
  assert.equal(end.pages, 1, 'no pace key turned a page');
});

test('the Pace control follows the pace keys and names the pace; Start again keeps it', async () => {
  const page = await openWith('over-three-pieces.txt', { pace: 'period', firstPage: false });
  const shown = () => page.evaluate(`(control => [control.value, control.selectedOptions[0].textContent,
    new URLSearchParams(location.search).get('pace')])(document.getElementById('pace'))`);
  const steps = [
    [kCtrlF12, ['2', '2x', '2']],
    [kCtrlF12, ['4', '4x', '4']],
    [kCtrlF12, ['8', '8x', '8']],
    [kCtrlF11, ['4', '4x', '4']],
    [kAltF12, ['instant', 'instant, each page at once', 'instant']],
    [kAltF12, ['period', '1x, of 1990', null]],
    [kCtrlF11, ['0.5', '0.5x', '0.5']],
  ];
  for (const [key, expected] of steps) {
    await page.press(key);
    await page.waitFor(`document.getElementById('pace').value === ${JSON.stringify(expected[0])}`);
    assert.deepEqual(await shown(), expected, `${key.modifiers === kAltKey ? 'Alt' : 'Ctrl'}+${key.key}`);
  }
  const firstStart = await page.evaluate('document.body.dataset.startMs');
  await page.evaluate("document.getElementById('restart').click()");
  await page.waitFor(`document.body.dataset.startMs !== "${firstStart}" && document.body.dataset.pace`);
  assert.equal(await paceOfRun(page), '0.5x', 'the run again at the pace the keys chose');
});

// Keys typed back to back while a page builds at the period pace: each is
// taken as it comes and ends its page after one character, as in the window,
// and the Esc or Ctrl+C after them acts at once.
test('at the period pace a burst of 40 keys is taken as it comes, and Esc or Ctrl+C after it acts at once', async () => {
  for (const [last, status] of [[kEsc, 0], [kCtrlC, 255]]) {
    const page = await openWith('over-three-pieces.txt', { pace: 'period', firstPage: false });
    for (let i = 0; i < 40; ++i) await page.press(kSpace);
    await page.press(last);
    // On a busy machine the page may be behind the burst: an Esc that comes
    // while the buffer is full is dropped, as on the PC, and is typed again
    // until one is taken (Ctrl-Break is never dropped).
    for (let tries = 1; last === kEsc; ++tries) {
      const taken = await page.waitFor('document.body.dataset.state === "ended"', { timeout: 500 })
        .then(() => true, () => false);
      if (taken) break;
      assert.ok(tries < 40, 'no Esc was taken in 20 s');
      await page.press(kEsc);
    }
    const end = await ended(page);
    assert.equal(end.status, status, last.key);
    // Ctrl-Break acts at the next key read, whether or not a Space is still
    // waiting then; Esc waits its turn behind them. Each Space the keyboard
    // held is taken, a page each: all 40 when the page keeps up with the
    // burst, at least the 15 the buffer keeps on a busy machine, where those
    // that come while it is full are dropped, as on the PC.
    if (last === kEsc) {
      assert.ok(end.pages >= 16 && end.pages <= 41, `${end.pages} pages: the first and one for each Space taken`);
    }
  }
});

test('keys beyond the 15 that the keyboard buffer keeps are dropped, as on the PC', async () => {
  const page = await openWith('over-three-pieces.txt', { pace: 'period', firstPage: false });
  // All at once, in one turn of the page: the viewer can take none of them
  // until the last has come.
  await page.evaluate(`for (let i = 0; i < 40; ++i) {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', code: 'Space' }));
  }`);
  await page.waitFor('document.body.dataset.pages === "15"');
  await page.press(kEsc);
  const end = await ended(page);
  assert.equal(end.status, 0);
  assert.equal(end.pages, 16, 'the 15 kept Spaces end a page each, the Esc the sixteenth');
});

test('a file of 3 GB is read in pieces: its first page shows, with no copy of it in the page', async () => {
  const name = 'three-gigabytes.txt';
  writeFileSync(join(work, name), fixtures['two-pages.txt']);
  truncateSync(join(work, name), 3 * 2 ** 30);  // the rest is a hole of NUL bytes, no disk space
  const expected = rendered(name, ['--keys', 'Esc']).pages[0];
  const page = await openWith(name);
  assert.equal(differingPixels(await picture(page), expected), 0);
  const { usedSize, backingStorageSize } = await page.send('Runtime.getHeapUsage');
  const held = usedSize + (backingStorageSize ?? 0);
  assert.ok(held < 64 * 2 ** 20, `the page holds ${held} bytes`);
  await page.press(kEsc);
  assert.equal((await ended(page)).status, 0);
});

test('a setting in the address that the program does not take: status 201, the message names the page\'s control', async () => {
  const cases = [
    ['pace=fast', 'pace', /the Pace setting \(pace= in the address\) is "fast"; it can be .*instant/],
    ['text=latin1', 'text', /the Text setting \(text= in the address\) is "latin1"; it can be .*utf-8/],
    ['overscan=yes', 'overscan', /the Overscan setting \(overscan= in the address\) is "yes"/],
    ['ink=pink', 'ink', /the Ink setting \(ink= in the address\) is "pink"; it can be .*amber/],
  ];
  for (const [query, control, message] of cases) {
    const page = await browser.newPage();
    await page.goto(`${address}?${query}`);
    const end = await ended(page);
    assert.equal(end.status, 201, query);
    assert.match(end.message, message, query);
    assert.doesNotMatch(end.message, /WELLO_/, query);
    // The control shows what the run was given, to be changed there.
    const shown = await page.evaluate(`(control => control.type === 'checkbox' ? String(control.checked) :
      control.value)(document.getElementById('${control}'))`);
    assert.equal(shown, control === 'overscan' ? 'false' : query.split('=')[1], query);
  }
});

// The native program's words on a setting's value: its line on standard
// error, with no display to open. It works in work, as wello-render does.
function nativeRefusal(name, value) {
  const env = { ...process.env, [name]: value, TERM: 'dumb' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const { status, stderr } = spawnSync(join(dirname(welloRender), 'wello'), ['two-pages.txt'],
    { cwd: work, env, encoding: 'utf8', stdio: ['ignore', 'ignore', 'pipe'], timeout: 30000 });
  return { status, said: stderr.trim().replace(/^wello: /, '') };
}

test('a value in the address beyond ASCII reaches the program as its UTF-8 bytes, and is refused as natively', async () => {
  const cases = [
    ['pace', '\u0134', 'Pace'],            // its low byte is "4"
    ['text', '\u0175\u0174\u0166-8', 'Text'],  // its low bytes are "utf-8"
    ['pace', '\u202E', 'Pace'],            // bytes beyond ASCII, none of them a character of its own
  ];
  for (const [name, value, label] of cases) {
    const native = nativeRefusal(`WELLO_${name.toUpperCase()}`, value);
    assert.equal(native.status, 201, value);
    const page = await browser.newPage();
    await page.goto(`${address}?${name}=${encodeURIComponent(value)}`);
    const end = await ended(page);
    assert.equal(end.status, 201, value);
    const expected = native.said.replace(`WELLO_${name.toUpperCase()}`, `the ${label} setting (${name}= in the address)`);
    assert.equal(end.message, `WELLO ended with status 201: ${expected}`, value);
  }
});

test('Save picture as PNG saves the picture as wello-render writes it', async () => {
  const page = await openWith('two-pages.txt');
  const downloads = join(work, 'downloads');
  mkdirSync(downloads);
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.evaluate("document.getElementById('save').click()");
  const saved = join(downloads, 'two-pages-page-001.png');
  for (let tries = 0; !existsSync(saved); ++tries) {
    assert.ok(tries < 400, 'the picture was saved');
    await new Promise(done => setTimeout(done, 25));
  }
  assert.equal(differingPixels(rgba(saved), rendered('two-pages.txt').pages[0]), 0);
});

test('a file the browser cannot read gets the usage screen, as wello-render shows it', async () => {
  const folder = join(work, 'a-folder');
  mkdirSync(folder);
  const page = await openWith(null);
  await page.chooseFile('#file', folder);
  const end = await ended(page);
  const expected = rendered('a-folder');
  assert.equal(end.status, expected.status);
  assert.match(end.message, /usage screen: the browser cannot read a-folder \(\w+Error/);
  assert.equal(await page.evaluate("document.getElementById('text-screen').textContent"), expected.screen.trimEnd());
});

test('a file viewed stays in the browser: the page asks for nothing more once loaded', async () => {
  const page = await openWith(null);
  const requests = [];
  browser.listeners.add(message => {
    if (message.sessionId === page.sessionId && message.method === 'Network.requestWillBeSent') {
      requests.push(message.params.request.url);
    }
  });
  await page.send('Network.enable');
  await page.chooseFile('#file', join(work, 'two-pages.txt'));
  await page.waitFor(`document.getElementById('viewing').textContent === 'two-pages.txt' &&
    document.body.dataset.pages === "1"`);
  await page.press(kSpace);
  await page.waitFor('document.body.dataset.pages === "2"');
  await page.press(kSpace);
  await ended(page);
  assert.deepEqual(requests, []);
});

test('with ?overscan=1 the whole grid shows, 656 x 351, as wello-render --overscan draws it', async () => {
  const expected = rendered('full-width.txt', ['--overscan']).pages[0];
  const page = await openWith('full-width.txt', { settings: '&overscan=1' });
  assert.deepEqual(await page.evaluate("[document.getElementById('picture').width, document.getElementById('picture').height]"), [656, 351]);
  assert.equal(differingPixels(await picture(page), expected), 0);
  assert.equal((await canvasScale(page)).wrong, 0);
});

test('with ?ink=amber or the Ink control, light green shows in the ink, as wello-render --ink draws it', async () => {
  const green = rendered('two-pages.txt').pages[0];
  for (const ink of ['amber', 'white']) {
    const expected = rendered('two-pages.txt', ['--ink', ink]).pages[0];
    assert.notEqual(differingPixels(expected, green), 0, `${ink} is not green`);
    const page = await openWith('two-pages.txt', { settings: `&ink=${ink}` });
    assert.equal(await page.evaluate("document.getElementById('ink').value"), ink);
    assert.equal(differingPixels(await picture(page), expected), 0, `?ink=${ink}`);
  }
  const page = await openWith('two-pages.txt');
  assert.equal(differingPixels(await picture(page), green), 0, 'green without the setting');
  await choose(page, 'ink', 'amber');
  assert.equal(new URLSearchParams(await page.evaluate('location.search')).get('ink'), 'amber');
  await page.waitFor('document.body.dataset.state === "running" && document.body.dataset.pages === "1"');
  await page.chooseFile('#file', join(work, 'two-pages.txt'));
  await page.waitFor(`document.getElementById('viewing').textContent === 'two-pages.txt' &&
    document.body.dataset.pages === "1"`);
  assert.equal(differingPixels(await picture(page), rendered('two-pages.txt', ['--ink', 'amber']).pages[0]), 0,
    'the Ink control');
  await choose(page, 'ink', 'green');
  assert.equal(new URLSearchParams(await page.evaluate('location.search')).get('ink'), null, 'green is the default');
});

// The page on a phone held upright: 390 x 844 CSS pixels, three device
// pixels to each, touch.
async function openOnPhone(query) {
  const page = await browser.newPage();
  await page.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.goto(`${address}${query}`);
  await page.waitFor('document.body.dataset.state === "running"');
  return page;
}

const shownPicture = page => page.evaluate(`(() => {
  const box = document.getElementById('screen').getBoundingClientRect();
  return { left: box.left, width: box.width, hint: getComputedStyle(document.getElementById('turn-hint')).display };
})()`);

test('on a phone the picture takes the whole width; a tap on it, or on Next page, turns the page; End ends with 0', async () => {
  const expected = rendered('over-three-pieces.txt').pages;
  const page = await openOnPhone('?pace=instant');
  await page.chooseFile('#file', join(work, 'over-three-pieces.txt'));
  await page.waitFor(`document.getElementById('viewing').textContent === 'over-three-pieces.txt' &&
    document.body.dataset.pages === "1"`);
  assert.deepEqual(await shownPicture(page), { left: 0, width: 390, hint: 'block' }, 'upright');

  await page.tapOn('#screen');
  await page.waitFor('document.body.dataset.pages === "2"');
  assert.equal(differingPixels(await picture(page), expected[1]), 0, 'the second page');
  await page.tapOn('#next');
  await page.waitFor('document.body.dataset.pages === "3"');
  assert.equal(differingPixels(await picture(page), expected[2]), 0, 'the third page');

  // On its side the picture is as high as the page leaves it, and the page
  // no longer asks to turn it.
  await page.send('Emulation.setDeviceMetricsOverride', { width: 844, height: 390, deviceScaleFactor: 3, mobile: true });
  await page.waitFor("getComputedStyle(document.getElementById('turn-hint')).display === 'none'");
  await page.waitFor(`Math.abs(document.getElementById('screen').getBoundingClientRect().height -
    document.getElementById('stage').getBoundingClientRect().height) < 1`);

  await page.tapOn('#end');
  const end = await ended(page);
  assert.equal(end.status, 0);
  assert.equal(end.pages, 3);
});

// Where the picture lies in the viewport, and how high the viewport is.
const pictureInViewport = page => page.evaluate(`(() => {
  const box = document.getElementById('screen').getBoundingClientRect();
  return { whole: box.left >= 0 && box.top >= 0 && box.right <= innerWidth + 0.5 && box.bottom <= innerHeight + 0.5,
    width: box.width, height: box.height, viewportHeight: innerHeight, scrolled: scrollY };
})()`);

test('sideways on a phone the whole picture is in view, no smaller than upright; Full screen fills the height, with or without the Fullscreen API', async () => {
  for (const api of [true, false]) {
    const page = await browser.newPage();
    await page.send('Emulation.setDeviceMetricsOverride', { width: 844, height: 390, deviceScaleFactor: 3, mobile: true });
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    if (!api) {
      // A phone's browser without the Fullscreen API.
      await page.send('Page.addScriptToEvaluateOnNewDocument', { source: `delete Element.prototype.requestFullscreen;
        Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => undefined });` });
    }
    await page.goto(`${address}?pace=instant`);
    await page.waitFor('document.body.dataset.pages === "1"');
    const beside = await pictureInViewport(page);
    assert.ok(beside.whole, `the whole picture is in view: ${JSON.stringify(beside)}`);
    assert.ok(beside.width >= 390, `${beside.width} CSS px wide, no narrower than upright`);

    await page.tapOn('#full-screen');
    await page.waitFor("document.body.dataset.fullScreen === 'true'");
    assert.equal(await page.evaluate("document.fullscreenElement?.id ?? 'none'"), api ? 'stage' : 'none');
    await page.waitFor(`document.getElementById('screen').getBoundingClientRect().height >= 0.9 * innerHeight`);
    const full = await pictureInViewport(page);
    assert.ok(full.whole && full.scrolled === 0, `the whole picture is in view: ${JSON.stringify(full)}`);
    // A tap on the picture is still a key: the sample's one page ends.
    await page.tapOn('#screen');
    await page.waitFor('document.body.dataset.state === "ended"');

    await page.tapOn('#leave-full-screen');
    await page.waitFor("document.body.dataset.fullScreen === 'false'");
    assert.deepEqual(await pictureInViewport(page), beside);
  }
});

test('Next page, End and Choose a file work from the keyboard too, and Tab leaves the picture for them', async () => {
  const page = await openWith('over-three-pieces.txt');
  assert.equal(await page.evaluate('document.activeElement.id'), 'screen');
  await page.press({ key: 'Tab', code: 'Tab', keyCode: 9 });
  assert.notEqual(await page.evaluate('document.activeElement.id'), 'screen');
  assert.equal(await pagesShown(page), 1, 'Tab is not a key for the viewer');

  await page.evaluate("document.getElementById('next').focus()");
  await page.press({ key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' });
  await page.waitFor('document.body.dataset.pages === "2"');
  await page.press(kSpace);
  await page.waitFor('document.body.dataset.pages === "3"');
  assert.equal(await page.evaluate('document.activeElement.id'), 'next', 'the button keeps the focus');
  await page.evaluate("document.getElementById('end').focus()");
  await page.press({ key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' });
  const end = await ended(page);
  assert.equal(end.status, 0);
  assert.equal(end.pages, 3);

  // Choose a file… opens the browser's file chooser from the keyboard too.
  await page.send('Page.setInterceptFileChooserDialog', { enabled: true });
  const chooser = page.nextEvent('Page.fileChooserOpened');
  await page.evaluate("document.getElementById('choose').focus()");
  await page.press({ key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' });
  let deadline;
  await Promise.race([chooser, new Promise((_, reject) => {
    deadline = setTimeout(() => reject(new Error('no file chooser opened')), 30000);
  })]);
  clearTimeout(deadline);
});

// A control changed as a user changes it: a choice from a list is the
// browser's change event; the overscan box is tapped.
async function choose(page, id, value) {
  await page.evaluate(`(control => {
    control.value = ${JSON.stringify(value)};
    control.dispatchEvent(new Event('change', { bubbles: true }));
  })(document.getElementById(${JSON.stringify(id)}))`);
}

// The pace the running program says it keeps ("period" for the period pace).
const paceOfRun = page => page.evaluate('document.body.dataset.pace');

test('the pace, text and overscan controls go into the address and into the next run, and a link keeps them', async () => {
  const expected = rendered('today.txt', ['--text', 'utf-8', '--overscan']).pages[0];
  const page = await openOnPhone('');
  await page.chooseFile('#file', join(work, 'today.txt'));
  await page.waitFor(`document.getElementById('viewing').textContent === 'today.txt' &&
    document.body.dataset.pages === "1"`, { timeout: 60000 });
  assert.equal(await paceOfRun(page), 'period');

  await choose(page, 'text', 'utf-8');
  await page.tapOn('#overscan');
  await choose(page, 'pace', 'instant');
  const query = Object.fromEntries(new URLSearchParams(await page.evaluate('location.search')));
  assert.deepEqual(query, { text: 'utf-8', overscan: '1', pace: 'instant' });
  await page.waitFor('document.body.dataset.state === "running" && document.body.dataset.pages === "1"');
  assert.equal(differingPixels(await picture(page), expected), 0, 'UTF-8 text, with the columns beyond the picture');
  // The program's own word for its pace, not the time the page took, which a
  // busy machine stretches.
  assert.equal(await paceOfRun(page), 'instant', 'the next run keeps the pace chosen');

  // The address opened again, as a link: the controls and the run the same.
  const link = await browser.newPage();
  await link.goto(await page.evaluate('location.href'));
  assert.deepEqual(await link.evaluate(`['pace', 'text', 'overscan'].map(id => {
    const control = document.getElementById(id);
    return control.type === 'checkbox' ? control.checked : control.value;
  })`), ['instant', 'utf-8', true]);
  await link.waitFor('document.body.dataset.pages === "1"');
  await link.chooseFile('#file', join(work, 'today.txt'));
  await link.waitFor(`document.getElementById('viewing').textContent === 'today.txt' &&
    document.body.dataset.pages === "1"`);
  assert.equal(differingPixels(await picture(link), expected), 0, 'the link\'s run');

  // Back to the defaults, the address is bare again.
  await choose(link, 'text', 'dos');
  await link.tapOn('#overscan');
  await choose(link, 'pace', 'period');
  assert.equal(await link.evaluate('location.search'), '');
});

// Each page of a run, Space after Space, as RGBA bytes, until it ends.
async function allPages(page) {
  await page.evaluate("document.getElementById('screen').focus()");
  const pictures = [];
  for (;;) {
    pictures.push(await picture(page));
    await page.press(kSpace);
    await page.waitFor(`document.body.dataset.state === "ended" || document.body.dataset.pages === "${pictures.length + 1}"`);
    if (await page.evaluate('document.body.dataset.state === "ended"')) return pictures;
  }
}

// Text typed into the text box key by key, then text pasted after it, as
// the browser inserts a paste.
async function typeText(page, typed, pasted = '') {
  await page.evaluate("document.getElementById('own-text').focus()");
  for (const character of typed) {
    if (character === '\n') await page.press({ key: 'Enter', code: 'Enter', keyCode: 13, text: '\r' });
    else await page.press({ key: character, text: character });
  }
  if (pasted) await page.send('Input.insertText', { text: pasted });
}

test('text typed and pasted into the box is viewed as wello-render --text utf-8 views the same text', async () => {
  const typed = 'Gr\u00fc\u00dfe \u00c4\u00d6\u00dc \u2554\u2550\u2557\n\u2502 \u00bd \u2502\n\u255a\u2550\u255d\n';
  const cases = [
    ['umlauts and box drawing, typed', typed, ''],
    ['a paste of 200 lines after them', typed,
      Array.from({ length: 200 }, (_, i) => `${i + 1}: \u00e4\u00f6\u00fc \u2500\u253c\u2500 ${'wave '.repeat(i % 17)}`).join('\r\n')],
  ];
  for (const [what, keys, paste] of cases) {
    writeFileSync(join(work, 'typed.txt'), (keys + paste).replace(/\r\n/g, '\n'), 'utf8');
    const expected = rendered('typed.txt', ['--text', 'utf-8']);
    const page = await openWith(null);
    await typeText(page, keys, paste);
    await page.evaluate("document.getElementById('view-text').click()");
    await page.waitFor(`document.getElementById('viewing').textContent === 'your text' &&
      document.body.dataset.pages === "1"`);
    assert.equal(await page.evaluate("document.getElementById('text').value"), 'utf-8', what);
    const shown = await allPages(page);
    assert.equal(shown.length, expected.pages.length, what);
    shown.forEach((pixels, i) => assert.equal(differingPixels(pixels, expected.pages[i]), 0, `${what}: page ${i + 1}`));
    assert.equal((await ended(page)).status, 0, what);
  }
});

const controlValues = page => page.evaluate(`['pace', 'text', 'overscan'].map(id => {
  const control = document.getElementById(id);
  return control.type === 'checkbox' ? control.checked : control.value;
})`);

test('Copy link puts the text and the controls after the #: opened in a new tab, the same pages and controls', async () => {
  const text = 'Gr\u00fc\u00dfe \u2554\u2550\u2557\n'.repeat(30) + 'x'.repeat(79) + 'YZ\n';
  const page = await openWith(null);
  await typeText(page, '', text);
  await page.evaluate("document.getElementById('view-text').click()");
  await page.waitFor(`document.getElementById('viewing').textContent === 'your text' && document.body.dataset.pages === "1"`);
  await page.tapOn('#overscan');
  await page.waitFor('document.body.dataset.state === "running" && document.body.dataset.pages === "1"');
  const expected = await allPages(page);
  await page.evaluate("document.getElementById('copy-link').click()");
  await page.waitFor("/^(Link copied|The link is in the address bar)/.test(document.getElementById('link-said').textContent)");
  const link = new URL(await page.evaluate('location.href'));
  assert.equal(link.search, '', 'nothing of it reaches the server');
  const carried = new URLSearchParams(link.hash.slice(1));
  assert.deepEqual([carried.get('pace'), carried.get('overscan')], ['instant', '1']);
  assert.ok(!link.hash.includes('Gr'), 'the text is compressed');

  const opened = await browser.newPage();
  await opened.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 1100, deviceScaleFactor: 1, mobile: false });
  await opened.goto(link.href);
  await opened.waitFor(`document.getElementById('viewing').textContent === 'your text' && document.body.dataset.pages === "1"`);
  assert.deepEqual(await controlValues(opened), ['instant', 'utf-8', true]);
  assert.equal(await opened.evaluate("document.getElementById('own-text').value"), text.replace(/\r\n/g, '\n'));
  const shown = await allPages(opened);
  assert.equal(shown.length, expected.length);
  shown.forEach((pixels, i) => assert.equal(differingPixels(pixels, expected[i]), 0, `page ${i + 1}`));
});

test('a text too long for a link says so and makes none; a cut link says so and shows the sample', async () => {
  const page = await openWith(null);
  // Letters no compressor can shrink much: 64 KB of them, over 8 KB deflated.
  let seed = 7;
  const noise = Array.from({ length: 64 * 1024 }, () => String.fromCharCode(33 + ((seed = (seed * 1103515245 + 12345) % 2 ** 31) % 90))).join('');
  await typeText(page, '', noise);
  await page.evaluate("document.getElementById('view-text').click()");
  await page.waitFor(`document.getElementById('viewing').textContent === 'your text' && document.body.dataset.pages === "1"`);
  await page.evaluate("document.getElementById('copy-link').click()");
  await page.waitFor("/too long for a link/.test(document.getElementById('link-said').textContent)");
  assert.equal(await page.evaluate('location.hash'), '');

  const cut = await browser.newPage();
  await cut.goto(`${address}#pace=instant&typed=AAAA`);
  await cut.waitFor("document.getElementById('viewing').textContent === 'the sample, welcome.txt' && document.body.dataset.pages === '1'");
  assert.match(await cut.evaluate("document.getElementById('link-said').textContent"), /cannot be read/);
});

const kAxe = join(root, 'tests', 'e2e', 'node_modules', 'axe-core', 'axe.min.js');

// What the accessibility checker finds on the page as it stands, with its
// default rules, best practices included: each rule broken, and where.
async function accessibilityViolations(page) {
  assert.ok(existsSync(kAxe), `${kAxe} is missing: scripts/install-packages --tests installs it`);
  if (!await page.evaluate("typeof axe !== 'undefined'")) await page.evaluate(`${readFileSync(kAxe, 'utf8')}; 0`);
  return page.evaluate(`axe.run(document).then(result => result.violations.map(violation =>
    \`\${violation.id}: \${violation.nodes.map(node => node.target.join(' ')).join(', ')}\`))`);
}

test('the accessibility checker finds nothing on the page on a desktop, upright and sideways on a phone', async () => {
  const sizes = [
    ['desktop', { width: 1280, height: 900, deviceScaleFactor: 1, mobile: false }, false],
    ['phone upright', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true }, true],
    ['phone sideways', { width: 844, height: 390, deviceScaleFactor: 3, mobile: true }, true],
  ];
  for (const [what, metrics, touch] of sizes) {
    const page = await browser.newPage();
    await page.send('Emulation.setDeviceMetricsOverride', metrics);
    if (touch) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.goto(`${address}?pace=instant`);
    await page.waitFor('document.body.dataset.pages === "1"');
    assert.deepEqual(await accessibilityViolations(page), [], `${what}, a page shown`);
    await page.evaluate("document.getElementById('copy-link').click()");
    await page.waitFor("document.getElementById('link-said').textContent !== ''");
    await page.press(kEsc);
    await ended(page);
    assert.deepEqual(await accessibilityViolations(page), [], `${what}, the run ended`);
  }
});

test('each finished page\'s text reaches the live region once, and the picture\'s text alternative names the page', async () => {
  const lines = Array.from({ length: 20 }, (_, i) => `${i + 1}: Gr\u00fc\u00dfe \u2500\u253c\u2500 \u00bd \u263a`);
  const rest = Array.from({ length: 5 }, (_, i) => `${i + 23}: the \u2554\u2550\u2557 end`);
  const text = [...lines, 'x'.repeat(79) + 'YZ', '22: row 23', ...rest].join('\n');
  // A line of 81 characters fills a row, two of its columns beyond the
  // picture, and its last character starts the next row.
  const expected = [
    `Page 1:\n${[...lines, 'x'.repeat(78), 'Z', '22: row 23'].join('\n')}`,
    `Page 2:\n${rest.join('\n')}`,
  ];
  const page = await openWith(null);
  await page.evaluate(`window.heard = [];
    new MutationObserver(records => records.forEach(record => record.addedNodes.forEach(node => heard.push(node.textContent))))
      .observe(document.getElementById('page-read'), { childList: true, characterData: true, subtree: true })`);
  await typeText(page, '', text);
  await page.evaluate("document.getElementById('view-text').click()");
  await page.waitFor(`document.getElementById('viewing').textContent === 'your text' && document.body.dataset.pages === "1"`);
  assert.match(await page.evaluate("document.getElementById('screen').getAttribute('aria-label')"), /^Page 1 of your text\b/);
  await page.press(kSpace);
  await page.waitFor('document.body.dataset.pages === "2"');
  assert.match(await page.evaluate("document.getElementById('screen').getAttribute('aria-label')"), /^Page 2 of your text\b/);
  await page.press(kSpace);
  await ended(page);
  assert.deepEqual(await page.evaluate('heard'), expected);
  assert.equal(await page.evaluate("document.getElementById('page-read').getAttribute('aria-live')"), 'polite');
});

test('Tab reaches every control, each with a visible focus', async () => {
  const page = await openWith('two-pages.txt');
  await page.evaluate('document.activeElement.blur()');
  const reached = new Map();
  for (let i = 0; i < 40; ++i) {
    await page.press({ key: 'Tab', code: 'Tab', keyCode: 9 });
    const [id, outline] = await page.evaluate(`[document.activeElement.id,
      getComputedStyle(document.activeElement).outlineStyle + ' ' + getComputedStyle(document.activeElement).outlineWidth]`);
    if (id) reached.set(id, outline);
  }
  const controls = await page.evaluate(`[...document.querySelectorAll('button:not(:disabled), select, input:not([hidden]), textarea, [tabindex="0"]')]
    .filter(control => control.getClientRects().length).map(control => control.id)`);
  for (const id of controls) {
    assert.ok(reached.has(id), `${id} is reached by Tab`);
    assert.doesNotMatch(reached.get(id), /^none|\b0px$/, `${id} shows its focus`);
  }
});

// Waits for some frames of the browser: time for the page to change, when
// it would.
const someFrames = (page, count = 30) => page.evaluate(`new Promise(done => {
  let left = ${count};
  const frame = () => (--left > 0 ? requestAnimationFrame(frame) : done());
  requestAnimationFrame(frame);
})`);

// Waits, a few frames at a time, until a check in the test holds.
async function until(page, check, what, timeout = 30000) {
  for (const deadline = Date.now() + timeout; !(await check());) {
    assert.ok(Date.now() < deadline, `timed out waiting until ${what}`);
    await someFrames(page, 5);
  }
}

test('where the system asks for reduced motion and the address chooses no pace, each page appears at once', async () => {
  const cases = [['', 'instant', /reduced motion/], ['?pace=period', 'period', /^$/]];
  for (const [query, pace, note] of cases) {
    const page = await browser.newPage();
    await page.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
    await page.goto(`${address}${query}`);
    await page.waitFor('document.body.dataset.state === "running"');
    assert.equal(await paceOfRun(page), pace, query);
    assert.match(await page.evaluate("document.getElementById('pace-note').textContent"), note, query);
    assert.equal(await page.evaluate("document.getElementById('pace').value"), pace, query);
  }
  const page = await browser.newPage();
  await page.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
  await page.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 1100, deviceScaleFactor: 1, mobile: false });
  await page.goto(address);
  await page.waitFor('document.body.dataset.state === "running"');
  await page.chooseFile('#file', join(work, 'two-pages.txt'));
  await page.waitFor(`document.getElementById('viewing').textContent === 'two-pages.txt' && document.body.dataset.pages === "1"`);
  assert.equal(differingPixels(await picture(page), rendered('two-pages.txt').pages[0]), 0, 'the first page whole');
});

test('Pause holds the page as it builds up, and the same button goes on', async () => {
  const page = await openWith('over-three-pieces.txt', { pace: 'period', firstPage: false });
  const blank = await picture(page);
  await page.waitFor('document.getElementById("pause").disabled === false');
  // Some of the page drawn, then held.
  await until(page, async () => differingPixels(await picture(page), blank) > 0, 'some of the page is drawn');
  await page.evaluate("document.getElementById('pause').click()");
  assert.equal(await page.evaluate("document.getElementById('pause').textContent"), 'Go on');
  await someFrames(page, 5);
  const held = await picture(page);
  await someFrames(page, 60);
  assert.equal(differingPixels(await picture(page), held), 0, 'the picture stands still');
  assert.equal(await pagesShown(page), 0);

  await page.evaluate("document.getElementById('pause').click()");
  assert.equal(await page.evaluate("document.getElementById('pause').textContent"), 'Pause');
  await until(page, async () => differingPixels(await picture(page), held) > 0, 'the page builds on');
  await page.press(kEsc);
  assert.equal((await ended(page)).status, 0);
});

const hintsShown = page => page.evaluate(`['text-hint', 'overscan-hint'].map(id => !document.getElementById(id).hidden)`);

test('where wello-render would hint at --text auto or --overscan, the page says so beside the control; its button sets it', async () => {
  for (const name of ['today.txt', 'two-pages.txt', 'full-width.txt']) {
    const { stderr } = spawnSync(welloRender, [name, `${name}.hinted`], { cwd: work, encoding: 'utf8' });
    const expected = [/--text auto/.test(stderr), /--overscan/.test(stderr)];
    const page = await openWith(name);
    assert.deepEqual(await hintsShown(page), expected, name);
  }
  const page = await openWith('today.txt');
  await page.evaluate("document.querySelector('#text-hint button').click()");
  await page.waitFor(`document.body.dataset.state === "running" && document.body.dataset.pages === "1" &&
    document.getElementById('text').value === 'auto'`);
  assert.deepEqual(await hintsShown(page), [false, true], 'the text shown as UTF-8');
  await page.evaluate("document.querySelector('#overscan-hint button').click()");
  await page.waitFor(`document.body.dataset.state === "running" && document.body.dataset.pages === "1" &&
    document.getElementById('picture').width === 656`);
  assert.deepEqual(await hintsShown(page), [false, false], 'the columns beyond the picture shown');
  assert.equal(differingPixels(await picture(page), rendered('today.txt', ['--text', 'auto', '--overscan']).pages[0]), 0);
  assert.deepEqual(Object.fromEntries(new URLSearchParams(await page.evaluate('location.search'))),
    { pace: 'instant', text: 'auto', overscan: '1' });
});

test('Start again views the file from its first page while a page is still building', async () => {
  const page = await openWith('over-three-pieces.txt', { pace: 'period', firstPage: false });
  const firstStart = await page.evaluate('document.body.dataset.startMs');
  assert.equal(await page.evaluate("document.getElementById('restart').disabled"), false);
  await page.evaluate("document.getElementById('restart').click()");
  await page.waitFor(`document.body.dataset.state === "running" && document.body.dataset.startMs !== "${firstStart}"`);
  await page.press(kEsc);
  const end = await ended(page);
  assert.equal(end.status, 0);
  assert.equal(end.pages, 1);
});

test('opened as a file instead of served, the page says how to serve it', async () => {
  const page = await browser.newPage();
  await page.goto(`file://${resolve(site)}/index.html`);
  await page.waitFor('document.body.dataset.state === "failed"');
  assert.match(await page.evaluate("document.getElementById('status').textContent"), /served over HTTP.*scripts\/serve-web/);
});
