// The web page in headless Chromium: the module's size, the time from
// opening the page to its first page, and the time the module takes to draw
// a full page, each beside the native program doing the same in this run;
// how busy the page's thread is while a page builds up at the period pace,
// with the CPU as it is and throttled fourfold and sixfold, beside an idle
// page; and the memory the page holds viewing a file of 512 MB, beside the
// same page viewing the sample.
//   node bench/web_first_page.mjs [RUNS] [BUILD_DIR] [BUILD_WEB_DIR]
// RUNS (7 unless given) of each; medians in milliseconds. The page is
// served by scripts/serve-web and opened at the pace of ?pace=instant, as
// wello-render draws.

import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { Browser } from '../tests/e2e/browser.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const runs = Number(process.argv[2] ?? 7);
const build = resolve(root, process.argv[3] ?? process.env.WELLO_BUILD_DIR ?? 'build');
const site = resolve(root, process.argv[4] ?? 'build-web');
const work = mkdtempSync(join(tmpdir(), 'wello-web-bench-'));

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const milliseconds = value => `${value.toFixed(1)} ms`;
const kilobytes = bytes => `${(bytes / 1024).toFixed(1)} KB`;
const megabytes = bytes => `${(bytes / 2 ** 20).toFixed(1)} MB`;
function line(figure, web, baseline, baselineName, ratio) {
  console.log(`${figure.padEnd(44)} ${web.padStart(10)}   ${baselineName.padEnd(42)} ${baseline.padStart(10)}   ${ratio.toFixed(2)} x`);
}

// Full pages: 23 rows of 70 characters each, 26 pages.
const fullPage = join(work, 'full-page.txt');
const kPagesDrawn = 24;
writeFileSync(fullPage, Array.from({ length: 23 * (kPagesDrawn + 2) }, (_, i) =>
  `Line ${String(i).padStart(3, '0')} ${'the quick brown fox jumps over the lazy dog, '.repeat(2)}`.slice(0, 70)).join('\r\n'));
const sample = join(root, 'samples', 'welcome.txt');
// The same page at the start of 512 MB, the rest a hole of NUL bytes.
const largeFile = join(work, 'large.txt');
writeFileSync(largeFile, readFileSync(fullPage));
truncateSync(largeFile, 512 * 2 ** 20);

// What the page holds: its JavaScript objects and the buffers behind them.
async function heldBytes(page) {
  await page.send('HeapProfiler.collectGarbage');
  const { usedSize, backingStorageSize } = await page.send('Runtime.getHeapUsage');
  return usedSize + backingStorageSize;
}

// The native side: wello-render's whole run for the sample's first page
// (start, draw, write the picture, end), and drawing alone for the full page.
function renderRun() {
  const start = process.hrtime.bigint();
  const { status } = spawnSync(join(build, 'wello-render'), ['--keys', 'Esc', sample, join(work, 'render')]);
  if (status !== 0) throw new Error(`wello-render ended with status ${status}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}
function nativeDrawing() {
  const { stdout, status } = spawnSync(join(build, 'bench', 'draw_pages'), [fullPage, String(runs)], { encoding: 'utf8' });
  if (status !== 0) throw new Error('draw_pages failed');
  return Number(stdout.match(/([\d.]+) us\/page/)[1]) / 1000;
}

// The share of the wall time that the page's thread spends on its tasks,
// over a few seconds of a page building up at the period pace (or of the
// page idle, with no pace given: the sample shown and waiting for a key).
async function busyShare(page, throttle) {
  await page.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  await page.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await page.send('Performance.getMetrics')).metrics.map(({ name, value }) => [name, value]));
  await new Promise(done => setTimeout(done, 500));
  const before = await metrics();
  await new Promise(done => setTimeout(done, 3000));
  const after = await metrics();
  await page.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  return (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
}
const percent = share => `${(share * 100).toFixed(1)} %`;

const server = spawn(join(root, 'scripts', 'serve-web'), ['--port', '0', site], { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise(done => server.stdout.on('data', chunk => done(String(chunk).match(/http:\S+/)[0])));
const browser = await Browser.launch();
try {
  const loads = [];
  const drawings = [];
  const firstPages = [];
  const shownPages = [];
  const renders = [];
  for (let run = 0; run < runs; ++run) {
    const page = await browser.newPage();
    await page.goto(`${address}?pace=instant`);
    await page.waitFor('document.body.dataset.firstPageMs');
    loads.push(Number(await page.evaluate('document.body.dataset.firstPageMs')));
    await page.chooseFile('#file', fullPage);
    await page.waitFor('document.getElementById("viewing").textContent === "full-page.txt" && document.body.dataset.firstPageMs');
    firstPages.push(await page.evaluate('document.body.dataset.firstPageMs - document.body.dataset.startMs'));
    // Each further page, from its key to the page shown: the module warm.
    let drawing = 0;
    let shownPage = 0;
    for (let shown = 2; shown < kPagesDrawn + 2; ++shown) {
      await page.evaluate('document.getElementById("screen").focus()');
      await page.press({ key: ' ', code: 'Space', keyCode: 32, text: ' ' });
      await page.waitFor(`document.body.dataset.pages === "${shown}"`);
      drawing += Number(await page.evaluate('document.body.dataset.drawingMs'));
      shownPage += Number(await page.evaluate('document.body.dataset.pageMs'));
    }
    drawings.push(drawing / kPagesDrawn);
    shownPages.push(shownPage / kPagesDrawn);
    await page.send('Page.close');
    renders.push(renderRun());
  }

  const busy = [];
  for (const throttle of [1, 4, 6]) {
    const shares = {};
    for (const [what, query] of [['building', '?pace=period'], ['idle', '?pace=instant']]) {
      const page = await browser.newPage();
      await page.goto(`${address}${query}`);
      await page.waitFor('document.body.dataset.state === "running"');
      await page.chooseFile('#file', fullPage);
      await page.waitFor('document.getElementById("viewing").textContent === "full-page.txt" && document.body.dataset.state === "running"');
      shares[what] = await busyShare(page, throttle);
      if (what === 'building' && await page.evaluate('document.body.dataset.pages !== "0"')) {
        throw new Error('the page was built before the measurement ended');
      }
      await page.send('Page.close');
    }
    busy.push([throttle, shares]);
  }

  const memoryPage = await browser.newPage();
  await memoryPage.goto(`${address}?pace=instant`);
  await memoryPage.waitFor('document.body.dataset.firstPageMs');
  const heldForSample = await heldBytes(memoryPage);
  await memoryPage.chooseFile('#file', largeFile);
  await memoryPage.waitFor('document.getElementById("viewing").textContent === "large.txt" && document.body.dataset.firstPageMs');
  const heldForLargeFile = await heldBytes(memoryPage);

  const wasm = readFileSync(join(site, 'wello.wasm'));
  const js = readFileSync(join(site, 'wello.js'));
  // The native program as it would be installed: without its debugging data.
  const stripped = join(work, 'wello');
  spawnSync('strip', ['-o', stripped, join(build, 'wello')]);
  const nativeProgram = readFileSync(stripped);
  const native = nativeProgram.length;
  const nativeGzipped = gzipSync(nativeProgram, { level: 9 }).length;
  console.log(`${runs} runs; medians. Chromium: ${spawnSync('/usr/bin/chromium', ['--version'], { encoding: 'utf8' }).stdout.trim()}`);
  const moduleBytes = wasm.length + js.length;
  const moduleGzipped = gzipSync(wasm, { level: 9 }).length + gzipSync(js, { level: 9 }).length;
  line('module: wello.wasm + wello.js', kilobytes(moduleBytes), kilobytes(native), 'native build/wello, stripped', moduleBytes / native);
  line('  the same, gzipped', kilobytes(moduleGzipped), kilobytes(nativeGzipped), 'native, stripped and gzipped', moduleGzipped / nativeGzipped);
  const load = median(loads);
  const render = median(renders);
  line('opening the page to its first page (sample)', milliseconds(load), milliseconds(render), 'wello-render, whole run to page-001.png', load / render);
  const nativeDraw = nativeDrawing();
  const firstPage = median(firstPages);
  line('a chosen file\'s first page (main to shown)', milliseconds(firstPage), milliseconds(nativeDraw), 'native, drawing alone (bench/draw_pages)', firstPage / nativeDraw);
  const drawing = median(drawings);
  line('drawing a full page in the module', `${drawing.toFixed(3)} ms`, `${nativeDraw.toFixed(3)} ms`, 'native, drawing alone (bench/draw_pages)', drawing / nativeDraw);
  const shownPage = median(shownPages);
  line('  the same, to the page shown and announced', `${shownPage.toFixed(3)} ms`, `${nativeDraw.toFixed(3)} ms`, 'native, drawing alone (bench/draw_pages)', shownPage / nativeDraw);
  for (const [throttle, shares] of busy) {
    line(`page's thread busy, period pace${throttle > 1 ? `, CPU / ${throttle}` : ''}`, percent(shares.building), percent(shares.idle),
      'the same page idle, waiting for a key', shares.building / shares.idle);
  }
  line('page memory, viewing a file of 512 MB', megabytes(heldForLargeFile), megabytes(heldForSample), 'the same page viewing the sample', heldForLargeFile / heldForSample);
} finally {
  await browser.close();
  server.kill();
  rmSync(work, { recursive: true, force: true });
}
