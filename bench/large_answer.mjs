// What a game list of about 30 MiB costs: the launcher started against a substitute service
// whose list holds GAMES (36,000) games, its home page asking for it; the peak resident memory
// (VmHWM) of the program and of its web process, and their PSS and private memory once the
// grid is shown (or two minutes have passed without it) and 15 s later.
//
//   BUILD=build tests/e2e/in_session.sh node bench/large_answer.mjs      (inside `unshare -n`)
// LUDORA_LAUNCHER names another build's program (the one before a change, say).
import { setTimeout as sleep } from 'node:timers/promises';
import { byKind, peakRssMiB, privateMiB, pssMiB } from './processes.mjs';
import { harness } from './journeys.mjs';

const { freshHome, launch, startService, waitFor } = harness;

const games = Number(process.env.GAMES) || 36000;
const round = (value) => Math.round(value);
const service = await startService(['--login-delay-ms=-1', `--games=${games}`]);
const home = freshHome();
try {
  const bytes = (await (await fetch(service.base + '/index/Index/getGameList')).arrayBuffer()).byteLength;
  const app = await launch(home);
  // The grid, or two minutes: a web process that cannot take the answer shows none.
  const cards = () => app.read('return document.querySelectorAll("[data-game-card]").length').catch(() => 0);
  const grid = await waitFor(async () => (await cards()) > 0, { timeout: 120000, what: 'the grid' }).then(
    () => true,
    () => false,
  );
  const take = () => {
    const at = (measure) => Object.fromEntries(Object.entries(byKind(app.pid, measure)).map(([k, v]) => [k, round(v.value)]));
    return { peakRss: at(peakRssMiB), pss: at(pssMiB), private: at(privateMiB) };
  };
  const shown = take();
  await sleep(15000);
  const later = take();
  console.log(JSON.stringify({ launcher: process.env.LUDORA_LAUNCHER, games, grid, listMiB: Math.round((bytes / 1048576) * 10) / 10, shown, later, at: new Date().toISOString() }));
  await app.stop();
} finally {
  await service.stop();
  await home.remove();
}
