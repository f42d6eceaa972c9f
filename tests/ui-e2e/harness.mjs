// Drives the real launcher as a person would: the launcher and the substitute member service are
// started here, each journey with a fresh home, and WebKitGTK's WebDriver attaches to the
// launcher's web views. Journeys click and type; they never call into the page's modules.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, chmodSync, openSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { test } from 'node:test';
import { Builder, By, until } from 'selenium-webdriver';

const need = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (ctest sets it)`);
  return value;
};

export const settings = {
  launcher: need('LUDORA_LAUNCHER'),
  serviceMain: need('DEV_SERVICE_MAIN'),
  screenshots: need('SCREENSHOT_DIR'),
  driver: process.env.WEBKIT_WEBDRIVER || 'WebKitWebDriver',
  browserName: 'TevrinLudora',
  windowTitle: 'TevrinLudora(ludora.localhost)',
};

/** Polls until `check` gives a truthy value (returned) or the limit passes (throws `what`). */
export async function waitFor(check, { timeout = 5000, step = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() >= end) throw new Error(`timed out after ${timeout} ms waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await sleep(step);
  }
}

async function withTimeout(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, limit]);
  } finally {
    clearTimeout(timer);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const portOpen = (port) =>
  new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });

/** A child process with its exit code as a promise. */
function watch(child) {
  child.exitCode_ = new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? 128 + (signal ? 15 : 0))));
  return child;
}

async function stopProcess(child, { group = false, grace = 3000 } = {}) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const signal = (name) => {
    try {
      if (group) process.kill(-child.pid, name);
      else child.kill(name);
    } catch {
      /* already gone */
    }
  };
  signal('SIGTERM');
  const ended = await Promise.race([child.exitCode_.then(() => true), sleep(grace).then(() => false)]);
  if (!ended) {
    signal('SIGKILL');
    await child.exitCode_;
  }
}

// --- the substitute member service ---

/** The member service on its fixed ports (the build's settings point there); QR tickets wait for `authorize`. */
export async function startService(args = ['--login-delay-ms=-1']) {
  const child = watch(spawn(process.execPath, [settings.serviceMain, ...args], { stdio: ['ignore', 'pipe', 'pipe'] }));
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  await waitFor(() => output.includes('ready {') || child.exitCode !== null, { timeout: 15000, what: 'the member service' });
  if (!output.includes('ready {')) throw new Error(`the member service did not start:\n${output}`);
  const base = 'http://127.0.0.1:8787';
  const control = async (method, path, body) => {
    const response = await fetch(base + '/__control/' + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`control ${method} ${path}: ${JSON.stringify(answer)}`);
    return answer;
  };
  return {
    base,
    control,
    /** Recorded requests, filtered as the control request takes them (server, method, path, since). */
    requests: (filter = {}) => control('GET', 'requests?' + new URLSearchParams(filter)),
    /** Push connections with what each reported, and every frame received. */
    push: () => control('GET', 'push'),
    /** Authorises the waiting QR tickets (for `memberId`, or with `auth` 0 as a disabled account). */
    authorize: (body = {}) => control('POST', 'login/authorize', body),
    kick: (memberId) => control('POST', 'push/kick', memberId === undefined ? {} : { memberId }),
    /** The service's answer to a member-service path, as a person's client would get it. */
    get: async (path) => (await fetch(base + path)).json(),
    output: () => output,
    stop: () => stopProcess(child),
  };
}

// --- a fresh home ---

export function freshHome() {
  const root = mkdtempSync(join(tmpdir(), 'ludora-journey-'));
  for (const sub of ['home', 'data', 'config', 'cache', 'state', 'run', 'work']) mkdirSync(join(root, sub));
  chmodSync(join(root, 'run'), 0o700);
  const appData = join(root, 'data', 'tevrin-Ludora');
  return {
    root,
    work: join(root, 'work'),
    appData,
    env: {
      HOME: join(root, 'home'),
      XDG_DATA_HOME: join(root, 'data'),
      XDG_CONFIG_HOME: join(root, 'config'),
      XDG_CACHE_HOME: join(root, 'cache'),
      XDG_STATE_HOME: join(root, 'state'),
      XDG_RUNTIME_DIR: join(root, 'run'),
    },
    /** The settings file as the launcher left it (undefined while there is none). */
    readConfig() {
      const file = join(appData, 'config.dat');
      return existsSync(file) ? JSON.parse(readFileSync(file, 'utf8')) : undefined;
    },
    // Web processes may still be writing their caches for a moment after the program ended.
    remove: () => rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }),
  };
}

// --- the launcher under WebDriver ---

const xpathLiteral = (text) =>
  !text.includes("'") ? `'${text}'` : !text.includes('"') ? `"${text}"` : `concat('${text.split("'").join(`', "'", '`)}')`;

/** The deepest visible elements whose whole text is `text` (or contains it). */
const textLocator = (text, exact) =>
  exact
    ? By.xpath(`//body//*[normalize-space(.)=${xpathLiteral(text)}][not(*[normalize-space(.)=${xpathLiteral(text)}])]`)
    : By.xpath(`//body//*[contains(normalize-space(.),${xpathLiteral(text)})][not(*[contains(normalize-space(.),${xpathLiteral(text)})])]`);

export class Launcher {
  constructor(child, driverProcess, driver, home) {
    this.child = child;
    this.driverProcess = driverProcess;
    this.driver = driver;
    this.home = home;
    this.windowId = undefined;
  }

  get pid() {
    return this.child.pid;
  }

  /** The program's exit code, once it has ended within the limit. */
  async exitCode(timeout = 10000) {
    return withTimeout(this.child.exitCode_, timeout, 'the launcher ending');
  }

  log(stream = 'err') {
    return readFileSync(join(this.home.work, `launcher.${stream}`), 'utf8');
  }

  async elements(text, { exact = true } = {}) {
    const found = await this.driver.findElements(textLocator(text, exact));
    const shown = [];
    for (const element of found) if (await element.isDisplayed().catch(() => false)) shown.push(element);
    return shown;
  }

  /** Waits until an element showing `text` is visible, and returns it. */
  async waitForText(text, { timeout = 5000, exact = true } = {}) {
    return waitFor(async () => (await this.elements(text, { exact }))[0], { timeout, what: `the text "${text}"` });
  }

  async waitForNoText(text, { timeout = 5000, exact = true } = {}) {
    await waitFor(async () => (await this.elements(text, { exact })).length === 0, { timeout, what: `"${text}" to go` });
  }

  async clickText(text, options) {
    const element = await this.waitForText(text, options);
    await element.click();
    return element;
  }

  /** An element by its accessible name (icon buttons carry their tooltip text as one). */
  async byLabel(label, { timeout = 5000 } = {}) {
    return waitFor(
      async () => {
        for (const element of await this.driver.findElements(By.css(`[aria-label=${JSON.stringify(label)}]`)))
          if (await element.isDisplayed()) return element;
      },
      { timeout, what: `the control "${label}"` },
    );
  }

  async clickLabel(label, options) {
    const element = await this.byLabel(label, options);
    await element.click();
    return element;
  }

  async find(css, { timeout = 5000 } = {}) {
    return this.driver.wait(until.elementLocated(By.css(css)), timeout, `no element ${css}`);
  }

  /** Reads a value of the page (layout, classes, storage): for checks, never to act. */
  async read(script, ...args) {
    return this.driver.executeScript(script, ...args);
  }

  /** A picture of the window into build/screenshots/, after two animation frames so that it shows the current DOM. */
  async screenshot(name) {
    await this.driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
    const png = await this.driver.takeScreenshot();
    mkdirSync(settings.screenshots, { recursive: true });
    const file = join(settings.screenshots, `${name}.png`);
    writeFileSync(file, Buffer.from(png, 'base64'));
    return file;
  }

  /** The main window's state atoms on the display (_NET_WM_STATE_HIDDEN, ..._MAXIMIZED_VERT, ...). */
  windowState() {
    return execFileSync('xprop', ['-id', this.windowId, '_NET_WM_STATE'], { encoding: 'utf8' });
  }

  /** Ends the driver and the program (if it still runs). */
  async stop() {
    await stopProcess(this.driverProcess, { group: true });
    await stopProcess(this.child);
  }
}

async function mainWindowId(pid) {
  const title = '^' + settings.windowTitle.replace(/[().]/g, '\\$&') + '$';
  return waitFor(
    () => {
      try {
        const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', title], { encoding: 'utf8' });
        const list = ids.trim().split('\n').filter(Boolean);
        return list.length === 1 ? list[0] : undefined;
      } catch {
        return undefined;
      }
    },
    { timeout: 10000, what: 'the main window on the display' },
  );
}

/**
 * Starts the launcher for automation in `home`, attaches a driver and switches to the main
 * window once the hand-over has shown it with its title bar.
 */
export async function launch(home, { args = [] } = {}) {
  const inspectorPort = await freePort();
  const driverPort = await freePort();
  const out = openSync(join(home.work, 'launcher.out'), 'w');
  const err = openSync(join(home.work, 'launcher.err'), 'w');
  const child = watch(
    spawn(settings.launcher, ['--automation', ...args], {
      cwd: home.work,
      env: { ...process.env, ...home.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` },
      stdio: ['ignore', out, err],
    }),
  );
  const driverLog = openSync(join(home.work, 'driver.log'), 'w');
  let driverProcess;
  try {
    await waitFor(async () => child.exitCode !== null || (await portOpen(inspectorPort)), { timeout: 30000, what: 'the inspector port' });
    if (child.exitCode !== null) throw new Error(`the launcher ended with ${child.exitCode}: ${readFileSync(join(home.work, 'launcher.err'), 'utf8')}`);
    // Its own process group, so that it and anything it starts end together.
    driverProcess = watch(
      spawn(settings.driver, [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
        detached: true,
        stdio: ['ignore', driverLog, driverLog],
      }),
    );
    await waitFor(() => portOpen(driverPort), { timeout: 10000, what: 'the WebDriver port' });
    // Session creation waits without limit when the program cannot be driven.
    const driver = new Builder().usingServer(`http://127.0.0.1:${driverPort}`).withCapabilities({ browserName: settings.browserName }).build();
    await withTimeout(driver.getSession(), 20000, 'the WebDriver session');
    const app = new Launcher(child, driverProcess, driver, home);
    await withTimeout(findMainWindow(app), 30000, 'the main window');
    app.windowId = await mainWindowId(child.pid);
    return app;
  } catch (error) {
    if (driverProcess) await stopProcess(driverProcess, { group: true });
    await stopProcess(child);
    throw error;
  }
}

// The splash window's handle goes when it closes; the main one is the page with the title bar,
// once it is shown (clicks fail on a hidden window).
async function findMainWindow(app) {
  const { driver } = app;
  await waitFor(
    async () => {
      for (const handle of await driver.getAllWindowHandles()) {
        try {
          await driver.switchTo().window(handle);
          if ((await driver.getCurrentUrl()).includes('splashscreen')) continue;
          const shown = await driver.executeScript(
            'return document.visibilityState === "visible" && !!document.querySelector("nav.draggable");',
          );
          if (shown) return true;
        } catch {
          /* a handle that closed meanwhile */
        }
      }
      return false;
    },
    { timeout: 30000, step: 100, what: 'the main window with its title bar' },
  );
}

// --- journeys ---

/**
 * One journey: a fresh home and a fresh member service, both removed afterwards, with the
 * launchers it started stopped. The body gets {service, home, launch}.
 */
export function journey(name, body, { serviceArgs, timeout = 120000 } = {}) {
  test(name, { timeout }, async () => {
    const service = await startService(serviceArgs);
    const home = freshHome();
    const started = [];
    try {
      await body({
        service,
        home,
        launch: async (options) => {
          const app = await launch(home, options);
          started.push(app);
          return app;
        },
      });
    } catch (error) {
      for (const app of started) {
        error.message += `\n--- launcher stderr ---\n${app.log('err').slice(-3000)}`;
      }
      throw error;
    } finally {
      for (const app of started) await app.stop();
      await service.stop();
      home.remove();
    }
  });
}

/** Logs in through the QR dialog as a person would: the login button, then the service authorises the ticket. */
export async function loginByQr(app, service, { memberId } = {}) {
  await app.clickText('会员登录');
  await app.find('img[alt="微信二维码"]', { timeout: 10000 });
  await waitFor(async () => (await service.authorize(memberId ? { memberId } : {})).tickets.length > 0, {
    timeout: 5000,
    what: 'a ticket to authorise',
  });
  const member = (await service.control('GET', 'state')).members.find((m) => m.memberlist_id === (memberId ?? 10086));
  await app.waitForText('ID：' + member.memberlist_id, { timeout: 10000 });
  return member;
}

/** Ends the program by its own exit button; the exit code is returned. */
export async function quitByButton(app) {
  await app.clickLabel('退出程序');
  return app.exitCode();
}
