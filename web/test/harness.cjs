// What every browser test needs: the build served on localhost, Debian's Chromium run headless,
// a page whose console is kept, and the canvas read back as pixels.
'use strict';

const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const puppeteer = require('puppeteer-core');

const repo = path.resolve(__dirname, '..', '..');
const buildDir = path.resolve(repo, process.env.NEARSIGHT_WEB_BUILD_DIR || 'build-web');

// Starts web/serve.py on a free port; resolves to { url, stop }.
function startServer(dir = buildDir) {
  return new Promise((resolve, reject) => {
    const script = path.join(repo, 'web', 'serve.py');
    const server = spawn('python3', [script, '--port', '0', '--quiet', dir],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    server.once('error', reject);
    server.once('exit', (code) => reject(new Error(`web/serve.py exited with status ${code}`)));
    readline.createInterface({ input: server.stdout }).once('line', (line) => {
      const found = line.match(/at (http:\/\/\S+)/);
      if (!found) return reject(new Error(`web/serve.py said: ${line}`));
      resolve({
        url: found[1],
        stop: () => new Promise((done) => {
          server.removeAllListeners('exit');
          server.once('exit', () => done());
          server.kill();
        }),
      });
    });
  });
}

// Chromium as Debian ships it. Its sandbox cannot start as root; WebGL comes from SwiftShader,
// since a test machine has no GPU; sound may start without a click, as after a player's first key.
// With { autoplay: false } the browser holds sound back until the page's first key or click, as
// a player's browser does.
function launchBrowser({ autoplay = true } = {}) {
  const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader'];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.NEARSIGHT_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
  });
}

// Opens a page and keeps everything it says. `problems` gathers console errors, uncaught
// exceptions and failed requests: a clean page leaves it empty.
async function openPage(browser, url, { beforeLoad } = {}) {
  const page = await browser.newPage();
  const lines = [];
  const problems = [];
  const waiters = [];
  page.on('console', (message) => {
    const text = message.text();
    if (message.type() === 'error') problems.push(`console error: ${text}`);
    lines.push(text);
    for (const waiter of [...waiters]) waiter.check();
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) =>
    problems.push(`request failed: ${request.url()} (${request.failure()?.errorText})`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);

  // Resolves to the first console line that matches, once one has been said.
  function waitForLine(pattern, timeout = 30000) {
    return new Promise((resolve, reject) => {
      const waiter = {
        check() {
          const found = lines.find((line) => pattern.test(line));
          if (!found) return;
          clearTimeout(timer);
          waiters.splice(waiters.indexOf(waiter), 1);
          resolve(found);
        },
      };
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(waiter), 1);
        reject(new Error(`no console line matched ${pattern} in ${timeout} ms; the page said:\n` +
          [...lines, ...problems].join('\n')));
      }, timeout);
      waiters.push(waiter);
      waiter.check();
    });
  }

  await page.goto(url, { waitUntil: 'load' });
  return { page, lines, problems, waitForLine };
}

// The pixels of the page's element `selector` (a canvas, or an image at its natural size) as
// the page shows them, drawn over `background` ([r, g, b]) where it is see-through if one is
// given: { width, height, data } with RGBA bytes.
async function readCanvas(page, selector = 'canvas', background = null) {
  const { width, height, base64 } = await page.$eval(selector, (source, background) => {
    const copy = document.createElement('canvas');
    copy.width = source.naturalWidth || source.width;
    copy.height = source.naturalHeight || source.height;
    const context = copy.getContext('2d');
    if (background) {
      context.fillStyle = `rgb(${background[0]}, ${background[1]}, ${background[2]})`;
      context.fillRect(0, 0, copy.width, copy.height);
    }
    context.drawImage(source, 0, 0);
    const bytes = context.getImageData(0, 0, copy.width, copy.height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return { width: copy.width, height: copy.height, base64: btoa(text) };
  }, background);
  return { width, height, data: Buffer.from(base64, 'base64') };
}

// A PNG file's pixels as the browser decodes it (over `background`, if given), in readCanvas's
// form.
async function decodePng(page, file, background = null) {
  const png = require('node:fs').readFileSync(file).toString('base64');
  await page.evaluate(async (png) => {
    const image = new Image();
    image.id = 'decoded-png';
    image.style.display = 'none';
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    document.body.appendChild(image);
  }, png);
  try {
    return await readCanvas(page, '#decoded-png', background);
  } finally {
    await page.$eval('#decoded-png', (image) => image.remove());
  }
}

// A standard-mapping gamepad behind the page's Gamepad API, for evaluateOnNewDocument: the page
// gets window.testPad with plug(), unplug(), button(index, down) and axis(index, value).
function fakeGamepad() {
  const pads = [null, null, null, null];
  navigator.getGamepads = () => pads;
  let pad = null;
  const touch = () => { pad.timestamp = performance.now(); };
  const send = (type) => {
    const event = new Event(type);
    Object.defineProperty(event, 'gamepad', { value: pad });
    window.dispatchEvent(event);
  };
  window.testPad = {
    plug() {
      pad = { id: 'Nearsight test pad', index: 0, connected: true, mapping: 'standard',
        timestamp: performance.now(), axes: [0, 0, 0, 0],
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
      pads[0] = pad;
      send('gamepadconnected');
    },
    unplug() {
      pad.connected = false;
      pads[0] = null;
      send('gamepaddisconnected');
    },
    button(index, down) {
      pad.buttons[index] = { pressed: down, touched: down, value: down ? 1 : 0 };
      touch();
    },
    axis(index, value) {
      pad.axes[index] = value;
      touch();
    },
  };
}

function pixel(image, x, y) {
  const at = (y * image.width + x) * 4;
  return [...image.data.subarray(at, at + 4)];
}

// The frames the game has run, and a wait for it to have run `frame` of them.
const framesRun = (page) => page.evaluate(() => Module.calledRun ? Module._nearsight_frames_run() : 0);
const waitForFrame = (page, frame, timeout = 30000) =>
  page.waitForFunction((frame) => typeof Module === 'object' && Module.calledRun &&
    Module._nearsight_frames_run() >= frame, { timeout, polling: 16 }, frame);
// Waits for `count` more of the game's frames, not for the wall clock: a loaded machine runs
// fewer frames a second, and what a test looks at comes with the frames.
const framesLater = async (page, count) => waitForFrame(page, (await framesRun(page)) + count);

module.exports = {
  repo, buildDir, startServer, launchBrowser, openPage, readCanvas, decodePng, fakeGamepad, pixel,
  framesRun, waitForFrame, framesLater,
};
