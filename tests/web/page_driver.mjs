// Drives the tutor's web page in headless Chromium for the tests: commands in on stdin, answers out.
//
// Usage: node page_driver.mjs SITE_DIR. Each line in is one JSON command;
// each answer is one line, "ok" and what it gives, or "error" and why. A
// text in an answer is in hexadecimal UTF-8 ("-" when empty).
//   {"open": {"content": DIR, "missing": [NAMES], "prefix": "/sub/"}}
//       serves SITE_DIR under the prefix on 127.0.0.1 (the content files
//       from DIR where given, NAMES answered 404) and loads the page afresh
//   {"type": TEXT} / {"press": KEY}   keys at the page's terminal, as typed
//   {"idle": MS}     waits until the program waits for a key with no end and
//                    the terminal has shown all it was given
//   {"text": TEXT, "ms": MS}  waits until the terminal shows TEXT on a row
//   {"screen": 1}    the 25 x 80 cells, each TEXT,FG,BG,BOLD,REVERSE
//   {"status": 1}    the page's status text
//   {"prints": 1}    each printout (window.print is stubbed): its sheets, joined by ","
//   {"log": 1}       since the last log: d:TIME a key's bytes, w:MS:TIME a
//                    wait for keys, o:TIME:TEXT a write handed to the terminal
//   {"violations": 1}  how many times the Content-Security-Policy refused something
//   {"quit": 1}
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import readline from 'node:readline';

// puppeteer-core from the folder NODE_MODULES names (build.sh web-test's), else as node finds it.
const require = createRequire(path.join(process.env.NODE_MODULES || process.cwd(), 'x.js'));
const puppeteer = require(process.env.NODE_MODULES ? path.join(process.env.NODE_MODULES, 'puppeteer-core')
                                                   : 'puppeteer-core');

const site = path.resolve(process.argv[2]);
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm'};
const CONTENT = new Set(['LOGO.SCR', 'MENU.SCR', 'ORDER', 'INTRO', 'LOGICDES', 'ALARMDES',
                         'GLOSSARY']);

let served = {content: null, missing: [], prefix: '/'};
const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://127.0.0.1');
  let name = decodeURIComponent(url.pathname);
  if (!name.startsWith(served.prefix)) {
    response.writeHead(404).end();
    return;
  }
  name = name.slice(served.prefix.length) || 'index.html';
  if (name.includes('/') || name.startsWith('.') || served.missing.includes(name)) {
    response.writeHead(404).end();
    return;
  }
  const folder = CONTENT.has(name) && served.content ? served.content : site;
  fs.readFile(path.join(folder, name), (error, data) => {
    if (error) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
                             'Cache-Control': 'no-store'});
    response.end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tutor-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
              '--disable-background-networking', '--disable-component-update', '--disable-sync',
              `--user-data-dir=${profile}`, '--window-size=1000,700'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: false,  // --headless is in args, as given
  args,
});

// What the page tells the test, set up before its scripts run.
function pageHooks() {
  const t = {log: [], waiting: -2, writing: 0, prints: [], term: null, violations: 0};
  window.__tutorTest = t;
  document.addEventListener('securitypolicyviolation', () => { t.violations++; });
  window.tutorTestHooks = {
    terminal(term) { t.term = term; },
    data(time) { t.waiting = -2; t.log.push({data: time}); },
    wait(timeoutMs) { t.waiting = timeoutMs; t.log.push({wait: timeoutMs, at: performance.now()}); },
    // A write is logged when the program hands it to the terminal: its time is the program's.
    write(bytes) {
      t.writing++;
      t.log.push({written: performance.now(), text: new TextDecoder().decode(bytes)});
    },
    written() { t.writing--; },
  };
  window.print = () => {
    t.prints.push([...document.querySelectorAll('#printout pre')].map((p) => p.textContent));
  };
}

let page = null;
async function open(options) {
  served = {content: options.content || null, missing: options.missing || [],
            prefix: options.prefix || '/'};
  if (page) await page.close();
  page = await browser.newPage();
  await page.setCacheEnabled(false);
  await page.evaluateOnNewDocument(pageHooks);
  await page.goto(origin + served.prefix, {waitUntil: 'load'});
  return {url: page.url()};
}

function readScreen() {
  const buffer = window.__tutorTest.term.buffer.active;
  const color = (cell, fg) => {
    if (fg ? cell.isFgDefault() : cell.isBgDefault()) return -1;
    if (fg ? cell.isFgPalette() : cell.isBgPalette()) return fg ? cell.getFgColor() : cell.getBgColor();
    return -2;
  };
  const rows = [];
  for (let y = 0; y < 25; y++) {
    const line = buffer.getLine(buffer.viewportY + y);
    const row = [];
    for (let x = 0; x < 80; x++) {
      const cell = line.getCell(x);
      row.push([cell.getChars() || ' ', color(cell, true), color(cell, false),
                cell.isBold() ? 1 : 0, cell.isInverse() ? 1 : 0]);
    }
    rows.push(row);
  }
  return rows;
}

async function run(command) {
  if (command.open) return open(command.open);
  if (command.type !== undefined) {
    await page.keyboard.type(command.type);
    return {};
  }
  if (command.press) {
    await page.keyboard.press(command.press);
    return {};
  }
  if (command.idle) {
    await page.waitForFunction(() => window.__tutorTest.waiting === -1 &&
                                     window.__tutorTest.writing === 0,
                               {timeout: command.idle, polling: 'mutation'}).catch(async () => {
      // A wait with no end changes nothing in the document: look once more by hand.
      const idle = await page.evaluate(() => window.__tutorTest.waiting === -1 &&
                                             window.__tutorTest.writing === 0);
      if (!idle) throw new Error('the program did not come to wait for a key');
    });
    return {};
  }
  if (command.text) {
    await page.waitForFunction((text) => {
      const buffer = window.__tutorTest.term && window.__tutorTest.term.buffer.active;
      for (let y = 0; buffer && y < 25; y++) {
        if (buffer.getLine(buffer.viewportY + y).translateToString().includes(text)) return true;
      }
      return false;
    }, {timeout: command.ms || 10000, polling: 'raf'}, command.text);
    return {};
  }
  if (command.screen) return {screen: await page.evaluate(readScreen)};
  if (command.status) {
    return {status: await page.evaluate(() => document.getElementById('status').textContent)};
  }
  if (command.prints) return {prints: await page.evaluate(() => window.__tutorTest.prints)};
  if (command.log) {
    return {log: await page.evaluate(() => window.__tutorTest.log.splice(0))};
  }
  if (command.violations) {
    return {violations: await page.evaluate(() => window.__tutorTest.violations)};
  }
  if (command.quit) return {quit: true};
  throw new Error('unknown command ' + JSON.stringify(command));
}

const hex = (text) => (text ? Buffer.from(text, 'utf8').toString('hex') : '-');

function answer(result) {
  if (result.screen) {
    return result.screen.map((row) => row.map(([text, ...rest]) => [hex(text), ...rest].join(','))
      .join(' ')).join(' ');
  }
  if (result.status !== undefined) return hex(result.status);
  if (result.prints) return result.prints.map((sheets) => sheets.map(hex).join(',')).join(' ');
  if (result.log) {
    return result.log.map((e) => (e.data !== undefined ? `d:${e.data}`
                                  : e.wait !== undefined ? `w:${e.wait}:${e.at}`
                                  : `o:${e.written}:${hex(e.text)}`)).join(' ');
  }
  if (result.violations !== undefined) return String(result.violations);
  return '';
}

const lines = readline.createInterface({input: process.stdin});
for await (const line of lines) {
  let result;
  try {
    result = await run(JSON.parse(line));
    process.stdout.write(('ok ' + answer(result)).trimEnd() + '\n');
  } catch (error) {
    result = {};
    process.stdout.write('error ' + String(error && error.message || error).replace(/\s+/g, ' ') + '\n');
  }
  if (result.quit) break;
}
await browser.close();
server.close();
fs.rmSync(profile, {recursive: true, force: true});
