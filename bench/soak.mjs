// An hour of the launcher left open, logged in with its push channel up: the home page for the
// first half, the member centre for the second, the substitute service restarted twice. Each
// minute: the PSS, private and anonymous memory of the program and of its web and network
// processes, the CPU they used, and the web process's id (a new one: the old one died). Prints one line a minute and then the
// curve's start (minute 5), end and slope.
//
//   BUILD=build tests/e2e/in_session.sh node bench/soak.mjs      (inside `unshare -n`)
// SOAK_MINUTES (60) shortens it; SOAK_OUT names a file for the minutes as JSON.
import { writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { anonymousMiB, byKind, cpuShare, privateMiB, pssMiB, slope } from './processes.mjs';
import { harness, pages } from './journeys.mjs';

const { freshHome, launch, loginByQr, startService, waitFor } = harness;
const { openPage } = pages;

const minutes = Number(process.env.SOAK_MINUTES) || 60;
const restarts = [Math.round(minutes / 3), Math.round((2 * minutes) / 3) + 5];
const memberCentreFrom = Math.round(minutes / 2);
const round = (value) => Math.round(value * 10) / 10;

let service = await startService(['--login-delay-ms=-1']);
const home = freshHome();
const app = await launch(home);
const pushUp = (s) => waitFor(async () => (await s.push()).connections.some((c) => c.open && c.authInfo), { timeout: 30000, what: 'the push channel' });
const loggedIn = async () => (await app.elements('会员登录')).length === 0;
const rows = [];
try {
  await loginByQr(app, service);
  await pushUp(service);
  let webPid;
  let webDeaths = 0;
  // The minutes are the clock's: what a sample and a restart take does not stretch the hour.
  const start = Date.now();
  for (let minute = 1; minute <= minutes; minute++) {
    const share = await cpuShare(app.pid, Math.max(1, (start + minute * 60000 - Date.now()) / 1000));
    const events = [];
    if (restarts.includes(minute)) {
      await service.stop();
      await sleep(3000);
      service = await startService(['--login-delay-ms=-1']);
      // The restarted service has forgotten the member's token: the launcher may log out.
      await sleep(10000);
      if (!(await loggedIn())) {
        events.push('logged out by the restart; logged in again');
        await loginByQr(app, service);
      }
      await pushUp(service);
      events.push('service restarted, push channel up again');
    }
    if (minute === memberCentreFrom) {
      await openPage(app, '会员中心');
      await app.waitForText('每日福利签到');
      events.push('member centre');
    }
    const memory = byKind(app.pid, pssMiB);
    const own = byKind(app.pid, privateMiB);
    const anonymous = byKind(app.pid, anonymousMiB);
    const web = memory.web?.pids ?? [];
    if (webPid !== undefined && !web.includes(webPid)) {
      webDeaths++;
      events.push(`web process ${webPid} gone`);
    }
    webPid = web[0];
    const row = {
      minute,
      at: new Date().toISOString(),
      pss: round(Object.values(memory).reduce((sum, k) => sum + k.value, 0)),
      program: round(memory.program?.value ?? 0),
      web: round(memory.web?.value ?? 0),
      network: round(memory.network?.value ?? 0),
      private: round(Object.values(own).reduce((sum, k) => sum + k.value, 0)),
      privateProgram: round(own.program?.value ?? 0),
      privateWeb: round(own.web?.value ?? 0),
      anonymous: round(Object.values(anonymous).reduce((sum, k) => sum + k.value, 0)),
      anonymousProgram: round(anonymous.program?.value ?? 0),
      anonymousWeb: round(anonymous.web?.value ?? 0),
      cpu: round(share.total * 100),
      events,
    };
    rows.push(row);
    console.log(JSON.stringify(row));
    if (process.env.SOAK_OUT) writeFileSync(process.env.SOAK_OUT, JSON.stringify(rows, null, 1));
  }
  const settled = rows.filter((r) => r.minute >= 5);
  const perHour = (field) => round(slope(settled.map((r) => [r.minute, r[field]])) * 60);
  console.log(
    JSON.stringify({
      start: settled[0],
      end: settled.at(-1),
      slopeMiBPerHour: {
        pss: perHour('pss'),
        program: perHour('program'),
        web: perHour('web'),
        network: perHour('network'),
        private: perHour('private'),
        privateProgram: perHour('privateProgram'),
        privateWeb: perHour('privateWeb'),
        anonymous: perHour('anonymous'),
        anonymousProgram: perHour('anonymousProgram'),
        anonymousWeb: perHour('anonymousWeb'),
      },
      webDeaths,
    }),
  );
} finally {
  await app.stop();
  await service.stop();
  await home.remove();
}
