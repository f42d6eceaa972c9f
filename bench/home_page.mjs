// The home page against game lists of 20 and 2,000 games, in the real launcher: time from
// entering the home route to the grid painted, the cost of one settled search (beyond its
// 300 ms wait), the resident memory of the launcher's processes, and how many covers were
// fetched (only cards on or near the screen should load theirs).
//
//   LUDORA_LAUNCHER=build/TevrinLudora DEV_SERVICE_MAIN=tools/dev-service/src/main.mjs \
//   SCREENSHOT_DIR=build/screenshots tests/e2e/in_session.sh node bench/home_page.mjs
// (inside `unshare -n`, with a build configured with -DLUDORA_AUTOMATION=ON)
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { freshHome, launch, startService, waitFor } from '../tests/ui-e2e/harness.mjs';

const ROUNDS = 5;

function residentKiB(pid) {
  const children = (id) => {
    try {
      return execFileSync('pgrep', ['-P', String(id)], { encoding: 'utf8' }).trim().split('\n').filter(Boolean).map(Number);
    } catch {
      return [];
    }
  };
  let total = 0;
  const queue = [pid];
  while (queue.length) {
    const id = queue.shift();
    const status = readFileSync(`/proc/${id}/status`, 'utf8');
    total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    queue.push(...children(id));
  }
  return total;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const cards = (app) => app.read('return document.querySelectorAll("[data-game-card]").length;');

async function measure(count) {
  const service = await startService(['--login-delay-ms=-1', `--games=${count}`]);
  const home = freshHome();
  let app;
  try {
    app = await launch(home);
    await waitFor(async () => (await cards(app)) === count, { timeout: 60000, what: `${count} cards` });

    const paint = [];
    for (let round = 0; round < ROUNDS; round++) {
      await app.clickText('最近游戏');
      await waitFor(async () => (await app.driver.getCurrentUrl()).endsWith('/game/lately'), { what: 'the recent page' });
      await service.control('DELETE', 'requests');
      // Entering the home route by its navigation item, until the grid's frame has been painted.
      const start = Date.now();
      await app.clickText('推荐游戏', { exact: true });
      await waitFor(async () => (await cards(app)) === count, { timeout: 60000, step: 5, what: 'the grid' });
      await app.driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
      paint.push(Date.now() - start);
    }
    const covers = (await service.requests({ server: 'member' })).filter((r) => r.path.startsWith('/uploads/cover-')).length;

    const search = [];
    const input = await app.find('input[aria-label="搜索游戏"]');
    for (let round = 0; round < ROUNDS; round++) {
      const text = round % 2 === 0 ? '天剑' : '';
      await input.clear();
      const start = Date.now();
      if (text) await input.sendKeys(text);
      else await input.sendKeys(' ');
      const wanted = text ? 1 : count;
      await waitFor(async () => (await cards(app)) === wanted, { timeout: 30000, step: 5, what: 'the settled search' });
      search.push(Date.now() - start - 300);
    }
    return { count, paintMs: median(paint), searchBeyondSettleMs: median(search), residentMiB: Math.round(residentKiB(app.pid) / 1024), coversFetched: covers };
  } finally {
    if (app) await app.stop();
    await service.stop();
    await home.remove();
  }
}

const results = [];
for (const count of [20, 2000]) results.push(await measure(count));
console.table(results);
