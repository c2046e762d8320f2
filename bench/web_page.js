// The browser build in headless chromium on this machine (software WebGL 2, SwiftShader):
// time from navigation to the game's first frame (median of 5 fresh visits, against a bare
// page that clears a WebGL 2 canvas once, and against the 1 s goal), and frames per second of
// Level1 in play (the autoplay player steering, the camera moving) in a phone viewport at device
// pixel ratio 1 and 2 (goal: at least 55 at 1). BENCH lines on standard output.
//
//   node bench/web_page.js [BUILD_DIR]        BUILD_DIR defaults to build/web
'use strict';
const path = require('path');
const b = require('../tests/web/browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => xs.slice().sort((x, y) => x - y)[Math.floor(xs.length / 2)];
// A ratio's name says which way is better, as bench/BenchReport.h does: `_over_` larger is worse.
const bench = (name, value, unit) => console.log(`BENCH ${name} ${Number(value).toFixed(unit === 'ms' ? 0 : 2)} ${unit}`);

const BARE = 'data:text/html,' + encodeURIComponent(
  '<canvas id=c style="position:fixed;inset:0;width:100vw;height:100vh"></canvas><script>' +
  'const gl=document.getElementById("c").getContext("webgl2");gl.clearColor(0.3,0.5,0.8,1);' +
  'gl.clear(gl.COLOR_BUFFER_BIT);requestAnimationFrame(()=>{window.firstFrame=performance.now();});</script>');

async function firstFrames(browser, url, probe, runs) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.createBrowserContext(); // nothing cached from the last visit
    const page = await context.newPage();
    await page.setViewport(b.PHONE);
    await page.goto(url, { waitUntil: 'load', timeout: 60000 });
    await page.waitForFunction(probe, { timeout: 60000, polling: 10 });
    times.push(await page.evaluate(probe));
    await context.close();
  }
  return median(times);
}

async function framesPerSecond(url, ratio) {
  const browser = await b.launch();
  const page = await browser.newPage();
  await page.setViewport({ ...b.PHONE, deviceScaleFactor: ratio });
  await b.openGame(page, url);
  await page.waitForFunction(() => JSON.parse(gym.command('scene?')).scene === 'Level1', { polling: 50 });
  await page.touchscreen.tap(195, 640); // the main menu's tap starts play
  await page.evaluate(() => gym.command('autoplay on'));
  await sleep(2000);
  const f0 = await page.evaluate(() => gym.frames()), t0 = Date.now();
  await sleep(6000);
  const f1 = await page.evaluate(() => gym.frames()), t1 = Date.now();
  await browser.close();
  return (f1 - f0) / ((t1 - t0) / 1000);
}

(async () => {
  const site = path.resolve(process.argv[2] || path.join(b.ROOT, 'build', 'web'));
  const server = await b.serve(site);
  const browser = await b.launch();
  try {
    const game = await firstFrames(browser, server.url, 'window.gym && gym.firstFrameAt && gym.firstFrameAt()', 5);
    const bare = await firstFrames(browser, BARE, 'window.firstFrame', 5);
    bench('web_first_frame', game, 'ms');
    bench('web_first_frame_bare_page', bare, 'ms');
    bench('web_first_frame_over_bare', game / bare, 'x'); // larger is worse
    bench('web_first_frame_over_goal', game / 1000, 'x'); // at most 1: within the 1 s goal
    await browser.close();
    const one = await framesPerSecond(server.url, 1);
    const two = await framesPerSecond(server.url, 2);
    bench('web_level1_fps_dpr1', one, 'fps');
    bench('web_level1_fps_dpr2', two, 'fps');
    // The frame's length against the goal's (1/55 s): at most 1 when the goal is met.
    bench('web_level1_frame_dpr1_over_goal', 55 / one, 'x');
  } finally {
    if (browser.connected) await browser.close();
    server.close();
  }
})().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
