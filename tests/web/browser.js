// What the browser tests and benchmarks share: the page's server (tools/webserve.py, on
// 127.0.0.1 and a free port), Debian's chromium through puppeteer-core with software WebGL 2,
// and a phone-sized page whose console is watched.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const ROOT = path.resolve(__dirname, '..', '..');
const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

function chromiumPath() {
  for (const p of [process.env.CHROMIUM, '/usr/lib/chromium/chromium', '/usr/bin/chromium']) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error('chromium is not installed (tools/deps.sh installs it)');
}

// Serves `dir` and resolves with its address once the server says where it listens.
function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(ROOT, 'tools', 'webserve.py'), '--dir', dir, '--host', '127.0.0.1', '--port', '0'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /serving (http:\/\/\S+)/.exec(text);
      if (m) resolve({ url: m[1], close: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error('the page server ended (' + code + ')')));
  });
}

async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'gym-chromium-'));
  const args = ['--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', '--disable-default-apps', '--mute-audio', `--user-data-dir=${profile}`, ...extraArgs];
  // Chromium's sandbox cannot start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args,
                                           userDataDir: profile, protocolTimeout: 120000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page whose console messages and errors are gathered in page.consoleLines.
async function phonePage(browser, viewport = PHONE) {
  const page = await browser.newPage();
  page.consoleLines = [];
  page.on('console', (m) => page.consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.consoleLines.push(`pageerror: ${e.message}`));
  await page.setViewport(viewport);
  return page;
}

// Navigates and waits for the game's first frame; the milliseconds from navigation to it.
async function openGame(page, url, timeout = 60000) {
  await page.goto(url, { waitUntil: 'load', timeout });
  await page.waitForFunction('window.gym && (window.gym.unsupported || window.gym.firstFrameAt())', { timeout, polling: 20 });
  return page.evaluate(() => gym.firstFrameAt() - performance.timeOrigin + performance.timeOrigin - 0);
}

// One driver command through the page's hook: its JSON line(s), parsed.
async function command(page, line) {
  const text = await page.evaluate((l) => gym.command(l), line);
  const lines = text.split('\n').filter(Boolean).map((t) => JSON.parse(t));
  return lines[lines.length - 1];
}

module.exports = { ROOT, PHONE, serve, launch, phonePage, openGame, command };
