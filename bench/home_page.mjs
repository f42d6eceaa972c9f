// The interface's start and its home page in the real launcher, beside a bare WebKitGTK page:
//  1. what the first paint loads: Brotli sizes of the script and style the index page names,
//     with the lazily loaded chunks apart;
//  2. process start to the title bar painted (less the start-up task's 1 s pause), beside a bare
//     page in MiniBrowser from start to its text painted, both found on the display;
//  3. with game lists of 20 and 2,000: entering the home route to the grid painted, the cost of
//     one settled search beyond its 300 ms wait, the memory (PSS and RSS of the program with its
//     web processes) with the home route rendered, and how many covers were fetched (only cards
//     on or near the screen should load theirs).
//
//   BUILD=build tests/e2e/in_session.sh node bench/home_page.mjs      (inside `unshare -n`)
// BUILD is a build folder configured with -DLUDORA_AUTOMATION=ON.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { brotliCompressSync, constants } from 'node:zlib';
import { build, harness } from './journeys.mjs';

const { freshHome, launch, startService, waitFor } = harness;

const ROUNDS = 5;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kib = (bytes) => Math.round(bytes / 102.4) / 10;

// --- 1. what the first paint loads ---

function assetSizes() {
  const dist = join(build, 'tools', 'embed-assets', 'ui-dist');
  const index = readFileSync(join(dist, 'index.html'), 'utf8');
  const named = new Set([...index.matchAll(/(?:src|href)="\/assets\/([^"]+)"/g)].map((m) => m[1]));
  const brotli = (file) => brotliCompressSync(readFileSync(join(dist, 'assets', file)), { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  const rows = readdirSync(join(dist, 'assets')).map((file) => ({
    file,
    loaded: named.has(file) ? 'first paint' : /\.(js|css)$/.test(file) ? 'lazily' : 'on use',
    rawKiB: kib(readFileSync(join(dist, 'assets', file)).length),
    brotliKiB: kib(brotli(file)),
  }));
  rows.sort((a, b) => a.loaded.localeCompare(b.loaded) || b.brotliKiB - a.brotliKiB);
  const sum = (kind) => Math.round(rows.filter((r) => r.loaded === kind).reduce((total, r) => total + r.brotliKiB, 0) * 10) / 10;
  return { rows, firstPaintKiB: sum('first paint'), lazyKiB: sum('lazily') };
}

// --- 2. start to the title bar painted, beside a bare page ---

const now = () => performance.timeOrigin + performance.now();

function windows(pid, name) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', name], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
      .trim()
      .split('\n')
      .filter(Boolean);
  } catch {
    return [];
  }
}

/** Spread of the colour levels in a part of a window: about 0 while it is one flat colour, above once text is drawn on it. */
function spread(id, crop) {
  try {
    const args = ['-window', id, '-crop', crop, '+repage', '-format', '%[fx:standard_deviation]', 'info:'];
    return Number(execFileSync('import', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })) || 0;
  } catch {
    return 0;
  }
}

function descendants(pid) {
  let found = [];
  try {
    for (const child of execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).trim().split('\n').filter(Boolean))
      found = found.concat(Number(child), descendants(child));
  } catch {
    /* none */
  }
  return found;
}

/** PSS and RSS of a process with its descendants, MiB. */
function memory(pid) {
  let pss = 0;
  let rss = 0;
  for (const id of [pid, ...descendants(pid)]) {
    try {
      const rollup = readFileSync(`/proc/${id}/smaps_rollup`, 'utf8');
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
    } catch {
      /* ended meanwhile */
    }
  }
  return { pssMiB: Math.round(pss / 1024), rssMiB: Math.round(rss / 1024) };
}

async function ended(child) {
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGTERM');
    await new Promise((done) => child.once('exit', done));
  }
}

// The rendering mode the launcher chose ("composited (...)" or "not composited (...)"), from its
// "rendering: ..." line; the bare page is drawn in the same one.
let mode = 'unknown';
const bareEnv = () => (mode.startsWith('not composited') ? { WEBKIT_DISABLE_COMPOSITING_MODE: '1' } : {});

async function launcherStart(home) {
  const start = now();
  const child = spawn(process.env.LUDORA_LAUNCHER, [], { cwd: home.work, env: { ...process.env, ...home.env }, stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (chunk) => {
    err += chunk;
    mode = /^rendering: (.*)$/m.exec(err)?.[1] ?? mode;
  });
  try {
    // The main window is the one of 1300 x 870; its bar is the top 65 pixels, text on a flat colour.
    const geometry = (w) => execFileSync('xdotool', ['getwindowgeometry', w], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    const id = await waitFor(() => windows(child.pid, '^TevrinLudora').find((w) => geometry(w).includes('1300x870')), {
      timeout: 60000,
      step: 10,
      what: 'the main window',
    });
    await waitFor(() => spread(id, '900x65+400+0') > 0.03, { timeout: 60000, step: 10, what: 'the title bar painted' });
    return (now() - start) / 1000 - 1;
  } finally {
    await ended(child);
  }
}

async function bareStart(home, work) {
  const start = now();
  const browser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
  const child = spawn(browser, [`file://${work}/bare.html`], { env: { ...process.env, ...home.env, ...bareEnv() }, stdio: 'ignore' });
  try {
    // Its one word sits well below the browser's own toolbar, on the page's flat colour.
    const id = await waitFor(() => windows(child.pid, 'bare-loaded')[0], { timeout: 60000, step: 10, what: 'the bare page loaded' });
    await waitFor(() => spread(id, '300x100+20+160') > 0.03, { timeout: 60000, step: 10, what: 'the bare page painted' });
    const seconds = (now() - start) / 1000;
    // Its memory at the launcher's window size.
    execFileSync('xdotool', ['windowsize', id, '1300', '870']);
    await sleep(2000);
    return { seconds, ...memory(child.pid) };
  } finally {
    await ended(child);
  }
}

/**
 * A start timed twice in one fresh home: cold (among others, Mesa's shader cache in XDG_CACHE_HOME
 * is empty, which costs seconds with the software renderer of a virtual display), then warm, as a
 * person's later starts are.
 */
async function twice(run) {
  const home = freshHome();
  try {
    return [await run(home), await run(home)];
  } finally {
    await home.remove();
  }
}

// --- 3. the home page at 20 and 2,000 games ---

// How many cards the grid holds (a long grid puts only those near the screen in the document),
// once at least one of them is there.
const cards = (app) =>
  app.read('const grid = document.querySelector("[data-cards]"); return grid && grid.querySelector("[data-game-card]") ? Number(grid.dataset.cards) : 0;');
const painted = (app) => app.driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');

async function homePage(count) {
  const service = await startService(['--login-delay-ms=-1', `--games=${count}`]);
  const home = freshHome();
  let app;
  try {
    // The home page lists the games the service marks for it.
    const listed = (await service.get('/index/Index/getGameList')).data.filter((g) => g.isad === 1).length;
    app = await launch(home);
    mode = /^rendering: (.*)$/m.exec(app.log('err'))?.[1] ?? mode;
    await waitFor(async () => (await cards(app)) === listed, { timeout: 60000, what: `${listed} cards` });
    await painted(app);
    await sleep(2000);
    const rendered = memory(app.pid);
    const inDocument = await app.read('return document.querySelectorAll("[data-game-card]").length;');
    const coversAtStart = (await service.requests({ server: 'member' })).filter((r) => r.path.startsWith('/uploads/cover-')).length;

    const paint = [];
    for (let round = 0; round < ROUNDS; round++) {
      await app.clickText('最近游戏');
      await waitFor(async () => (await app.driver.getCurrentUrl()).endsWith('/game/lately'), { what: 'the recent page' });
      // Entering the home route by its navigation item, until the grid's frame has been painted.
      const start = now();
      await app.clickText('推荐游戏', { exact: true });
      await waitFor(async () => (await cards(app)) === listed, { timeout: 60000, step: 5, what: 'the grid' });
      await painted(app);
      paint.push(now() - start);
    }

    const search = [];
    const input = await app.find('input[aria-label="搜索游戏"]');
    for (let round = 0; round < 2 * ROUNDS; round++) {
      const narrowing = round % 2 === 0;
      const start = now();
      // Typed, or all of it selected and deleted (Control+A, then Backspace).
      await input.sendKeys(narrowing ? '天剑' : '\uE009a\uE000\uE003');
      // Clearing shows the whole list at once; a typed text only once it has settled.
      await waitFor(async () => (await cards(app)) === (narrowing ? 1 : listed), { timeout: 30000, step: 5, what: 'the settled search' });
      await painted(app);
      if (narrowing) search.push(now() - start - 300);
    }
    return {
      games: count,
      cards: listed,
      inDocument,
      homeToGridMs: Math.round(median(paint)),
      searchBeyondSettleMs: Math.round(median(search)),
      ...rendered,
      coversFetched: coversAtStart,
    };
  } finally {
    if (app) await app.stop();
    await service.stop();
    await home.remove();
  }
}

// --- run: BENCH_PARTS picks the parts (default all three, "123") ---

const parts = process.env.BENCH_PARTS ?? '123';

if (parts.includes('1')) {
  const sizes = assetSizes();
  console.log('1. assets (Brotli quality 11)');
  console.table(sizes.rows);
  console.log(`first paint: ${sizes.firstPaintKiB} KiB Brotli; lazily loaded chunks: ${sizes.lazyKiB} KiB`);
}

const starts = [];
if (parts.includes('2')) {
  const work = mkdtempSync(join(tmpdir(), 'ludora-bench-'));
  writeFileSync(
    join(work, 'bare.html'),
    '<!doctype html><title>bare-loaded</title><body style="margin:0;padding:150px 40px;background:#1c2230;color:#fff;font:64px sans-serif">bare</body>',
  );
  // The launcher's home page asks the member service for its settings and games.
  const service = await startService();
  try {
    for (let round = 0; round < ROUNDS; round++) {
      const [launcherCold, launcherWarm] = await twice(launcherStart);
      const [bareCold, bareWarm] = await twice((home) => bareStart(home, work));
      starts.push({ launcherCold, launcherWarm, bareCold: bareCold.seconds, bareWarm: bareWarm.seconds, pssMiB: bareWarm.pssMiB, rssMiB: bareWarm.rssMiB });
    }
  } finally {
    await service.stop();
    rmSync(work, { recursive: true, force: true });
  }
  const row = (s) => ({
    launcherColdLess1s: s.launcherCold.toFixed(3),
    bareCold: s.bareCold.toFixed(3),
    launcherWarmLess1s: s.launcherWarm.toFixed(3),
    bareWarm: s.bareWarm.toFixed(3),
    barePssMiB: s.pssMiB,
    bareRssMiB: s.rssMiB,
  });
  console.log(`rendering: ${mode}`);
  console.log('2. start to the title bar painted (less 1 s) beside a bare page painted, s: in a fresh home (cold), then again in it (warm)');
  console.table(starts.map(row));
  for (const kind of ['Cold', 'Warm']) {
    const launcherS = median(starts.map((s) => s['launcher' + kind]));
    const bareS = median(starts.map((s) => s['bare' + kind]));
    console.log(`median ${kind.toLowerCase()}: launcher ${launcherS.toFixed(3)} s, bare ${bareS.toFixed(3)} s, ratio ${(launcherS / bareS).toFixed(2)}`);
  }
}

if (parts.includes('3')) {
  console.log('3. the home page');
  const grids = [];
  for (const count of [20, 2000]) grids.push(await homePage(count));
  console.log(`rendering: ${mode}`);
  console.table(grids);
  if (starts.length > 0) {
    const barePss = median(starts.map((s) => s.pssMiB));
    for (const grid of grids)
      console.log(`PSS with the home route rendered (${grid.games} games) beside the bare page at 1300 x 870: ${grid.pssMiB} / ${barePss} MiB = ${(grid.pssMiB / barePss).toFixed(2)}`);
  }
}
