#!/usr/bin/env node
// Figures of the browser version, measured in headless Chromium with software WebGL
// (SwiftShader) on the 390x844 phone screen at device pixel ratio 3 that the browser tests use:
//
//   transfer   bytes the first load fetches (gzip, as the site server sends them)
//   first      navigation to the first drawn frame, fresh cache: desktop CPU and 4x throttled
//   frame      the game's work per frame (input, step, draw) on the heaviest level while it is
//              played with the keyboard, 4x throttled; and frames per second unthrottled
//   switch     Continue and Retry to the first drawn frame of the next level, 4x throttled
//
//   node bench/web_bench.js SITE_URL [--runs N] [--level I]
// (scripts/web-bench.sh builds, serves and runs it, and adds the native level switch.)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const args = process.argv.slice(2);
const url = args[0];
const opt = (name, d) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : d; };
const runs = +opt('--runs', 5);
const heaviest = +opt('--level', 0);

function chromium() {
  if (process.env.HAVOC_CHROMIUM) return process.env.HAVOC_CHROMIUM;
  return fs.existsSync('/usr/lib/chromium/chromium') ? '/usr/lib/chromium/chromium' : 'chromium';
}

function pct(values, p) {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? v[Math.min(v.length - 1, Math.floor(p * v.length))] : NaN;
}
const median = (v) => pct(v, 0.5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A fresh browser profile per measurement: nothing cached, no service worker yet.
async function withPage(throttle, fn) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'havoc-bench-'));
  const browser = await puppeteer.launch({
    executablePath: chromium(), headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
           '--autoplay-policy=no-user-gesture-required'],
  });
  try {
    const page = await browser.newPage();
    await page.emulate({ viewport: PHONE, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
    const cdp = await page.createCDPSession();
    await page.goto('about:blank');
    if (throttle > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
    return await fn(page, cdp);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function firstFrame(page) {
  await page.waitForFunction(() => window.havoc && window.havoc.firstFrameMs !== null, { timeout: 120000, polling: 50 });
  return page.evaluate(() => window.havoc.firstFrameMs);
}

async function transfer() {
  return withPage(1, async (page, cdp) => {
    await cdp.send('Network.enable');
    const sizes = new Map();
    cdp.on('Network.responseReceived', (e) => sizes.set(e.requestId, { url: e.response.url, bytes: 0 }));
    cdp.on('Network.loadingFinished', (e) => { if (sizes.has(e.requestId)) sizes.get(e.requestId).bytes = e.encodedDataLength; });
    await page.goto(url);
    await firstFrame(page);
    await sleep(3000);  // the service worker's own fetches of the same files are not the first load's
    const files = [...sizes.values()].filter((f) => f.url.startsWith(url));
    return { total: files.reduce((a, f) => a + f.bytes, 0), files };
  });
}

async function firstFrames(throttle) {
  const out = [];
  for (let i = 0; i < runs; i++) out.push(await withPage(throttle, async (page) => { await page.goto(url); return firstFrame(page); }));
  return out;
}

// The heaviest level played with the keyboard (tap to start, then a walk around the room).
async function framesOnHeaviest(throttle, seconds) {
  return withPage(throttle, async (page) => {
    await page.goto(url + '?level-index=' + heaviest);
    await firstFrame(page);
    await sleep(1000);
    await page.touchscreen.tap(PHONE.width / 2, PHONE.height * 0.7);
    await page.waitForFunction(() => window.havoc.state().started, { timeout: 20000 });
    const start = await page.evaluate(() => [window.havoc.frameWorkMs.length, performance.now()]);
    const keys = ['ArrowUp', 'ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown', 'ArrowRight', 'ArrowUp'];
    const t0 = Date.now();
    for (let i = 0; Date.now() - t0 < seconds * 1000; i++) {
      const key = keys[i % keys.length];
      await page.keyboard.down(key);
      await sleep(900);
      await page.keyboard.up(key);
    }
    const work = await page.evaluate((from) => window.havoc.frameWorkMs.slice(from), start[0]);
    const elapsed = (await page.evaluate(() => performance.now())) - start[1];
    return { work, fps: work.length / (elapsed / 1000), state: await page.evaluate(() => window.havoc.state()) };
  });
}

async function levelSwitches(mode) {
  return withPage(4, async (page) => {
    await page.goto(url + '?autoplay=' + mode + '&seed=5&attempts=3');
    await firstFrame(page);
    await page.waitForFunction(() => window.havoc.state().autoplay_done, { timeout: 600000, polling: 200 });
    return page.evaluate(() => window.havoc.levelSwitchMs);
  });
}

async function main() {
  if (!url) {
    console.error('usage: web_bench.js SITE_URL [--runs N] [--level I]');
    process.exit(2);
  }
  const f = (v) => v.toFixed(1);
  const t = await transfer();
  console.log('transfer (gzip) of the first load: ' + (t.total / 1048576).toFixed(2) + ' MiB (' + t.total + ' bytes)');
  for (const file of t.files.sort((a, b) => b.bytes - a.bytes)) console.log('  ' + String(file.bytes).padStart(9) + '  ' + file.url.slice(url.length));
  for (const throttle of [1, 4]) {
    const v = await firstFrames(throttle);
    console.log('first drawn frame' + (throttle > 1 ? ' at ' + throttle + 'x CPU throttle' : '') + ': median ' + f(median(v)) +
                ' ms, best ' + f(Math.min(...v)) + ' ms, worst ' + f(Math.max(...v)) + ' ms (' + v.map(f).join(', ') + ')');
  }
  const plain = await framesOnHeaviest(1, 8);
  console.log('heaviest level (root ' + heaviest + '), unthrottled: ' + f(plain.fps) + ' frames per second; work per frame p50 ' +
              f(pct(plain.work, 0.5)) + ' ms, p95 ' + f(pct(plain.work, 0.95)) + ' ms');
  const slow = await framesOnHeaviest(4, 12);
  console.log('heaviest level (root ' + heaviest + ') at 4x CPU throttle: ' + f(slow.fps) + ' frames per second; work per frame p50 ' +
              f(pct(slow.work, 0.5)) + ' ms, p95 ' + f(pct(slow.work, 0.95)) + ' ms, p99 ' + f(pct(slow.work, 0.99)) + ' ms (' +
              slow.work.length + ' frames)');
  for (const [mode, what] of [['win', 'Continue'], ['lose', 'Retry']]) {
    const v = await levelSwitches(mode);
    console.log(what + ' to the next level\'s first drawn frame at 4x CPU throttle: ' + v.map(f).join(', ') + ' ms');
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
