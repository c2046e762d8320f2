// Plays Level1 in the browser build, in a phone-sized headless chromium, from the main menu to
// the win screen, and writes screenshots along the way (not a test: a person looks at them).
// The menu is tapped and the runner steered by real touches first; the autoplay player
// (gym.command "autoplay on", docs/driver.md) then plays on until the win screen shows.
//
//   node tests/web/play_level1.js OUT_DIR [BUILD_DIR]
'use strict';
const fs = require('fs');
const path = require('path');
const b = require('./browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

(async () => {
  const out = path.resolve(process.argv[2] || 'web-play');
  const site = path.resolve(process.argv[3] || path.join(b.ROOT, 'build', 'web'));
  fs.mkdirSync(out, { recursive: true });
  const server = await b.serve(site);
  const browser = await b.launch();
  const page = await b.phonePage(browser);
  const shot = async (name) => { await page.screenshot({ path: path.join(out, name + '.png') }); console.log('wrote ' + name + '.png'); };
  const cmd = (line) => b.command(page, line);
  try {
    await b.openGame(page, server.url);
    while ((await cmd('scene?')).scene !== 'Level1') await sleep(50);
    await sleep(500);
    await shot('1-menu-portrait');
    await page.touchscreen.tap(195, 640);
    await sleep(500);
    const start = (await cmd('get Runner')).position;
    // Steer left and up toward the drink zone with a finger, as a player would.
    await page.touchscreen.touchStart(195, 650);
    for (let i = 1; i <= 12; ++i) { await page.touchscreen.touchMove(195 - 6 * i, 650 - 4 * i); await sleep(25); }
    await sleep(1500);
    await shot('2-touch-steering');
    await page.touchscreen.touchEnd();
    const moved = (await cmd('get Runner')).position;
    console.log(`touch steering moved the runner from [${start}] to [${moved}]`);
    // The autoplay player plays on; game time runs inside the command (fast), the page draws
    // between the commands.
    await cmd('autoplay on');
    await cmd('events on');
    let won = false;
    for (let s = 0; s < 3600 && !won; s += 1) {
      // The autoplay player lets go once the level is won, before it would press the button.
      won = (await page.evaluate(() => gym.command('seconds 1'))).includes('"event":"OnLevelSuccess"');
      if (s % 120 === 0) {
        console.log(`t=${s}s`, JSON.stringify(await cmd('scene?')));
        if (s === 240) { await sleep(300); await shot('3-play-portrait'); }
      }
    }
    await cmd('autoplay off');
    await cmd('events off');
    if (!won) throw new Error('the level was not won in an hour of game time');
    while (!(await cmd('get UI/WinView')).active) await sleep(100);
    await sleep(1000);
    console.log('the win screen shows at', JSON.stringify(await cmd('frames 0')));
    await shot('4-win-portrait');
    await page.setViewport({ ...b.PHONE, width: 844, height: 390 });
    await sleep(800);
    await shot('5-win-landscape');
    // The win button, pressed by a tap where it is drawn, goes on to level 2.
    const press = await cmd('press UI/WinView/Button');
    console.log('win button:', JSON.stringify(press));
    await sleep(1500);
    console.log(JSON.stringify(await cmd('get GameManager GameManager.currentLevel')));
    await shot('6-next-level-landscape');
    console.log('console:', JSON.stringify(page.consoleLines));
  } finally {
    await browser.close();
    server.close();
  }
})().catch((e) => {
  console.error(e.stack || String(e));
  process.exit(1);
});
