// What the launcher costs while nobody uses it: the CPU time of the program with its web and
// network processes over a quiet stretch on each screen, beside a bare WebKitGTK page
// (MiniBrowser at the same window size) showing one word, the home page's loops (bare_loops.html)
// and the details page's (bare_details.html), each in the mode the launcher chose (or
// LUDORA_BARE_COMPOSITED=1/0).
//
//   BUILD=build tests/e2e/in_session.sh node bench/idle_cpu.mjs      (inside `unshare -n`)
// IDLE_SECONDS (60) sets the stretch; IDLE_BARE=0 leaves the bare pages out.
import { execFileSync, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { cpuShare } from './processes.mjs';
import { build, harness, pages, root } from './journeys.mjs';

const { freshHome, launch, loginByQr, startService, waitFor } = harness;
const { openPage, openGameDetails } = pages;

const seconds = Number(process.env.IDLE_SECONDS) || 60;
const percent = (share) => Math.round(share * 1000) / 10;
const results = [];

async function quiet(screen, pid) {
  await sleep(5000);
  const share = await cpuShare(pid, seconds);
  const row = { screen, total: percent(share.total), program: percent(share.program), web: percent(share.web), network: percent(share.network) };
  results.push(row);
  console.log(JSON.stringify(row));
  return row;
}

const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();

const browser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A window of another program, in a home of its own, over the launcher's, covering it whole.
async function cover(home) {
  const child = spawn(browser, ['about:blank'], { env: { ...process.env, ...home.env }, stdio: 'ignore' });
  child.home = home;
  const id = await waitFor(() => {
    try {
      return xdotool('search', '--onlyvisible', '--pid', child.pid).split('\n')[0];
    } catch {
      return undefined;
    }
  }, { what: 'the covering window' });
  xdotool('windowmove', id, 0, 0);
  xdotool('windowsize', id, 1920, 1080);
  xdotool('windowraise', id);
  return child;
}

const service = await startService(['--login-delay-ms=-1']);
const home = freshHome();
let mode = 'composited';
try {
  const app = await launch(home);
  const chosen = /^rendering: (.*)$/m.exec(app.log('err'));
  mode = chosen ? chosen[1] : 'composited (the build chooses no mode)';
  console.log(JSON.stringify({ mode, launcher: process.env.LUDORA_LAUNCHER, at: new Date().toISOString() }));
  const cards = () => app.read('return document.querySelectorAll("[data-game-card]").length');
  await waitFor(async () => (await cards()) > 0, { what: 'the home grid' });
  await quiet('home, logged out', app.pid);
  await loginByQr(app, service);
  await quiet('home, logged in', app.pid);

  const visibility = () => app.read('return document.visibilityState');
  xdotool('windowminimize', app.windowId);
  await waitFor(() => app.windowState().includes('_NET_WM_STATE_HIDDEN'), { what: 'the minimised window' });
  results.push({ screen: 'minimised: document.visibilityState', value: await visibility() });
  await quiet('home, minimised', app.pid);
  xdotool('windowactivate', '--sync', app.windowId);
  await waitFor(() => !app.windowState().includes('_NET_WM_STATE_HIDDEN'), { what: 'the window back' });
  xdotool('windowunmap', app.windowId);
  results.push({ screen: 'hidden: document.visibilityState', value: await visibility() });
  await quiet('home, hidden (unmapped)', app.pid);
  xdotool('windowmap', app.windowId);
  await sleep(1000);
  const covering = await cover(freshHome());
  results.push({ screen: 'covered: document.visibilityState', value: await visibility() });
  await quiet('home, covered by another window', app.pid);
  covering.kill();
  await covering.home.remove();
  xdotool('windowactivate', '--sync', app.windowId);

  await openPage(app, '会员中心');
  await app.waitForText('每日福利签到');
  await quiet('member centre', app.pid);
  await openPage(app, '储值记录');
  await sleep(2000);
  await quiet('record page (储值记录)', app.pid);
  await app.clickText('推荐游戏', { exact: true });
  await waitFor(async () => (await cards()) > 0, { what: 'the home grid again' });
  await openGameDetails(app, 102);
  await app.find('[role=tab]');
  await quiet('details page', app.pid);

  // A download that trickles for longer than the stretch keeps its dialog open.
  await app.clickText('推荐游戏', { exact: true });
  await waitFor(async () => (await cards()) > 0, { what: 'the home grid again' });
  const [game] = (await service.get('/index/Index/getGameList')).data.filter((g) => g.gamelist_id === 102);
  await service.control('POST', 'faults', { path: new URL(game.downs).pathname, mode: 'trickle', chunkBytes: 8192, delayMs: 2000, times: 1 });
  await app.pressOnHover(await app.find('[data-game-card="102"]'), '启动游戏');
  await app.find('[aria-label="下载进度"]');
  await quiet('download dialog open', app.pid);
  await app.stop();
} finally {
  await service.stop();
  await home.remove();
}

// --- the bare pages, in the same mode ---

async function bare(file, label) {
  const composited = process.env.LUDORA_BARE_COMPOSITED !== undefined ? process.env.LUDORA_BARE_COMPOSITED === '1' : !mode.startsWith('not composited');
  const env = { ...process.env, ...(composited ? {} : { WEBKIT_DISABLE_COMPOSITING_MODE: '1' }) };
  const page = freshHome();
  const child = spawn(browser, [`file://${file}`], { env: { ...env, ...page.env }, stdio: 'ignore' });
  try {
    const id = await waitFor(() => {
      try {
        return xdotool('search', '--onlyvisible', '--pid', child.pid, '--name', 'bare-loaded').split('\n')[0];
      } catch {
        return undefined;
      }
    }, { timeout: 60000, what: 'the bare page' });
    xdotool('windowsize', id, 1300, 870);
    await quiet(`${label} (${composited ? 'composited' : 'not composited'})`, child.pid);
    xdotool('windowminimize', id);
    await quiet(`${label}, minimised`, child.pid);
  } finally {
    child.kill();
    await page.remove();
  }
}

if (process.env.IDLE_BARE !== '0') {
  const word = `${home.root}-bare.html`;
  writeFileSync(word, '<!doctype html><title>bare-loaded</title><body style="background:#17191f;color:#eee">bare</body>');
  await bare(word, 'bare page, one word');
  await bare(join(import.meta.dirname, 'bare_loops.html'), 'bare page, the home page loops');
  await bare(join(import.meta.dirname, 'bare_details.html'), 'bare page, the details page loops');
}
console.log(JSON.stringify({ mode, seconds, results }));
