// The sample game in the browser against the desktop build, in one run:
// download sizes (gzip) of the page's files, the time from asking for the page
// to the data being loaded and to the attic being ready, and, with the attic
// running at 60 frames a second for a while, the processor time per second
// and per frame of headless Chromium (every one of its processes: the page,
// the GPU process with its software renderer, the browser) against the
// desktop build's process under Xvfb (whose GL is also software, Mesa's
// llvmpipe). Figures are printed, not judged.
//
//   node bench/web/frames.mjs <page-folder> <linux-game-folder> <browser> [seconds]
//
// (run through `make bench-web`; VARNOK_BENCH_SMOKE=1 makes it short).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';

const [pageFolder, linuxGame, browserPath, secondsArgument] = process.argv.slice(2);
const smoke = process.env.VARNOK_BENCH_SMOKE === '1';
const seconds = Number(secondsArgument || (smoke ? 2 : 10));
const warmup = smoke ? 1 : 3;
// puppeteer-core and the page server come with the browser tests' packages.
const tests = path.join(path.dirname(new URL(import.meta.url).pathname), '../../tests/web');
const puppeteer = createRequire(path.join(tests, 'package.json'))('puppeteer-core');
const { servePage } = await import(path.join(tests, 'server.mjs'));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString());

// Chromium's process of `pid` by its kind: the page ("renderer", where the
// engine runs), the GPU process (WebGL on the software renderer, and the
// compositing of the page), the browser.
function kindOf(pid) {
  try {
    const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    return (/--type=([a-z-]+)/.exec(line) || [null, 'browser'])[1];
  } catch {
    return 'gone';
  }
}

// Every process now: its parent and its processor seconds so far.
function processes() {
  const table = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.set(Number(entry), { parent: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / ticks });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

// Whether process `pid` of `table` is `ancestor` or below it.
function isBelow(table, pid, ancestor) {
  for (let up = pid; up; up = table.get(up)?.parent) if (up === ancestor) return true;
  return false;
}

// Processor seconds of `pid` and every process below it, in all and by kind.
function cpuOfTree(pid) {
  const table = processes();
  const result = { total: 0, kinds: {} };
  for (const [who, { cpu }] of table) {
    if (!isBelow(table, who, pid)) continue;
    result.total += cpu;
    const kind = kindOf(who);
    result.kinds[kind] = (result.kinds[kind] || 0) + cpu;
  }
  return result;
}

// The first process below `pid` whose executable is `executable`.
function descendantRunning(pid, executable) {
  const table = processes();
  for (const [candidate] of table) {
    if (candidate === pid || !isBelow(table, candidate, pid)) continue;
    try {
      if (fs.readlinkSync(`/proc/${candidate}/exe`) === executable) return candidate;
    } catch {
      // gone meanwhile, or not ours to look at
    }
  }
  return 0;
}

function sizes() {
  const rows = [];
  let engine = 0;
  for (const name of ['varnok.wasm', 'varnok.js', 'game.data', 'game.data.js', 'index.html']) {
    const bytes = fs.readFileSync(path.join(pageFolder, name));
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    if (name.startsWith('varnok.')) engine += packed;
    rows.push(`${name} ${(bytes.length / 1024).toFixed(0)} KB, gzip ${(packed / 1024).toFixed(0)} KB`);
  }
  console.log('download:\n  ' + rows.join('\n  '));
  console.log(`  the engine (.wasm + .js, gzip): ${(engine / 1048576).toFixed(2)} MB (target: at most 2.5 MB)`);
}

async function browserRun() {
  const server = await servePage(pageFolder);
  const browser = await puppeteer.launch({
    executablePath: browserPath,
    headless: 'shell',
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 808, deviceScaleFactor: 1 });
    // Before the page's own scripts: the attic as the first level, the times
    // of the log lines, and a count of the animation frames.
    await page.evaluateOnNewDocument(() => {
      window.varnokPreRun = () => { ENV.VARNOK_START_LEVEL = 'assets/levels/attic'; };
      window.benchLines = {};
      const log = console.log.bind(console);
      console.log = (text) => {
        if (!(text in window.benchLines)) window.benchLines[text] = performance.now();
        log(text);
      };
      window.benchFrames = 0;
      const count = () => { ++window.benchFrames; requestAnimationFrame(count); };
      requestAnimationFrame(count);
    });
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => 'attic ready' in window.benchLines, { timeout: 120000 });
    const times = await page.evaluate(() => ({ loaded: Module.varnokStarted, ready: window.benchLines['attic ready'] }));
    console.log(`browser: data and engine loaded ${(times.loaded / 1000).toFixed(2)} s after the page was asked for; ` +
      `the attic ready ${((times.ready - times.loaded) / 1000).toFixed(2)} s later (target: within 3 s)`);
    await sleep(warmup * 1000);
    const pid = browser.process().pid;
    const cpuBefore = cpuOfTree(pid);
    const framesBefore = await page.evaluate(() => window.benchFrames);
    const started = Date.now();
    await sleep(seconds * 1000);
    const frames = (await page.evaluate(() => window.benchFrames)) - framesBefore;
    const elapsed = (Date.now() - started) / 1000;
    const after = cpuOfTree(pid);
    const cpu = after.total - cpuBefore.total;
    const engine = (after.kinds.renderer || 0) - (cpuBefore.kinds.renderer || 0);
    const gpu = (after.kinds['gpu-process'] || 0) - (cpuBefore.kinds['gpu-process'] || 0);
    console.log(`browser: of its processor time, the page (the engine) ${((engine / frames) * 1000).toFixed(2)} ms ` +
      `per frame, the GPU process (software WebGL and compositing) ${((gpu / frames) * 1000).toFixed(2)} ms per frame`);
    return { cpuPerSecond: cpu / elapsed, fps: frames / elapsed, msPerFrame: (cpu / frames) * 1000 };
  } finally {
    await browser.close();
    await server.close();
  }
}

async function desktopRun() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'varnok-bench-'));
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x1024x24', path.join(linuxGame, 'varnok')], {
    env: { ...process.env, VARNOK_START_LEVEL: 'assets/levels/attic', XDG_DATA_HOME: data },
    stdio: 'ignore',
  });
  // The game's log file, somewhere below the save folder.
  const log = () => {
    const find = (folder) => {
      for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
        const full = path.join(folder, entry.name);
        if (entry.isDirectory()) {
          const found = find(full);
          if (found) return found;
        } else if (entry.name === 'logfile.txt') {
          return fs.readFileSync(full, 'utf8');
        }
      }
      return '';
    };
    return find(data);
  };
  const deadline = Date.now() + 60000;
  while (!log().includes('attic ready')) {
    if (Date.now() > deadline) throw new Error('the desktop game did not get to the attic');
    await sleep(50);
  }
  await sleep(warmup * 1000);
  // The game is the process below xvfb-run that runs the game's executable.
  const game = descendantRunning(child.pid, fs.realpathSync(path.join(linuxGame, 'varnok')));
  if (!game) throw new Error('the desktop game is not running');
  const cpuBefore = cpuOfTree(Number(game));
  const started = Date.now();
  await sleep(seconds * 1000);
  const elapsed = (Date.now() - started) / 1000;
  const cpu = cpuOfTree(Number(game)).total - cpuBefore.total;
  // The game first: xvfb-run does not pass a signal on to it.
  process.kill(Number(game), 'SIGTERM');
  await new Promise((resolve) => child.on('exit', resolve));
  fs.rmSync(data, { recursive: true, force: true });
  // The desktop's limiter holds the game at 60 frames a second.
  return { cpuPerSecond: cpu / elapsed, fps: 60, msPerFrame: (cpu / (60 * elapsed)) * 1000 };
}

sizes();
const web = await browserRun();
const desktop = await desktopRun();
const line = (name, r) => `${name}: ${r.fps.toFixed(1)} frames/s (frame time ${(1000 / r.fps).toFixed(2)} ms), ` +
  `${r.cpuPerSecond.toFixed(2)} CPU s per s, ${r.msPerFrame.toFixed(2)} ms of CPU per frame`;
console.log(line('browser', web));
console.log(line('desktop', desktop));
console.log(`ratios (browser / desktop): frame time ${(desktop.fps / web.fps).toFixed(2)} (target: at most 2), ` +
  `CPU per frame ${(web.msPerFrame / desktop.msPerFrame).toFixed(2)}`);
