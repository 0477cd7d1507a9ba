// The web page's benchmark in headless Chromium: load time, size, key to screen, work while idle.
//
// Usage: node web_bench.mjs SITE_DIR CONTENT_DIR. Serves SITE_DIR on
// 127.0.0.1 with the content files of CONTENT_DIR (the bench topic as INTRO)
// and prints a JSON object of the figures.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {createRequire} from 'node:module';

const require = createRequire(path.join(process.env.NODE_MODULES || process.cwd(), 'x.js'));
const puppeteer = require(process.env.NODE_MODULES ? path.join(process.env.NODE_MODULES, 'puppeteer-core')
                                                   : 'puppeteer-core');
const [site, content] = process.argv.slice(2).map((p) => path.resolve(p));
const CONTENT = new Set(['LOGO.SCR', 'MENU.SCR', 'ORDER', 'INTRO', 'LOGICDES', 'ALARMDES', 'GLOSSARY']);
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm'};
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) || 'index.html';
  const folder = CONTENT.has(name) ? content : site;
  fs.readFile(path.join(folder, path.basename(name)), (error, data) => {
    if (error) return response.writeHead(404).end();
    // Cross-origin isolated, so that the page's clock counts in microseconds, not in tenths of a
    // millisecond.
    response.writeHead(200, {'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
                             'Cache-Control': 'no-store', 'Cross-Origin-Opener-Policy': 'same-origin',
                             'Cross-Origin-Embedder-Policy': 'require-corp'});
    response.end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tutor-bench-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
              '--disable-background-networking', '--disable-component-update', '--disable-sync',
              `--user-data-dir=${profile}`];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: false, args});

function hooks() {
  const t = {log: [], waiting: -2, writing: 0, term: null, fired: 0, longTasks: 0};
  window.__bench = t;
  window.tutorTestHooks = {
    terminal(term) { t.term = term; },
    data(time) { t.waiting = -2; t.lastData = time; },
    wait(ms) { t.waiting = ms; },
    write() { t.writing++; t.lastWrite = performance.now(); },
    written(time, bytes) {
      t.writing--;
      t.lastWritten = time;
      if (t.question === undefined && new TextDecoder().decode(bytes).includes('Press M if')) {
        t.question = time;
      }
    },
  };
  // Every timer and animation frame that fires, and every long task.
  const wrap = (name) => {
    const original = window[name];
    window[name] = (fn, ...rest) => original((...a) => { t.fired++; return fn(...a); }, ...rest);
  };
  wrap('setTimeout');
  wrap('setInterval');
  wrap('requestAnimationFrame');
  new PerformanceObserver((list) => { t.longTasks += list.getEntries().length; })
    .observe({type: 'longtask', buffered: true});
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor((v.length - 1) / 2)];
const quartiles = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return [s[Math.floor((s.length - 1) / 4)], s[Math.floor((s.length - 1) * 3 / 4)]];
};

async function newPage() {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.evaluateOnNewDocument(hooks);
  await page.goto(origin, {waitUntil: 'load'});
  return page;
}
const idle = (page) => page.waitForFunction(
    () => window.__bench.waiting === -1 && window.__bench.writing === 0, {polling: 'raf', timeout: 30000});

// Load to the display question, cache cold, 10 times.
const loads = [];
for (let i = 0; i < 10; i++) {
  const page = await newPage();
  await page.waitForFunction(() => window.__bench.question !== undefined, {timeout: 10000});
  loads.push(await page.evaluate(() => window.__bench.question));
  await page.close();
}

// Key to screen: from the key's bytes to the terminal's callback of the last write.
const page = await newPage();
await idle(page);
await page.keyboard.type('c ');
await idle(page);
await page.keyboard.type('1');
await idle(page);
async function change(key) {
  await page.keyboard.type(key);
  await idle(page);
  return page.evaluate(() => [window.__bench.lastWritten - window.__bench.lastData,
                              window.__bench.lastWrite - window.__bench.lastData,
                              window.__bench.lastWritten - window.__bench.lastWrite]);
}
const pageTurn = [];
const programTurn = [];
const programScroll = [];
const emulatorTurn = [];
const emulatorScroll = [];
for (let i = 0; i < 20; i++) {
  const [all, program, emulator] = await change(i % 2 === 0 ? ' ' : 'b');
  pageTurn.push(all);
  programTurn.push(program);
  emulatorTurn.push(emulator);
}
await change('g');
await change('3\r');
const scroll = [];
for (let i = 0; i < 35; i++) {
  const [all, program, emulator] = await change('d');
  scroll.push(all);
  programScroll.push(program);
  emulatorScroll.push(emulator);
}

// Idle at the page for 10 s, from a second after the last change (the
// terminal's rendering of it done).
await new Promise((resolve) => setTimeout(resolve, 1000));
await page.evaluate(() => { window.__bench.fired = 0; window.__bench.longTasks = 0; });
const metricsBefore = await page.metrics();
await new Promise((resolve) => setTimeout(resolve, 10000));
const idleFigures = await page.evaluate(() => ({fired: window.__bench.fired,
                                                longTasks: window.__bench.longTasks}));
const metricsAfter = await page.metrics();

const gz = (name) => zlib.gzipSync(fs.readFileSync(path.join(site, name)), {level: 9}).length;
const isolated = await page.evaluate(() => window.crossOriginIsolated);
console.log(JSON.stringify({
  isolated,
  load_ms: {median: median(loads), quartiles: quartiles(loads), all: loads},
  gzip_bytes: {wasm: gz('tutor.wasm'), js: gz('tutor.js')},
  page_turn_ms: {median: median(pageTurn), quartiles: quartiles(pageTurn)},
  scroll_ms: {median: median(scroll), quartiles: quartiles(scroll)},
  // From the key's bytes to the program's write: the program's own part.
  program_ms: {page_turn: median(programTurn), scroll: median(programScroll)},
  // From the program's last write to the terminal's callback for it: the terminal emulator's part.
  emulator_ms: {page_turn: median(emulatorTurn), scroll: median(emulatorScroll)},
  idle: {...idleFigures,
         script_ms: (metricsAfter.ScriptDuration - metricsBefore.ScriptDuration) * 1000,
         task_ms: (metricsAfter.TaskDuration - metricsBefore.TaskDuration) * 1000},
}));
await browser.close();
server.close();
fs.rmSync(profile, {recursive: true, force: true});
