#!/usr/bin/env node
// Browser tests of the web version: headless Chromium (Debian's) loads the built site from a
// local server on a 390x844 phone screen at device pixel ratio 3 with touch emulation, and plays
// it the way a phone player does: taps, touch drags, reloads, a second visit with the network
// gone. The game's own hook (window.havoc) says what happened; any console error fails a case.
//
//   node tests/web/browser_test.js CASE      (environment: see tests/web/CMakeLists.txt)
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const SITE = process.env.HAVOC_SITE;
const SOURCE = process.env.HAVOC_SOURCE;
const NATIVE = process.env.HAVOC_NATIVE;
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false };
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36';
const STORE_DB = '/home/web_user/.local/share/gallery-havoc';
const STORE_FILE = STORE_DB + '/prefs.sqlite';

class Failure extends Error {}
function check(ok, what) {
  if (!ok) throw new Failure(what);
}

function chromium() {
  if (process.env.HAVOC_CHROMIUM) return process.env.HAVOC_CHROMIUM;
  if (fs.existsSync('/usr/lib/chromium/chromium')) return '/usr/lib/chromium/chromium';
  return 'chromium';
}

// The site server (tools/serve_site.py) on a free port of this machine.
class Server {
  static start() {
    return new Promise((resolve, reject) => {
      const proc = spawn('python3', [path.join(SOURCE, 'tools/serve_site.py'), SITE, '--port', '0'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
      let out = '';
      proc.stdout.on('data', (d) => {
        out += d;
        const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
        if (m) resolve(new Server(proc, m[0]));
      });
      proc.on('exit', (code) => reject(new Error('the site server exited with ' + code)));
    });
  }
  constructor(proc, url) {
    this.proc = proc;
    this.url = url;
  }
  stop() {
    return new Promise((resolve) => {
      if (this.proc.exitCode !== null || this.proc.signalCode !== null) return resolve();
      this.proc.removeAllListeners('exit');
      this.proc.on('exit', () => resolve());
      this.proc.kill('SIGTERM');
    });
  }
}

async function launch(profile, extraArgs = []) {
  return puppeteer.launch({
    executablePath: chromium(),
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           '--autoplay-policy=no-user-gesture-required', '--no-first-run', '--disable-extensions', ...extraArgs],
    protocolTimeout: 900000,
  });
}

// A phone-shaped page that collects console errors and page exceptions.
async function phonePage(browser, ctx) {
  const page = await browser.newPage();
  await page.emulate({ viewport: PHONE, userAgent: PHONE_AGENT });
  page.on('console', (m) => {
    if (process.env.HAVOC_TEST_VERBOSE) console.log('  console.' + m.type() + ': ' + m.text());
    if (m.type() === 'error') ctx.errors.push(m.text());
  });
  page.on('pageerror', (e) => ctx.errors.push('page exception: ' + e));
  return page;
}

// Polls `fn` in the page until it returns something true (evaluated from here: puppeteer's own
// in-page waiting does not survive a reload served by the service worker).
async function waitFor(page, what, fn, timeout, ...args) {
  const end = Date.now() + timeout;
  let last = '';
  for (;;) {
    try {
      // One evaluation may hang while a reloaded document's context is being made: ask again.
      let timer;
      const v = await Promise.race([page.evaluate(fn, ...args), new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('no answer from the page within 5 s')), 5000);
      })]).finally(() => clearTimeout(timer));
      if (v) return v;
    } catch (e) {
      last = ': ' + e.message.split('\n')[0];  // between documents: try again
    }
    if (Date.now() > end) throw new Failure('waited ' + timeout / 1000 + ' s for ' + what + last);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function firstFrame(page) {
  await waitFor(page, 'the first drawn frame', () => window.havoc && window.havoc.firstFrameMs !== null &&
                window.havoc.state() !== null, 90000);
}

async function state(page) {
  return page.evaluate(() => window.havoc.state());
}

async function report(page) {
  const text = await page.evaluate(() => window.havoc.report());
  return text.split('\n').filter((l) => l.trim()).map((l) => JSON.parse(l));
}

// The screenshot's pixels (PNG as Chromium writes it: 8-bit RGB or RGBA, not interlaced).
function decodePng(buf) {
  check(buf.readUInt32BE(0) === 0x89504e47, 'a screenshot is a PNG');
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[data[9]];
      check(data[8] === 8 && channels && data[12] === 0, 'the screenshot is 8-bit RGB(A), not interlaced');
    } else if (type === 'IDAT') {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const px = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride), cur = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    raw.copy(cur, 0, y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      cur[i] = (cur[i] + p) & 255;
    }
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) px[(y * width + x) * 4 + k] = cur[x * channels + k];
      px[(y * width + x) * 4 + 3] = channels === 4 ? cur[x * channels + 3] : 255;
    }
    cur.copy(prev);
  }
  return { width, height, px };
}

// How many distinct colours (quantised) a region of the screenshot has: a drawn 3D scene has
// many, a blank or one-colour canvas one or two.
function colourVariety(img, x0, y0, x1, y1) {
  const seen = new Set();
  for (let y = Math.floor(y0 * img.height); y < y1 * img.height; y += 3)
    for (let x = Math.floor(x0 * img.width); x < x1 * img.width; x += 3) {
      const i = (y * img.width + x) * 4;
      seen.add((img.px[i] >> 4) << 8 | (img.px[i + 1] >> 4) << 4 | img.px[i + 2] >> 4);
    }
  return seen.size;
}

async function screenshot(page, name) {
  const buf = Buffer.from(await page.screenshot({ type: 'png' }));
  if (process.env.HAVOC_SHOTS) fs.writeFileSync(path.join(process.env.HAVOC_SHOTS, name + '.png'), buf);
  return decodePng(buf);
}

// A headless native run of the bot: the attempt report the browser's must match.
function nativeRun(mode, seed) {
  check(NATIVE && fs.existsSync(NATIVE), 'the native game is built (' + NATIVE + '): run scripts/test.sh first');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'havoc-native-'));
  try {
    const file = path.join(dir, 'report.jsonl');
    execFileSync(NATIVE, ['--headless', '--autoplay', mode, '--seed', String(seed), '--attempts', '1', '--report', file,
                          '--data-dir', path.join(dir, 'data'), '--content', path.join(SOURCE, 'content')],
                 { stdio: ['ignore', 'ignore', 'pipe'] });
    return fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.trim()).map((l) => JSON.parse(l));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A tap on the "tap to start" prompt in the lower middle of the screen.
async function tapToStart(page) {
  await page.touchscreen.tap(PHONE.width / 2, PHONE.height * 0.7);
  await waitFor(page, 'play to start after a tap', () => window.havoc.state().started, 10000);
}

async function autoplay(ctx, mode, seed) {
  const page = await phonePage(ctx.browser, ctx);
  await page.goto(ctx.server.url + '?autoplay=' + mode + '&seed=' + seed + '&attempts=1');
  await firstFrame(page);
  // The result screen, while it is up (the bot presses Continue or Retry after a while).
  await waitFor(page, 'the result screen', () => { const s = window.havoc.state(); return s.won || s.lost || s.autoplay_done; }, 420000);
  await new Promise((r) => setTimeout(r, 1500));
  await screenshot(page, 'result-' + mode);
  await waitFor(page, 'the bot to finish its attempt', () => window.havoc.state().autoplay_done, 420000);
  return { page, lines: await report(page) };
}

async function compareWithNative(ctx, mode, expected) {
  const seed = 7;
  const { page, lines } = await autoplay(ctx, mode, seed);
  check(lines.length === 1, 'one attempt was reported, not ' + lines.length);
  const native = nativeRun(mode, seed);
  const b = lines[0], n = native[0];
  console.log('  browser: ' + JSON.stringify(b) + '\n  native:  ' + JSON.stringify(n));
  check(b.level_number === 1 && b.result === expected, 'the bot ' + (expected === 'win' ? 'won' : 'lost') +
        ' level 1 (result ' + b.result + ', level ' + b.level_number + ')');
  check(b.result === n.result && b.money === n.money && b.level_number === n.level_number,
        'result and money match the native headless run with seed ' + seed);
}

// Writes `bytes` over each of the store's files (the database and its write-ahead log) in
// IndexedDB the way the game's file system keeps them, from a page of the same site that does
// not run the game.
async function damageStoreFiles(ctx, bytes) {
  const page = await ctx.browser.newPage();
  await page.goto(ctx.server.url + 'manifest.webmanifest');
  await page.evaluate(async (db, key, data) => {
    const open = indexedDB.open(db);
    const conn = await new Promise((res, rej) => { open.onsuccess = () => res(open.result); open.onerror = () => rej(open.error); });
    const tx = conn.transaction(['FILE_DATA'], 'readwrite');
    for (const side of ['', '-wal', '-shm'])
      tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188, contents: new Uint8Array(data) }, key + side);
    await new Promise((res, rej) => { tx.oncomplete = res; tx.onerror = () => rej(tx.error); });
    conn.close();
  }, STORE_DB, STORE_FILE, Array.from(bytes));
  await page.close();
}

async function storeKeys(page) {
  return page.evaluate(async (db) => {
    const open = indexedDB.open(db);
    const conn = await new Promise((res, rej) => { open.onsuccess = () => res(open.result); open.onerror = () => rej(open.error); });
    const tx = conn.transaction(['FILE_DATA'], 'readonly');
    const req = tx.objectStore('FILE_DATA').getAllKeys();
    const keys = await new Promise((res, rej) => { req.onsuccess = () => res(req.result); req.onerror = () => rej(req.error); });
    conn.close();
    return keys;
  }, STORE_DB);
}

const CASES = {
  async loads_and_draws_level_one(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    await page.goto(ctx.server.url);
    await firstFrame(page);
    const s = await state(page);
    check(s.level_number === 1 && !s.started, 'level 1 waits for a tap (state ' + JSON.stringify(s) + ')');
    await new Promise((r) => setTimeout(r, 1500));
    const img = await screenshot(page, 'level-start');
    check(img.width === 1170 && img.height === 2532, 'the screenshot has the phone\'s 1170x2532 pixels');
    const variety = colourVariety(img, 0.1, 0.2, 0.9, 0.8);
    check(variety > 40, 'the middle of the screen shows a drawn scene (' + variety + ' colours)');
  },

  async fills_the_phone_screen_without_scrolling(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    await page.goto(ctx.server.url);
    await firstFrame(page);
    const m = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      const meta = document.querySelector('meta[name=viewport]').content;
      window.scrollTo(0, 500);
      return { w: r.width, h: r.height, bw: c.width, bh: c.height, meta, scrollY: window.scrollY,
               touchAction: getComputedStyle(c).touchAction, select: getComputedStyle(document.body).userSelect,
               manifest: !!document.querySelector('link[rel=manifest]') };
    });
    check(m.w === 390 && m.h === 844, 'the canvas covers the 390x844 viewport (' + m.w + 'x' + m.h + ')');
    check(m.bw === 1170 && m.bh === 2532, 'the canvas draws at the device pixel ratio (' + m.bw + 'x' + m.bh + ')');
    check(/user-scalable=no/.test(m.meta) && /width=device-width/.test(m.meta), 'the viewport meta forbids zoom');
    check(m.scrollY === 0, 'the page does not scroll');
    check(m.touchAction === 'none' && m.select === 'none', 'touches and selection are the game\'s');
    check(m.manifest, 'the page names its web app manifest');
    // Rotation: the canvas follows the new viewport at the same pixel ratio.
    await page.setViewport({ ...PHONE, width: 844, height: 390, isLandscape: true });
    await waitFor(page, 'the canvas to follow the rotation', () => {
      const c = document.getElementById('canvas');
      return c.width === 2532 && c.height === 1170;
    }, 10000);
  },

  async tap_starts_play(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    await page.goto(ctx.server.url);
    await firstFrame(page);
    await tapToStart(page);
    await new Promise((r) => setTimeout(r, 1000));
    await screenshot(page, 'hud-after-tap');
    const s = await state(page);
    check(s.started && !s.won && !s.lost, 'level 1 is being played after the tap (' + JSON.stringify(s) + ')');
  },

  async touch_drag_moves_the_player(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    await page.goto(ctx.server.url);
    await firstFrame(page);
    await tapToStart(page);
    // A finger down in the lower half, dragged up and held there for three seconds.
    const x = PHONE.width / 2, y = PHONE.height * 0.7;
    await page.touchscreen.touchStart(x, y);
    for (let i = 1; i <= 10; i++) {
      await page.touchscreen.touchMove(x, y - 6 * i);
      await new Promise((r) => setTimeout(r, 30));
    }
    for (let i = 0; i < 30; i++) {
      await page.touchscreen.touchMove(x + (i % 2), y - 60);
      await new Promise((r) => setTimeout(r, 100));
    }
    await screenshot(page, 'drag-mid-play');
    await page.touchscreen.touchEnd();
    const lines = await report(page);
    const last = lines[lines.length - 1];
    check(last && typeof last.player_path_m === 'number', 'the report says how far the player walked (' +
          JSON.stringify(last) + ')');
    check(last.player_path_m > 3, 'the drag moved the player more than 3 m (' + last.player_path_m + ' m)');
    check(last.input === 'touch', 'the report names touch as the input (' + last.input + ')');
  },

  async hidden_tab_pauses(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    await page.goto(ctx.server.url);
    await firstFrame(page);
    await tapToStart(page);
    // The tab goes to the background (visibilitychange with document.hidden).
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await waitFor(page, 'the game to pause', () => window.havoc.state().paused, 5000);
    const before = (await report(page)).pop().sim_seconds;
    await new Promise((r) => setTimeout(r, 1500));
    const after = (await report(page)).pop().sim_seconds;
    check(Math.abs(after - before) < 1e-6, 'game time stands still while the tab is hidden (' + before + ' -> ' + after + ')');
    // Back in front: the pause menu is up and stays until the player resumes.
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await new Promise((r) => setTimeout(r, 1500));
    const img = await screenshot(page, 'paused-after-hidden-tab');
    check((await state(page)).paused, 'the game is still paused when the tab is shown again');
    const variety = colourVariety(img, 0.1, 0.2, 0.9, 0.8);
    check(variety > 10, 'the shown tab draws the game under its pause menu (' + variety + ' colours)');
  },

  async autoplay_win_matches_native(ctx) {
    await compareWithNative(ctx, 'win', 'win');
  },

  async autoplay_lose_matches_native(ctx) {
    await compareWithNative(ctx, 'lose', 'loss');
  },

  async progress_survives_a_reload(ctx) {
    const { page } = await autoplay(ctx, 'win', 3);
    await waitFor(page, 'the save to reach IndexedDB', () => !window.havoc.state().saving, 10000);
    await page.goto(ctx.server.url);
    await firstFrame(page);
    const s = await state(page);
    check(s.level_number === 2, 'the reloaded page resumes at level 2 (state ' + JSON.stringify(s) + ')');
    const lines = await report(page);
    check(lines.length === 1 && lines[0].level_number === 2, 'the report of the reloaded page is at level 2');
  },

  async second_load_plays_offline(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    await page.goto(ctx.server.url);
    await firstFrame(page);
    await waitFor(page, 'the service worker to keep the site', async () => {
      if (!navigator.serviceWorker.controller) return false;
      const names = await caches.keys();
      const name = names.find((n) => n.indexOf('gallery-havoc-') === 0);
      if (!name) return false;
      const cache = await caches.open(name);
      return (await cache.keys()).length >= 10;
    }, 60000);
    await ctx.server.stop();
    const again = page;
    await again.reload().catch(() => {});
    await firstFrame(again);
    // Every file of the game came through the service worker (the server is gone anyway).
    const served = await again.evaluate(() => performance.getEntriesByType('resource')
      .filter((e) => /havoc\.(js|wasm|data)$/.test(e.name)).map((e) => [e.name.split('/').pop(), e.workerStart > 0]));
    check(served.length === 3 && served.every((s) => s[1]), 'the service worker served the game (' + JSON.stringify(served) + ')');
    await tapToStart(again);
    const s = await state(again);
    check(s.level_number === 1 && s.started, 'the game plays from the cache with the server gone');
  },

  async nonsense_query_plays_on_defaults(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    await page.goto(ctx.server.url + '?seed=banana&autoplay=maybe&attempts=-3&zoom=9&show-fps=perhaps');
    await firstFrame(page);
    const messages = await page.evaluate(() => window.havoc.messages());
    for (const key of ['seed=banana', 'autoplay=maybe', 'attempts=-3', 'zoom=9', 'show-fps=perhaps'])
      check(messages.some((m) => m.indexOf('Ignoring ?' + key) === 0), 'the page says ?' + key + ' is ignored (' +
            JSON.stringify(messages) + ')');
    const s = await state(page);
    check(s.level_number === 1 && !s.autoplay_done && !s.started, 'the game waits for a tap as usual');
    await tapToStart(page);
  },

  async damaged_store_is_moved_aside(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    await page.goto(ctx.server.url);
    await firstFrame(page);
    await page.close();
    await damageStoreFiles(ctx, Buffer.from('this is not an SQLite database, just damage '.repeat(200)));
    const again = await phonePage(ctx.browser, ctx);
    const warnings = [];
    again.on('console', (m) => { if (/^warn/.test(m.type())) warnings.push(m.text()); });
    await again.goto(ctx.server.url);
    await firstFrame(again);
    check(warnings.some((w) => /prefs\.sqlite could not be read .*moved it to/.test(w)),
          'the damaged store is moved aside with a warning (' + JSON.stringify(warnings) + ')');
    await tapToStart(again);
    await waitFor(again, 'the moved file to reach IndexedDB', () => !window.havoc.state().saving, 10000);
    const keys = await storeKeys(again);
    check(keys.some((k) => k.indexOf(STORE_FILE + '.corrupt-') === 0) && keys.indexOf(STORE_FILE) >= 0,
          'IndexedDB keeps the damaged file beside a fresh store (' + JSON.stringify(keys) + ')');
  },

  async no_indexeddb_plays_on_defaults(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    await page.evaluateOnNewDocument(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
    await page.goto(ctx.server.url);
    await firstFrame(page);
    const messages = await page.evaluate(() => window.havoc.messages());
    check(messages.some((m) => /Saved progress cannot be kept in this browser \(this browser offers no IndexedDB\)/.test(m)),
          'the page says progress cannot be kept (' + JSON.stringify(messages) + ')');
    await tapToStart(page);
  },

  async refused_sound_plays_on_silently(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    // The browser keeps every audio context suspended and refuses to resume it.
    await page.evaluateOnNewDocument(() => {
      for (const C of [window.AudioContext, window.webkitAudioContext].filter(Boolean)) {
        Object.defineProperty(C.prototype, 'state', { configurable: true, get: () => 'suspended' });
        C.prototype.resume = () => Promise.reject(new DOMException('The sound is not allowed', 'NotAllowedError'));
      }
    });
    const warnings = [];
    page.on('console', (m) => { if (/^warn/.test(m.type())) warnings.push(m.text()); });
    await page.goto(ctx.server.url);
    await firstFrame(page);
    await tapToStart(page);
    for (let i = 0; i < 20 && !warnings.some((w) => /refused to start the sound .*playing on without it/.test(w)); i++)
      await new Promise((r) => setTimeout(r, 100));
    check(warnings.some((w) => /refused to start the sound .*playing on without it/.test(w)),
          'the console says the sound was refused (' + JSON.stringify(warnings) + ')');
    await new Promise((r) => setTimeout(r, 1000));
    const s = await state(page);
    check(s.started && !s.won && !s.lost, 'the game plays on without sound (' + JSON.stringify(s) + ')');
  },

  async full_storage_is_said_on_the_page(ctx) {
    const page = await phonePage(ctx.browser, ctx);
    const cdp = await page.createCDPSession();
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: ctx.server.url.replace(/\/$/, ''), quotaSize: 1 });
    // A full store fails the writes with an error in the console, which is the point here.
    ctx.allowErrors = /Saving to IndexedDB failed/;
    await page.goto(ctx.server.url);
    await firstFrame(page);
    await tapToStart(page);
    await waitFor(page, 'the page to say the progress could not be saved', () =>
      window.havoc.messages().some((m) => m.indexOf('Your progress could not be saved') === 0), 20000);
    const s = await state(page);
    check(s.started, 'the game plays on');
  },

  async no_webgl2_is_said_on_the_page(ctx) {
    await ctx.browser.close();
    ctx.browser = await launch(ctx.profile, ['--disable-webgl2']);
    const page = await phonePage(ctx.browser, ctx);
    await page.goto(ctx.server.url);
    await waitFor(page, 'the page to say WebGL 2 is missing', () =>
      window.havoc.messages().some((m) => /WebGL 2/.test(m)), 20000);
  },
};

async function main() {
  const name = process.argv[2];
  // The DevTools connection does not keep Node running: once the site server is stopped, only
  // this timer does. Should Node still run out of things to wait for, that is a failure, never a
  // silent pass.
  const keepAlive = setInterval(() => {}, 1000);
  let verdict = false;
  process.on('beforeExit', () => {
    if (verdict) return;
    verdict = true;
    console.log('FAIL ' + name + ': the test stopped without an answer (the page went away?)');
    process.exit(1);
  });
  const test = CASES[name];
  if (!test) {
    console.error('usage: browser_test.js CASE; cases: ' + Object.keys(CASES).join(', '));
    process.exit(2);
  }
  for (const [v, what] of [[SITE, 'HAVOC_SITE'], [SOURCE, 'HAVOC_SOURCE']])
    if (!v) { console.error(what + ' is not set'); process.exit(2); }
  const ctx = { errors: [], profile: fs.mkdtempSync(path.join(os.tmpdir(), 'havoc-chromium-')) };
  let failed = null;
  try {
    ctx.server = await Server.start();
    ctx.browser = await launch(ctx.profile);
    let timer;
    const limit = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Failure('the case took longer than 8 minutes')), 480000);
    });
    try {
      await Promise.race([test(ctx), limit]);
    } finally {
      clearTimeout(timer);
    }
    const errors = ctx.errors.filter((e) => !(ctx.allowErrors && ctx.allowErrors.test(e)));
    check(errors.length === 0, 'no console errors, but: ' + errors.join(' | '));
  } catch (e) {
    failed = e;
  } finally {
    if (ctx.browser) await ctx.browser.close().catch(() => {});
    if (ctx.server) await ctx.server.stop();
    fs.rmSync(ctx.profile, { recursive: true, force: true });
  }
  verdict = true;
  clearInterval(keepAlive);
  if (failed) {
    console.log('FAIL ' + name + ': ' + (failed instanceof Failure ? failed.message : failed.stack));
    process.exit(1);
  }
  console.log('PASS ' + name);
}

main();
