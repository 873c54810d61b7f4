// The sample game as a web page, played in Debian's headless Chromium: the
// page loads and shows the attic as the desktop build draws it, real clicks,
// drags and typing reach the game, a player outlives a reload of the page,
// and a page without its data says so.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';
import { readPng, pixelAt } from './png.mjs';
import { servePage } from './server.mjs';

const pageFolder = process.env.VARNOK_WEB_PAGE;
const linuxGame = process.env.VARNOK_DEMO_GAME;
const browserPath = process.env.VARNOK_WEB_BROWSER || '/usr/bin/chromium-headless-shell';

// Where the game's own parts sit on the 1024 x 768 canvas (as the desktop
// end-to-end tests have them).
const starCentre = { x: 182, y: 182 };
const keyShaft = { x: 230, y: 575 };
const lockBody = { x: 808, y: 475 };
const introMiddle = { x: 512, y: 300 };
const openDoor = { x: 722, y: 500 };
const studyThings = [{ x: 190, y: 334 }, { x: 446, y: 274 }, { x: 650, y: 444 }, { x: 560, y: 652 },
  { x: 128, y: 566 }, { x: 948, y: 474 }];
const globe = { x: 300, y: 465 };
const closeUpBack = { x: 512, y: 720 };
const MenuButton = (index) => ({ x: 512, y: 300 + 66 * index });
const PanelRow = (index) => ({ x: 512, y: 310 + 46 * index });
const newGame = 1, players = 2;

let browser;
let server;

before(async () => {
  assert.ok(pageFolder && fs.existsSync(path.join(pageFolder, 'index.html')), 'VARNOK_WEB_PAGE names no page');
  server = await servePage(pageFolder);
  // As root the browser's sandbox cannot start; WebGL 2 comes from ANGLE on
  // SwiftShader, the software renderer the headless shell carries.
  browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: 'shell',
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Runs `body` with a browser context of its own (its own IndexedDB, caches
// and local storage: no test sees another's saves), closed afterwards.
async function withContext(body) {
  const context = await browser.createBrowserContext();
  try {
    await body(context);
  } finally {
    await context.close();
  }
}

// A tab in `context`, on a 1024 x 808 view unless told otherwise: the canvas
// at its own size above the page's bar.
async function openTab(context, { preRun, url, viewport } = {}) {
  const page = await context.newPage();
  await page.setViewport(viewport || { width: 1024, height: 808, deviceScaleFactor: 1 });
  const game = new GameTab(page);
  if (preRun) await page.evaluateOnNewDocument(`window.varnokPreRun = ${preRun};`);
  await page.goto(url || server.url, { waitUntil: 'load' });
  return game;
}

// The game in one tab: what it printed to the console, and real input.
class GameTab {
  constructor(page) {
    this.page = page;
    this.lines = [];
    page.on('console', (message) => this.lines.push(message.text()));
    page.on('pageerror', (error) => this.lines.push('page error: ' + error.message));
  }
  log() { return this.lines.join('\n'); }
  async waitForLog(text, seconds = 60) {
    const deadline = Date.now() + seconds * 1000;
    while (!this.lines.some((line) => line.includes(text))) {
      if (Date.now() > deadline) assert.fail(`no "${text}" within ${seconds} s; the console said:\n${this.log()}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  async at(point) {
    const box = await this.page.$eval('#canvas', (canvas) => {
      const r = canvas.getBoundingClientRect();
      return { x: r.left, y: r.top, scale: r.width / 1024 };
    });
    return { x: box.x + point.x * box.scale, y: box.y + point.y * box.scale };
  }
  async click(point) {
    const p = await this.at(point);
    await this.page.mouse.move(p.x, p.y);
    await sleep(100);
    await this.page.mouse.click(p.x, p.y);
    await sleep(100);
  }
  async drag(from, via, to) {
    const mouse = this.page.mouse;
    const a = await this.at(from), b = await this.at(via), c = await this.at(to);
    await mouse.move(a.x, a.y);
    await sleep(100);
    await mouse.down();
    await sleep(100);
    await mouse.move(b.x, b.y, { steps: 4 });
    await sleep(100);
    await mouse.move(c.x, c.y, { steps: 12 });
    await sleep(200);
    await mouse.up();
    await sleep(100);
  }
  async wheel(point, notches) {
    const p = await this.at(point);
    await this.page.mouse.move(p.x, p.y);
    for (let n = 0; n < Math.abs(notches); ++n) {
      await this.page.mouse.wheel({ deltaY: notches > 0 ? -100 : 100 });
      await sleep(150);
    }
  }
  // The state of the browser's audio output the engine's OpenAL plays into.
  async soundState() {
    return this.page.evaluate(() => {
      const context = typeof AL !== 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx;
      return context ? context.state : 'none';
    });
  }
  async overlayText() {
    return this.page.$eval('#overlay', (overlay) => ({ shown: overlay.className !== 'hidden', text: overlay.innerText }));
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs before main in the page: start at `level`.
const startAt = (level) => `() => { ENV.VARNOK_START_LEVEL = ${JSON.stringify(level)}; }`;

// A recording of `frames` frames of `step` seconds each and no input at all,
// as VARNOK_RECORD writes one: the same steps on both sides, and no input of
// the window (the pointer entering the canvas) at a frame real time decides.
function fixedSteps(frames, step) {
  const hex = (value) => {
    // %a of a float widened to double, as the engine writes it.
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, Math.fround(value));
    const bits = view.getBigUint64(0);
    const exponent = Number((bits >> 52n) & 0x7ffn) - 1023;
    let mantissa = (bits & 0xfffffffffffffn).toString(16).padStart(13, '0').replace(/0+$/, '');
    return `0x1${mantissa ? '.' + mantissa : ''}p${exponent >= 0 ? '+' : ''}${exponent}`;
  };
  let text = `# Varnok input recording\n# ${frames} fixed steps, no input\n`;
  let time = Math.fround(0);
  for (let frame = 1; frame <= frames; ++frame) {
    time = Math.fround(time + Math.fround(step));
    text += `frame ${frame} ${hex(step)} ${hex(step)} ${hex(time)}\n`;
  }
  return text;
}

test('the page loads, and after fixed steps the attic is the desktop build\'s picture', async () => {
  const steps = fixedSteps(60, 0.016666);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'varnok-web-'));
  const linuxShot = path.join(scratch, 'attic-linux.png');
  fs.writeFileSync(path.join(scratch, 'steps.txt'), steps);
  const linuxRun = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', path.join(linuxGame, 'varnok')], {
    env: {
      ...process.env,
      VARNOK_START_LEVEL: 'assets/levels/attic',
      VARNOK_REPLAY: path.join(scratch, 'steps.txt'),
      VARNOK_SCREENSHOT: linuxShot,
      XDG_DATA_HOME: path.join(scratch, 'data'),
    },
    timeout: 120000,
  });
  assert.equal(linuxRun.status, 0, `the desktop run failed: ${linuxRun.stderr}`);

  await withContext(async (context) => {
    const started = Date.now();
    const tab = await openTab(context, {
      preRun: `() => {
        FS.writeFile('/steps.txt', ${JSON.stringify(steps)});
        ENV.VARNOK_START_LEVEL = 'assets/levels/attic';
        ENV.VARNOK_REPLAY = '/steps.txt';
        ENV.VARNOK_SCREENSHOT = '/attic-web.png';
      }`,
    });
    await tab.waitForLog('attic ready');
    console.log(`# the attic was ready ${(Date.now() - started) / 1000} s after the page was asked for`);
    await tab.page.waitForFunction(() => document.getElementById('message').textContent.includes('has ended'),
      { timeout: 120000 });
    const shot = await tab.page.evaluate(() => Array.from(FS.readFile('/attic-web.png')));
    const web = readPng(Buffer.from(shot));
    fs.writeFileSync(path.join(scratch, 'attic-web.png'), Buffer.from(shot));
    const linux = readPng(fs.readFileSync(linuxShot));
    assert.equal(web.width, linux.width);
    assert.equal(web.height, linux.height);
    const room = readPng(fs.readFileSync(path.join(linuxGame, 'assets/pictures/room.png')));
    let largest = 0, differing = 0, roomPixels = 0;
    for (let y = 0; y < linux.height; ++y) {
      for (let x = 0; x < linux.width; ++x) {
        const a = pixelAt(linux, x, y), b = pixelAt(web, x, y), r = pixelAt(room, x, y);
        let difference = 0, same = true;
        for (let c = 0; c < 3; ++c) {
          difference = Math.max(difference, Math.abs(a[c] - b[c]));
          same = same && Math.abs(r[c] - b[c]) <= 3;
        }
        largest = Math.max(largest, difference);
        if (difference > TOLERANCE) ++differing;
        if (same) ++roomPixels;
      }
    }
    const pixels = linux.width * linux.height;
    console.log(`# ${differing} of ${pixels} pixels differ by more than ${TOLERANCE}; the largest difference is ${largest}` +
      ` (pictures in ${scratch})`);
    // The attic is in the picture, so two blank pictures cannot pass for equal ones.
    assert.ok(roomPixels * 2 >= pixels, `${roomPixels} of ${pixels} pixels show the room`);
    assert.ok(differing * 1000 <= pixels, `${differing} of ${pixels} pixels differ`);
  });
});

// Two renderers draw the two pictures: Mesa's llvmpipe on the desktop and
// SwiftShader behind ANGLE in Chromium. They round blends and filtered samples
// each their own way: 6 % of the pixels came out 1 apart, 0.09 % 2 apart and
// about 190 (0.02 %) further, at the edges of the menu button's letters and
// in the dust's and the smoke's particles (62 at most). The tolerance is the
// Windows test's: a channel may be off by more than 2 on no more than 0.1 %
// of the pixels (786), which a frame too early or late (1.2 % of the pixels
// change from one frame to the next), a missing layer or a wrong blend exceeds.
const TOLERANCE = 2;

test('the whole game plays: intro, menu, both rooms, the close-up and the ending', async () => {
  await withContext(async (context) => {
    const tab = await openTab(context);
    await tab.waitForLog('subtitle intro_subtitle');
    // Browsers refuse sound until the player's first click or key.
    assert.equal(await tab.soundState(), 'suspended');
    await tab.click(introMiddle);
    await tab.waitForLog('intro over');
    // The output resumes a moment after the click (the browser's resume is asynchronous).
    for (let wait = 0; wait < 50 && (await tab.soundState()) !== 'running'; ++wait) await sleep(100);
    assert.equal(await tab.soundState(), 'running');
    await tab.waitForLog('menu ready');
    await tab.click(MenuButton(newGame));
    await tab.waitForLog('menu name');
    await tab.page.keyboard.press('Enter'); // the name offered
    await tab.waitForLog('new player Player 1');
    await tab.waitForLog('attic ready');
    await tab.click(starCentre);
    await tab.waitForLog('found star');
    await tab.drag(keyShaft, { x: keyShaft.x + 20, y: keyShaft.y }, lockBody);
    await tab.waitForLog('lock opened');
    await tab.click(openDoor);
    await tab.waitForLog('down to the study');
    await tab.waitForLog('study ready');
    // The globe's close-up: four notches in by a quarter each, one back out.
    await tab.click(globe);
    await tab.waitForLog('close-up open');
    await tab.wheel({ x: 512, y: 384 }, 4);
    await tab.wheel({ x: 512, y: 384 }, -1);
    await tab.click({ x: 512, y: 384 });
    await tab.waitForLog('close-up scale 3.25');
    await tab.click(closeUpBack);
    await tab.waitForLog('close-up closed');
    for (const thing of studyThings) await tab.click(thing);
    await tab.waitForLog('the story closes');
    await tab.waitForLog('ending ready');
    assert.ok(tab.log().includes('ending: Things found: 7 of 18'), tab.log());
    assert.ok(!/Error|page error/.test(tab.log()), tab.log());
  });
});

test('a click finds a thing, the key dragged onto the padlock opens it', async () => {
  await withContext(async (context) => {
    const tab = await openTab(context, { preRun: startAt('assets/levels/attic') });
    await tab.waitForLog('attic ready');
    const overlay = await tab.overlayText();
    assert.equal(overlay.shown, false, `the page still shows: ${overlay.text}`);
    await tab.click(starCentre);
    await tab.waitForLog('found star');
    await tab.waitForLog('counter: Found 1 of 12');
    await tab.drag(keyShaft, { x: keyShaft.x + 20, y: keyShaft.y }, lockBody);
    await tab.waitForLog('lock opened');
  });
});

// A tab smaller than the game on a screen of twice the density: the canvas
// fits the tab with its aspect kept, holds twice its size in pixels, and a
// click lands where the player sees it.
test('the canvas fits a small tab, sharp on a dense screen, and clicks land where they are seen', async () => {
  await withContext(async (context) => {
    const tab = await openTab(context, {
      preRun: startAt('assets/levels/attic'),
      viewport: { width: 800, height: 640, deviceScaleFactor: 2 },
    });
    await tab.waitForLog('attic ready');
    const canvas = await tab.page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return { width: c.width, height: c.height, cssWidth: r.width, cssHeight: r.height };
    });
    assert.deepEqual(canvas, { width: 1600, height: 1200, cssWidth: 800, cssHeight: 600 });
    await tab.click(starCentre);
    await tab.waitForLog('found star');
  });
});

test('a player typed into the name field is there after the page is reloaded, with what they found', async () => {
  await withContext(async (context) => {
    const tab = await openTab(context, { preRun: startAt('assets/levels/menu') });
    await tab.waitForLog('menu ready');
    await tab.click(MenuButton(newGame));
    await tab.waitForLog('menu name');
    // The offered name goes first. "é" is typed as a keyboard with that key
    // types it: a key whose press carries the letter as its text.
    for (let n = 0; n < 12; ++n) await tab.page.keyboard.press('Backspace');
    await tab.page.keyboard.type('Zo', { delay: 60 });
    await tab.page.keyboard.press('KeyE', { text: 'é' });
    await tab.page.keyboard.press('Enter');
    await tab.waitForLog('new player Zoé');
    await tab.waitForLog('attic ready');
    await tab.click(starCentre);
    await tab.waitForLog('counter: Found 1 of 12');
    // Reloaded at once, as a player would: leaving the page ends the game as
    // closing its window does, which saves the level's progress.
    tab.lines.length = 0;
    await tab.page.reload({ waitUntil: 'load' });
    await tab.waitForLog('menu ready, continue attic');
    await tab.click(MenuButton(players));
    await tab.waitForLog('menu profiles');
    await tab.click(PanelRow(0));
    await tab.waitForLog('player Zoé');
    await tab.click(PanelRow(1)); // "Back"
    await tab.click(MenuButton(0)); // "Continue"
    await tab.waitForLog('attic ready');
    assert.ok(tab.log().includes('counter: Found 1 of 12'), tab.log());
  });
});

// A stored file that no longer reads is set aside under its name + ".bad" and
// said so, as on the desktop, and the game starts. It is put in storage the
// way the page keeps files it could not write back before it was left.
test('a damaged stored file is set aside and the game starts', async () => {
  await withContext(async (context) => {
    const folder = '/saves/Varnok Sample Works/The Lantern House';
    const tab = await openTab(context, {
      preRun: `() => {
        localStorage.setItem('varnok-saves-journal:/',
          JSON.stringify({ ${JSON.stringify(folder + '/settings.json')}: btoa('{"volume": ') }));
        ENV.VARNOK_START_LEVEL = 'assets/levels/attic';
      }`,
    });
    await tab.waitForLog('attic ready');
    assert.ok(tab.log().includes('settings.json is damaged, it is kept as save/settings.json.bad'), tab.log());
    const aside = await tab.page.evaluate((name) => new TextDecoder().decode(FS.readFile(name)),
      folder + '/settings.json.bad');
    assert.equal(aside, '{"volume": ');
  });
});

// A data file the server lacks, or one cut short on the way: the page says
// the game could not be loaded, or the game's own error box does (its assets
// are damaged), never a blank canvas.
for (const [what, options, expected] of [
  ['missing', { missing: ['/game.data'] }, /could not be loaded/],
  ['damaged', { truncated: ['/game.data'] }, /could not be loaded|corrupted|damaged/],
]) {
  test(`a page whose data file is ${what} says so`, async () => {
    const broken = await servePage(pageFolder, options);
    try {
      await withContext(async (context) => {
        const tab = await openTab(context, { url: broken.url });
        await tab.page.waitForFunction(() => document.getElementById('overlay').className === 'error',
          { timeout: 30000 });
        const overlay = await tab.overlayText();
        assert.match(overlay.text, expected);
      });
    } finally {
      await broken.close();
    }
  });
}
