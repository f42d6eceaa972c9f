// Drives the real launcher as a person would: the launcher and the substitute member service are
// started here, each journey with a fresh home, and WebKitGTK's WebDriver attaches to the
// launcher's web views. Journeys click and type; they never call into the page's modules.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, chmodSync, openSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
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

/**
 * How long a journey waits for the interface to have done something. The machines the suite runs
 * on are shared and often loaded several times over, so a page may take seconds to answer; a
 * limit the Parts set is checked where it is measured, never through this.
 */
export const patience = Number(process.env.LUDORA_JOURNEY_PATIENCE_MS) || 20000;

/** Polls until `check` gives a truthy value (returned) or the limit passes (throws `what`). */
export async function waitFor(check, { timeout = patience, step = 50, what = 'condition' } = {}) {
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

// Ports for the inspector and the driver come from below the kernel's ephemeral range (32768 on):
// a port found free there can be taken by any outgoing connection before the driver listens on it
// (the launcher makes many while it starts), and the driver then cannot start. None is given twice.
const portsGiven = new Set();
async function freePort() {
  for (;;) {
    const port = 20000 + Math.floor(Math.random() * 12000);
    if (portsGiven.has(port)) continue;
    const free = await new Promise((resolve) => {
      const server = createServer();
      server.unref();
      server.on('error', () => resolve(false));
      server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
    });
    if (free) {
      portsGiven.add(port);
      return port;
    }
  }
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

/** The processes whose environment names `homeDir` as their HOME: a launcher, its web processes, the programs it started. */
function processesOf(homeDir) {
  const wanted = `HOME=${homeDir}`;
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    let environ;
    try {
      environ = readFileSync(`/proc/${entry}/environ`, 'latin1');
    } catch {
      continue; // ended meanwhile
    }
    if (environ.split('\0').includes(wanted)) found.push(Number(entry));
  }
  return found;
}

async function endProcessesOf(homeDir, grace = 10000) {
  const ended = async (limit) => {
    try {
      await waitFor(() => processesOf(homeDir).length === 0, { timeout: limit, step: 100, what: 'the processes of the home to end' });
      return true;
    } catch {
      return false;
    }
  };
  if (await ended(grace)) return;
  for (const pid of processesOf(homeDir)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
  if (!(await ended(5000))) throw new Error(`processes still run in ${homeDir}: ${processesOf(homeDir).join(' ')}`);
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
    /** Waits until nothing runs in this home any more (the web processes outlive the program for a moment), then removes it. */
    async remove() {
      await endProcessesOf(join(root, 'home'));
      rmSync(root, { recursive: true, force: true });
    },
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

// One line the web processes write for each console message of a page (automation builds only):
// "URL:LINE:COLUMN: CONSOLE [SOURCE ]LEVEL TEXT", the place left out where there is none.
const consoleLine = /^(?:(.+):(\d+):(\d+): )?CONSOLE (?:([A-Z]+) )?(LOG|INFO|WARN|ERROR|DEBUG) (.*)$/;

export class Launcher {
  constructor(child, driverProcess, driver, home, logs) {
    this.child = child;
    this.driverProcess = driverProcess;
    this.driver = driver;
    this.home = home;
    this.logs = logs;
    this.windowId = undefined;
    this.endingAt = undefined; // how many console messages there were when the program was told to end
  }

  get pid() {
    return this.child.pid;
  }

  /** The program's exit code, once it has ended within the limit. */
  async exitCode(timeout = patience) {
    return withTimeout(this.child.exitCode_, timeout, 'the launcher ending');
  }

  log(stream = 'err') {
    return readFileSync(this.logs[stream], 'utf8');
  }

  /**
   * What the pages of this launcher wrote to their console, in order: console calls, uncaught
   * exceptions and refused loads, each {level ("LOG", "INFO", "WARN", "ERROR", "DEBUG"), source
   * ("JS", "NETWORK", ...; "" for console calls), text, url}.
   */
  consoleMessages() {
    const messages = [];
    for (const line of this.log('err').split('\n')) {
      const match = consoleLine.exec(line);
      if (match) messages.push({ url: match[1] ?? '', source: match[4] ?? '', level: match[5], text: match[6] });
    }
    return messages;
  }

  /** The texts the pages logged to their console, for the push channel's log texts and the like. */
  consoleTexts() {
    return this.consoleMessages().map((message) => message.text);
  }

  /**
   * Fails when a page wrote an error to its console, other than texts matching one of `allow`
   * (regular expressions). What the pages log once the program was told to end is left out: the
   * network process may go before them, and their connections fail then.
   */
  expectNoConsoleErrors({ allow = [] } = {}) {
    const errors = this.consoleMessages()
      .slice(0, this.endingAt)
      .filter((m) => m.level === 'ERROR' && !allow.some((pattern) => pattern.test(m.text)));
    if (errors.length > 0)
      throw new Error(`the web view's console shows errors:\n${errors.map((m) => `  ${m.source || 'console'}: ${m.text} (${m.url})`).join('\n')}`);
  }

  /** The web view's console as the launcher logged it (empty while there is none). */
  webviewLog() {
    const file = join(this.home.appData, 'logs', 'webview.log');
    return existsSync(file) ? readFileSync(file, 'utf8') : '';
  }

  async elements(text, { exact = true } = {}) {
    const found = await this.driver.findElements(textLocator(text, exact));
    const shown = [];
    for (const element of found) if (await element.isDisplayed().catch(() => false)) shown.push(element);
    return shown;
  }

  /**
   * From now on notes the text of everything added to the page (until it reloads), so that a
   * message shown for a moment, such as a toast of one second, is not missed between two looks.
   * Each call forgets what was noted before.
   */
  async noteTexts() {
    await this.read(`const noting = !!window.__journeyTexts;
      window.__journeyTexts = [];
      if (noting) return;
      new MutationObserver((changes) => {
        for (const change of changes)
          for (const node of change.addedNodes) if (node.textContent.trim()) window.__journeyTexts.push(node.textContent.trim());
      }).observe(document.body, { childList: true, subtree: true });`);
  }

  /** Waits until a text containing `text` was shown since `noteTexts`, for however short a time. */
  async waitForNoted(text, { timeout = patience } = {}) {
    await waitFor(async () => (await this.read('return window.__journeyTexts ?? []')).some((shown) => shown.includes(text)), {
      timeout,
      what: `the text "${text}" to have been shown`,
    });
  }

  /** Waits until an element showing `text` is visible, and returns it. */
  async waitForText(text, { timeout = patience, exact = true } = {}) {
    return waitFor(async () => (await this.elements(text, { exact }))[0], { timeout, what: `the text "${text}"` });
  }

  async waitForNoText(text, { timeout = patience, exact = true } = {}) {
    await waitFor(async () => (await this.elements(text, { exact })).length === 0, { timeout, what: `"${text}" to go` });
  }

  /**
   * True when a press at the element's centre reaches it, not a dialog's backdrop, a toast or
   * anything else over it. An element out of view is scrolled in first, as WebDriver's click
   * does; one in view stays put, so that what the pointer is over does not change.
   */
  async reachable(element) {
    return this.read(
      `const target = arguments[0];
       let box = target.getBoundingClientRect();
       if (box.top < 0 || box.left < 0 || box.bottom > innerHeight || box.right > innerWidth) {
         target.scrollIntoView({ block: 'end', inline: 'nearest' });
         box = target.getBoundingClientRect();
       }
       const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
       return !!hit && (hit === target || target.contains(hit));`,
      element,
    );
  }

  /** Clicks the element once nothing lies over it (a closing dialog's backdrop fades out for a moment). */
  async press(element, { timeout = patience } = {}) {
    await waitFor(() => this.reachable(element), { timeout, what: 'nothing over the element' });
    await element.click();
    return element;
  }

  /** Clicks the element `locate` finds once nothing lies over it, looking again when the page has replaced it meanwhile. */
  async pressFound(locate, what, { timeout = patience } = {}) {
    const element = await waitFor(
      async () => {
        const found = await locate();
        return (await this.reachable(found)) && found;
      },
      { timeout, what: `${what}, with nothing over it` },
    );
    await element.click();
    return element;
  }

  async clickText(text, { timeout = patience, exact = true } = {}) {
    return this.pressFound(() => this.waitForText(text, { timeout, exact }), `the text "${text}"`, { timeout });
  }

  /**
   * Opens the title bar's menu `menu` (its text) and chooses `item`, as a person does: only once
   * an earlier menu or dialog has gone (while a dialog closes, the rest of the page takes no
   * press) and the new menu has stopped moving in; returns when it has closed. Each press is made
   * once: a press that opens nothing is a fault of the interface.
   */
  async chooseFromMenu(menu, item, { timeout = patience } = {}) {
    const menus = () => this.read('return document.querySelectorAll("[role=menu]").length');
    await waitFor(async () => (await this.read('return document.querySelectorAll("[role=menu], [role=dialog]").length')) === 0, {
      timeout,
      what: 'an earlier menu or dialog to close',
    });
    await this.clickText(menu, { timeout });
    const entry = await waitFor(
      async () => {
        for (const element of await this.driver.findElements(By.css('[role=menuitem]')))
          if ((await element.getAttribute('textContent')).trim().startsWith(item) && (await element.isDisplayed())) return element;
      },
      { timeout, what: `the menu item "${item}"` },
    );
    await this.stopsMoving(entry, { timeout });
    await this.press(entry, { timeout });
    await waitFor(async () => (await menus()) === 0, { timeout, what: 'the menu to close' });
  }

  /** Waits until the element's box is the same over two animation frames (a menu or drawer has moved in). */
  async stopsMoving(element, { timeout = patience } = {}) {
    await waitFor(
      () =>
        this.driver.executeAsyncScript(
          `const [target, done] = arguments, box = () => JSON.stringify(target.getBoundingClientRect());
           const first = box();
           requestAnimationFrame(() => requestAnimationFrame(() => done(box() === first)));`,
          element,
        ),
      { timeout, what: 'the element to stop moving' },
    );
  }

  /**
   * Waits until the element's box stays within a pixel over 150 ms: a dialog or menu has moved
   * in, whatever sub-pixel tremble its spring leaves between two frames.
   */
  async settles(element, { timeout = patience } = {}) {
    const box = () => this.read('const b = arguments[0].getBoundingClientRect(); return [b.x, b.y, b.width, b.height];', element);
    let last = await box();
    await waitFor(
      async () => {
        await sleep(150);
        const now = await box();
        const still = now.every((v, i) => Math.abs(v - last[i]) < 1);
        last = now;
        return still;
      },
      { timeout, what: 'the element to settle' },
    );
  }

  /**
   * Presses the button `label` of `area` (a card) that shows only while the pointer is over the
   * area, as a person does: the area brought into view, the pointer over it, and the press only
   * once the button has finished sliding in. A press during the slide lands beside the button.
   */
  async pressOnHover(area, label, { timeout = patience } = {}) {
    await this.read("arguments[0].scrollIntoView({ block: 'center', inline: 'nearest' });", area);
    await this.driver.actions().move({ origin: area }).perform();
    const button = await waitFor(
      async () => {
        for (const b of await area.findElements(By.css('button')))
          if ((await b.getAttribute('textContent')).trim() === label) return b;
      },
      { timeout, what: `the button ${label}` },
    );
    await waitFor(
      async () =>
        (await this.read(
          `const bar = arguments[0].parentElement;
           return getComputedStyle(bar).opacity === '1' && bar.getAnimations().length === 0;`,
          button,
        )) && (await this.reachable(button)),
      { timeout, what: `the button ${label} shown, with nothing over it` },
    );
    await this.driver.actions().move({ origin: button }).click().perform();
  }

  /** An element by its accessible name (icon buttons carry their tooltip text as one). */
  async byLabel(label, { timeout = patience } = {}) {
    return waitFor(
      async () => {
        for (const element of await this.driver.findElements(By.css(`[aria-label=${JSON.stringify(label)}]`)))
          if (await element.isDisplayed()) return element;
      },
      { timeout, what: `the control "${label}"` },
    );
  }

  async clickLabel(label, { timeout = patience } = {}) {
    return this.pressFound(() => this.byLabel(label, { timeout }), `the control "${label}"`, { timeout });
  }

  /**
   * Makes the press `press` that leads to another page and returns once that page is drawn: every
   * page builds its own content below the title bar, so the content seen before the press has
   * gone. A person looks at the new page before pressing on, and a press on the old one would land
   * on a page that is leaving.
   */
  async changesPage(press, { timeout = patience } = {}) {
    const content = await this.find('main', { timeout });
    const pressed = await press();
    await waitFor(
      () =>
        this.read('return !arguments[0].isConnected', content).catch((error) => {
          if (error.name === 'StaleElementReferenceError') return true;
          throw error;
        }),
      { timeout, what: 'the new page' },
    );
    await this.find('main', { timeout });
    return pressed;
  }

  async find(css, { timeout = patience } = {}) {
    return this.driver.wait(until.elementLocated(By.css(css)), timeout, `no element ${css}`);
  }

  /** Reads a value of the page (layout, classes, storage): for checks, never to act. */
  async read(script, ...args) {
    return this.driver.executeScript(script, ...args);
  }

  /**
   * Measures the page as it is laid out: `script` gets `box(element)` (its rounded client
   * rectangle: left, top, right, bottom, width, height) beside the arguments, and its result is
   * returned. For checks of the sizes and gaps a screen is drawn with, never to act.
   */
  async measure(script, ...args) {
    return this.read(
      `const box = (e) => { const r = e.getBoundingClientRect();
         return { left: Math.round(r.left), top: Math.round(r.top), right: Math.round(r.right), bottom: Math.round(r.bottom), width: Math.round(r.width), height: Math.round(r.height) }; };
       ${script}`,
      ...args,
    );
  }

  /**
   * A picture of the window as the display shows it, into build/screenshots/, after two animation
   * frames so that it shows the current DOM. Taken from the display, not through the driver: the
   * driver's snapshot never answers for a view that draws without compositing.
   */
  async screenshot(name) {
    await this.driver.executeAsyncScript('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
    mkdirSync(settings.screenshots, { recursive: true });
    const file = join(settings.screenshots, `${name}.png`);
    execFileSync('import', ['-window', this.windowId, file], { stdio: 'ignore', timeout: 15000 });
    return file;
  }

  /** The main window's state atoms on the display (_NET_WM_STATE_HIDDEN, ..._MAXIMIZED_VERT, ...). */
  windowState() {
    return execFileSync('xprop', ['-id', this.windowId, '_NET_WM_STATE'], { encoding: 'utf8' });
  }

  /**
   * Presses 最小化窗口 and brings the window back as the taskbar would. The driver answers the
   * click only once the page has painted again, which a hidden window does not.
   */
  async minimiseAndBack() {
    const minimising = (await this.byLabel('最小化窗口')).click();
    await waitFor(() => this.windowState().includes('_NET_WM_STATE_HIDDEN'), { what: 'the minimised window' });
    execFileSync('xdotool', ['windowactivate', '--sync', this.windowId]);
    await waitFor(() => !this.windowState().includes('_NET_WM_STATE_HIDDEN'), { what: 'the window back on screen' });
    await minimising;
  }

  /** Ends the driver and the program (if it still runs). */
  async stop() {
    await stopProcess(this.driverProcess, { group: true });
    await stopProcess(this.child);
  }
}

/** The X windows of process `pid` on the display (xdotool finds none: an empty list). */
function visibleWindows(pid, name) {
  try {
    const args = ['search', '--onlyvisible', '--pid', String(pid)];
    const ids = execFileSync('xdotool', name ? [...args, '--name', name] : args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return ids.trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

async function mainWindowId(pid) {
  const title = '^' + settings.windowTitle.replace(/[().]/g, '\\$&') + '$';
  return waitFor(
    () => {
      const list = visibleWindows(pid, title);
      return list.length === 1 ? list[0] : undefined;
    },
    { timeout: patience, what: 'the main window on the display' },
  );
}

/**
 * Starts the launcher for automation in `home`, attaches a driver and switches to the main
 * window once the hand-over has shown it with its title bar.
 */
export async function launch(home, { args = [] } = {}) {
  const inspectorPort = await freePort();
  const driverPort = await freePort();
  // Each start of the program in this home keeps its own output: launcher.err, launcher-2.err, ...
  home.launches = (home.launches ?? 0) + 1;
  const suffix = home.launches === 1 ? '' : `-${home.launches}`;
  const logs = {
    out: join(home.work, `launcher${suffix}.out`),
    err: join(home.work, `launcher${suffix}.err`),
    driver: join(home.work, `driver${suffix}.log`),
  };
  const out = openSync(logs.out, 'w');
  const err = openSync(logs.err, 'w');
  const child = watch(
    spawn(settings.launcher, ['--automation', ...args], {
      cwd: home.work,
      env: { ...process.env, ...home.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` },
      stdio: ['ignore', out, err],
    }),
  );
  const driverLog = openSync(logs.driver, 'w');
  let driverProcess;
  try {
    // The driver's session takes the program's windows as its browsing contexts: they must exist
    // first, and they do once the splash window is on the display.
    await waitFor(async () => child.exitCode !== null || ((await portOpen(inspectorPort)) && visibleWindows(child.pid).length > 0), {
      timeout: 6 * patience,
      what: 'the inspector port and the first window',
    });
    if (child.exitCode !== null) throw new Error(`the launcher ended with ${child.exitCode}: ${readFileSync(logs.err, 'utf8')}`);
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
    // The driver is itself a promise of the session: a refusal is handled here, once.
    driver.catch(() => {});
    await withTimeout(driver.getSession(), 3 * patience, 'the WebDriver session');
    const app = new Launcher(child, driverProcess, driver, home, logs);
    // A driver call that never answers is bounded here, beyond the search's own limit.
    const seen = { windows: [] };
    await withTimeout(findMainWindow(app, seen), 7 * patience, 'the main window').catch((error) => {
      error.message += `; the windows last seen: ${JSON.stringify(seen.windows)}`;
      throw error;
    });
    app.windowId = await mainWindowId(child.pid);
    return app;
  } catch (error) {
    if (driverProcess) await stopProcess(driverProcess, { group: true });
    await stopProcess(child);
    // A start that failed is no launcher of the journey's: what it printed is told here.
    error.message += `\n--- the launcher that did not start: stderr ---\n${readFileSync(logs.err, 'utf8').slice(-4000)}`;
    error.message += `\n--- WebDriver ---\n${readFileSync(logs.driver, 'utf8').slice(-2000)}`;
    const programLog = join(home.appData, 'logs', 'TevrinLudora.log');
    if (existsSync(programLog)) error.message += `\n--- TevrinLudora.log ---\n${readFileSync(programLog, 'utf8').slice(-3000)}`;
    throw error;
  }
}

// The splash window's handle goes when it closes; the main one is the page with the title bar,
// once it is shown (clicks fail on a hidden window).
async function findMainWindow(app, seen) {
  const { driver } = app;
  await waitFor(
    async () => {
      const windows = [];
      seen.windows = windows;
      for (const handle of await driver.getAllWindowHandles()) {
        try {
          await driver.switchTo().window(handle);
          const url = await driver.getCurrentUrl();
          if (url.includes('splashscreen')) {
            windows.push({ handle, url });
            continue;
          }
          const state = await driver.executeScript(
            'return { visibility: document.visibilityState, bar: !!document.querySelector("nav.draggable"), ready: document.readyState };',
          );
          windows.push({ handle, url, ...state });
          if (state.visibility === 'visible' && state.bar) return true;
        } catch (error) {
          windows.push({ handle, error: error.name }); // a handle that closed meanwhile
        }
      }
      return false;
    },
    { timeout: 6 * patience, step: 100, what: 'the main window with its title bar' },
  );
}

// --- journeys ---

/**
 * One journey: a fresh home and a fresh member service, both removed afterwards, with the
 * launchers it started stopped. The body gets {service, home, launch}.
 */
export function journey(name, body, { serviceArgs, timeout = 300000 } = {}) {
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
      const last = started.at(-1);
      if (last) await withTimeout(last.screenshot('failed-' + name.slice(0, 40).replace(/\W+/g, '-')), 5000, 'a screenshot').catch(() => {});
      for (const app of started) {
        error.message += `\n--- launcher stderr (the pages' console among it) ---\n${app.log('err').slice(-4000)}`;
        error.message += `\n--- WebDriver ---\n${app.log('driver').slice(-2000)}\nlauncher ${app.child.exitCode === null ? 'running' : `ended with ${app.child.exitCode}`}`;
      }
      if (last) error.message += `\n--- webview.log ---\n${last.webviewLog().slice(-3000)}`;
      throw error;
    } finally {
      for (const app of started) await app.stop();
      await service.stop();
      await home.remove();
    }
  });
}

/** Logs in through the QR dialog as a person would: the login button, then the service authorises the ticket. */
export async function loginByQr(app, service, { memberId } = {}) {
  await app.clickText('会员登录');
  await app.find('img[alt="微信二维码"]');
  await waitFor(async () => (await service.authorize(memberId ? { memberId } : {})).tickets.length > 0, {
    what: 'a ticket to authorise',
  });
  const member = (await service.control('GET', 'state')).members.find((m) => m.memberlist_id === (memberId ?? 10086));
  await app.waitForText('ID：' + member.memberlist_id);
  // The dialog and its backdrop are gone only once their closing animation has run.
  await waitFor(async () => (await app.read('return document.querySelectorAll("[role=dialog]").length')) === 0, {
    what: 'the QR dialog to close',
  });
  return member;
}

/** Ends the program by its own exit button; the exit code is returned. */
export async function quitByButton(app) {
  const button = await app.byLabel('退出程序');
  await waitFor(() => app.reachable(button), { what: 'nothing over the exit button' });
  app.endingAt = app.consoleMessages().length;
  // The program may end before the driver has answered the click, and the driver then drops the
  // connection; a click that failed while the program goes on running is a failure.
  await button.click().catch(async (error) => {
    if (!(await app.exitCode().then(() => true, () => false))) throw error;
  });
  return app.exitCode();
}
