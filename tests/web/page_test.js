// The browser build in a phone-sized headless chromium (390 x 844 CSS pixels at device pixel
// ratio 2, touch): one case per run, named on the command line (ctest runs each as
// web.browser.CASE). The game's state is read through the page's hook gym.command, which
// answers as the headless driver does (docs/driver.md).
//
//   node tests/web/page_test.js CASE [BUILD_DIR]      BUILD_DIR defaults to build/web
'use strict';
const assert = require('assert/strict');
const path = require('path');
const b = require('./browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function gameTime(page) {
  return (await b.command(page, 'frames 0')).time;
}
async function runnerPosition(page) {
  return (await b.command(page, 'get Runner')).position;
}
// Waits until `probe` returns true, polling the page every 50 ms.
async function until(what, probe, ms = 10000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await probe()) return;
    await sleep(50);
  }
  throw new Error('timed out: ' + what);
}
// Distinct colours in a PNG screenshot, sampled (a blank or one-colour page has one or two).
function distinctColours(png) {
  const { inflateSync } = require('zlib');
  let at = 8, width = 0, height = 0, idat = [];
  while (at < png.length) {
    const len = png.readUInt32BE(at), type = png.toString('ascii', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') { width = body.readUInt32BE(0); height = body.readUInt32BE(4); }
    if (type === 'IDAT') idat.push(body);
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * 4 + 1; // puppeteer writes 8-bit RGBA rows
  const seen = new Set();
  for (let y = 0; y < height; y += 7) {
    if (raw[y * stride] !== 0) continue; // only unfiltered rows are read directly
    for (let x = 0; x < width; x += 7) {
      const i = y * stride + 1 + x * 4;
      seen.add((raw[i] >> 3) << 10 | (raw[i + 1] >> 3) << 5 | (raw[i + 2] >> 3));
    }
  }
  return seen.size;
}
// The game's page in a phone viewport; the console must stay silent on a normal run.
async function withGame(site, body, viewport = b.PHONE) {
  const server = await b.serve(site);
  const browser = await b.launch();
  try {
    const page = await b.phonePage(browser, viewport);
    await b.openGame(page, server.url);
    await until('the level is loaded', async () => (await b.command(page, 'scene?')).scene === 'Level1');
    await body(page, server);
    assert.deepEqual(page.consoleLines, [], 'the console stays silent');
  } finally {
    await browser.close();
    server.close();
  }
}
// The main menu's tap that starts the level, in the middle of the lower screen.
async function startLevel(page) {
  assert.equal((await b.command(page, 'get GameManager GameManager.isGameStarted')).value, false);
  await page.touchscreen.tap(195, 640);
  await until('the level starts', async () => (await b.command(page, 'get GameManager GameManager.isGameStarted')).value === true);
}

// Two tabs of one browser: the second waits, saying why, while the first plays and saves;
// once the first is closed the second starts with everything the first saved, and saves.
// `withoutLocks`: a page without the browser's lock manager (plain http from another machine).
async function secondTabWaits(site, withoutLocks) {
  const server = await b.serve(site);
  const browser = await b.launch();
  try {
    const open = async () => {
      const page = await b.phonePage(browser);
      if (withoutLocks) await page.evaluateOnNewDocument(() => { delete Navigator.prototype.locks; });
      return page;
    };
    const first = await open();
    await b.openGame(first, server.url);
    if (withoutLocks) assert.equal(await first.evaluate(() => 'locks' in navigator), false);
    assert.deepEqual(await b.command(first, 'store CURRENT_LEVEL 3'), { ok: 'store' });
    await first.evaluate(() => gym.saved());

    const second = await open();
    await second.goto(server.url, { waitUntil: 'load' });
    await second.waitForFunction(() => gym.waitingForOtherTab(), { timeout: 60000 });
    const text = await second.$eval('#message', (e) => (e.offsetParent !== null ? e.textContent : ''));
    assert.match(text, /open in another tab/);
    // The first plays on and saves; the second has not started and writes nothing.
    assert.deepEqual(await b.command(first, 'store BALANCE 777'), { ok: 'store' });
    await first.evaluate(() => gym.saved());
    await sleep(1500);
    assert.equal(await second.evaluate(() => gym.firstFrameAt()), null, 'the second tab waits');
    assert.deepEqual(await b.command(first, 'store? BALANCE'), { store: 'BALANCE', value: 777 });
    assert.deepEqual(first.consoleLines, [], 'the first tab\'s console stays silent');

    await first.close();
    await second.waitForFunction('gym.firstFrameAt()', { timeout: 60000 });
    assert.equal(await second.evaluate(() => gym.waitingForOtherTab()), false);
    await until('the stored level is loaded', async () => (await b.command(second, 'scene?')).scene === 'Level3');
    assert.deepEqual(await b.command(second, 'store? BALANCE'), { store: 'BALANCE', value: 777 });
    assert.deepEqual(await b.command(second, 'store SOUND_ON 0'), { ok: 'store' });
    assert.equal(await second.evaluate(() => gym.saved()), true);
    await second.close();

    // A later visit finds both tabs' progress.
    const third = await open();
    await b.openGame(third, server.url);
    assert.equal(await third.evaluate(() => gym.waitingForOtherTab()), false);
    assert.deepEqual(await b.command(third, 'store? BALANCE'), { store: 'BALANCE', value: 777 });
    assert.deepEqual(await b.command(third, 'store? SOUND_ON'), { store: 'SOUND_ON', value: 0 });
    assert.deepEqual(second.consoleLines, [], 'the second tab\'s console stays silent');
    assert.deepEqual(third.consoleLines, []);
  } finally {
    await browser.close();
    server.close();
  }
}

const CASES = {
  async second_tab_waits(site) {
    await secondTabWaits(site, false);
  },
  async second_tab_waits_without_locks(site) {
    await secondTabWaits(site, true);
  },

  // The first frame is drawn and shows the game (many colours, not a blank page).
  async first_frame(site) {
    await withGame(site, async (page) => {
      assert.equal(await page.evaluate(() => !!gym.unsupported), false);
      assert.equal((await b.command(page, 'scene?')).scene, 'Level1');
      await page.waitForFunction('gym.frames() > 10');
      const shot = await page.screenshot({ type: 'png' });
      const colours = distinctColours(shot);
      assert.ok(colours > 40, `the screenshot shows the game (${colours} colours)`);
      const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
      assert.deepEqual(size, [780, 1688], 'the canvas has the device pixels (ratio 2)');
    });
  },

  // A tap starts the level; a touch drag then steers the runner.
  async touch_drag_moves_runner(site) {
    await withGame(site, async (page) => {
      await startLevel(page);
      const before = await runnerPosition(page);
      await page.touchscreen.touchStart(195, 620);
      for (let i = 1; i <= 10; ++i) {
        await page.touchscreen.touchMove(195, 620 - 8 * i);
        await sleep(30);
      }
      await sleep(800);
      const during = await runnerPosition(page);
      await page.touchscreen.touchEnd();
      const moved = Math.hypot(during[0] - before[0], during[2] - before[2]);
      assert.ok(moved > 0.5, `the runner walked (${moved.toFixed(2)} m)`);
      assert.ok(Math.abs(during[2] - before[2]) > Math.abs(during[0] - before[0]), `up the screen walks along z (${before} to ${during})`);
      await sleep(300);
      const after = await runnerPosition(page);
      await sleep(300);
      const still = await runnerPosition(page);
      assert.ok(Math.hypot(still[0] - after[0], still[2] - after[2]) < 0.05, 'letting go stops it');
    });
  },

  // The sound switch pressed in play is stored on IndexedDB and read back after a reload.
  async reload_keeps_store(site) {
    await withGame(site, async (page) => {
      assert.equal((await b.command(page, 'get UI/MainMenuView/Sound/Caption UiText.text')).value, 'SOUND: ON');
      const s = 390 / 1080; // the UI's reference width is 1080
      await page.touchscreen.tap(390 - (40 + 165) * s, (60 + 48) * s);
      await until('the switch turns the sound off', async () => (await b.command(page, 'store? SOUND_ON')).value === 0);
      await page.evaluate(() => gym.saved());
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction('window.gym && gym.firstFrameAt()', { timeout: 60000 });
      await until('the level is loaded', async () => (await b.command(page, 'scene?')).scene === 'Level1');
      assert.equal((await b.command(page, 'store? SOUND_ON')).value, 0);
      assert.equal((await b.command(page, 'get UI/MainMenuView/Sound/Caption UiText.text')).value, 'SOUND: OFF');
    });
  },

  // Storage that refuses the write: the save is not acknowledged, the cannot-save problem is
  // shown (and said once in the log), and once storage works again the next flush carries it.
  async failed_flush_is_not_acknowledged(site) {
    await withGame(site, async (page) => {
      await page.evaluate(() => {
        window.realPut = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function () { throw new DOMException('the disk is full', 'QuotaExceededError'); };
      });
      const s = 390 / 1080;
      await page.touchscreen.tap(390 - (40 + 165) * s, (60 + 48) * s); // the menu's sound switch saves
      await until('the switch turns the sound off', async () => (await b.command(page, 'store? SOUND_ON')).value === 0);
      const refused = await page.evaluate(() => gym.saved().then(() => 'saved', (e) => e.message));
      assert.match(refused, /could not be written to the browser's storage \(QuotaExceededError\)/);
      const log = await page.evaluate(() => gym.log.join('\n'));
      assert.equal(log.split('QuotaExceededError').length - 1, 1, 'said once in the log');
      await page.evaluate(() => { IDBObjectStore.prototype.put = window.realPut; });
      await until('a retry writes it', () => page.evaluate(() => gym.saved().then(() => true, () => false)),
                  3 * 2000);
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction('window.gym && gym.firstFrameAt()', { timeout: 60000 });
      assert.equal((await b.command(page, 'store? SOUND_ON')).value, 0);
    });
  },

  // After the first visit the service worker serves the page: it plays with the network gone.
  async offline_after_first_visit(site) {
    await withGame(site, async (page) => {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.setOfflineMode(true);
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction('window.gym && gym.firstFrameAt()', { timeout: 60000 });
      await until('the level is loaded offline', async () => (await b.command(page, 'scene?')).scene === 'Level1');
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'served by the worker');
    });
  },

  // A hidden page (the tab put away) stops game time; it goes on when the page is shown.
  async hidden_page_stops_time(site) {
    await withGame(site, async (page) => {
      await startLevel(page);
      const setHidden = (hidden) => page.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await setHidden(true);
      // The game takes the hidden window in its next frame, which may come late on a busy
      // machine (one frame of up to 0.1 s): wait for that frame before measuring.
      let t0 = await gameTime(page);
      await until('the game takes the hidden page', async () => {
        await sleep(250);
        const t = await gameTime(page);
        const still = t === t0;
        t0 = t;
        return still;
      });
      await sleep(1000);
      assert.equal(await gameTime(page), t0, 'no game time passes while hidden');
      await setHidden(false);
      await sleep(1000);
      assert.ok((await gameTime(page)) > t0 + 0.3, 'game time goes on once shown');
    });
  },

  // Turning the phone: the canvas and the game follow the new shape.
  async rotation_resizes(site) {
    await withGame(site, async (page) => {
      await page.setViewport({ ...b.PHONE, width: 844, height: 390 });
      await until('the canvas follows', () => page.evaluate(() => document.getElementById('canvas').width === 1688));
      await page.waitForFunction('gym.frames() > 0');
      await sleep(200);
      const f = await b.command(page, 'frames 1'); // the game's input reads the window's size
      assert.ok(f.frame > 0);
      const colours = distinctColours(await page.screenshot({ type: 'png' }));
      assert.ok(colours > 40, `landscape shows the game (${colours} colours)`);
    });
  },

  // Without WebGL 2 the page says so instead of staying blank.
  async no_webgl2_message(site) {
    const server = await b.serve(site);
    const browser = await b.launch();
    try {
      const page = await b.phonePage(browser);
      await page.evaluateOnNewDocument(() => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
        };
      });
      await page.goto(server.url, { waitUntil: 'load' });
      await page.waitForFunction('window.gym && gym.unsupported');
      const text = await page.$eval('#message', (e) => (e.offsetParent !== null ? e.textContent : ''));
      assert.match(text, /needs WebGL 2/);
      assert.deepEqual(page.consoleLines, []);
    } finally {
      await browser.close();
      server.close();
    }
  },
};

(async () => {
  const name = process.argv[2];
  const site = path.resolve(process.argv[3] || path.join(b.ROOT, 'build', 'web'));
  if (!CASES[name]) {
    console.error('usage: page_test.js CASE [BUILD_DIR]; cases: ' + Object.keys(CASES).join(' '));
    process.exit(2);
  }
  await CASES[name](site);
  console.log('ok ' + name);
})().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
