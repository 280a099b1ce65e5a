// The page as a player keeps it, in headless Chromium: a finished run is kept in the browser's
// storage across a reload and a reopening and the best is shown against the next run; a browser
// that refuses storage is told so once and plays on; the game's problems are said in words; the
// canvas is drawn in device pixels; a hidden page pauses the music; the page takes only the
// game's keys; F11 and the Fullscreen button go fullscreen at once; a touch screen is told what
// the game wants; ?room= starts that room; the page loads with a real progress bar, compressed
// and cached.
'use strict';

const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { repo, buildDir, startServer, launchBrowser, openPage, readCanvas, decodePng, framesRun,
  waitForFrame } = require('./harness.cjs');

const sim = process.env.NEARSIGHT_SIM;
const viewport = { width: 1280, height: 1000 };
const room = { width: 1280, height: 800 };

// The whole game as a pad script: the title's start pressed on pad 0 in frame 160, then each
// level's solution from the frame after the one in which the level before it touched its flag.
function wholeGameScript() {
  const rooms = fs.readFileSync(path.join(repo, 'assets', 'levels', 'rooms.txt'), 'utf8')
    .split('\n').map((line) => line.trim()).filter((line) => line && !line.startsWith('#'));
  const lines = ['160 0 0 0 A'];
  let offset = 160;
  for (const level of rooms.slice(2, -1)) {
    const text = fs.readFileSync(path.join(repo, 'tests', 'solutions', `${level}.txt`), 'utf8');
    const flag = Number(text.match(/the flag is reached in frame (\d+)/)[1]);
    lines.push(`${offset + 1} 0 0 0`);
    for (const line of text.split('\n')) {
      const words = line.trim().split(/\s+/);
      if (!words[0] || words[0].startsWith('#')) continue;
      lines.push([Number(words[0]) + offset, ...words.slice(1)].join(' '));
    }
    offset += flag;
  }
  return lines.join('\n') + '\n';
}
const wholeGame = encodeURIComponent(wholeGameScript());

// A page clock that runs `speed` times as fast, and animation frames every few milliseconds: a
// scripted run's frames are the same whatever the pace (its pads and its clock are the
// script's), and the whole game plays through in seconds.
const fastClock = (speed) => `(() => {
  const now = performance.now.bind(performance);
  performance.now = () => now() * ${speed};
  window.requestAnimationFrame = (callback) => setTimeout(() => callback(performance.now()), 4);
})()`;

const message = (page) => page.$eval('#message', (element) => element.textContent);
const runsLine = (page) => page.$eval('#runs', (element) => element.textContent);
const waitForText = (page, selector, pattern, timeout = 60000) =>
  page.waitForFunction((selector, source) => new RegExp(source).test(
    document.querySelector(selector).textContent), { timeout, polling: 50 }, selector,
  pattern.source);

// What the page has kept in IndexedDB, as IDBFS keeps it: each file's path and its text.
function keptFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/home/web_user');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        return resolve({});
      }
      const files = {};
      const cursor = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      cursor.onerror = () => reject(cursor.error);
      cursor.onsuccess = (event) => {
        const at = event.target.result;
        if (!at) {
          db.close();
          return resolve(files);
        }
        if (at.value.contents) files[at.key] = new TextDecoder().decode(at.value.contents);
        at.continue();
      };
    };
  }));
}
const recordsFile = '/home/web_user/.local/share/nearsight/records.txt';

// Polls `check` until it returns something true, or fails after `timeout`.
async function eventually(check, what, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const found = await check();
    if (found) return found;
    if (Date.now() > end) throw new Error(`${what}: not so after ${timeout} ms`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The avatar: the centre of the canvas's near-white pixels above the room's bottom tenth, where
// a level writes the run timer in white.
function avatarOf(picture) {
  let count = 0;
  let sumX = 0;
  let sumY = 0;
  const top = Math.floor((picture.height - room.height) / 2);
  for (let y = top; y < top + room.height * 0.9; ++y) {
    for (let x = 0; x < picture.width; ++x) {
      const at = (y * picture.width + x) * 4;
      if (picture.data[at] > 230 && picture.data[at + 1] > 230 && picture.data[at + 2] > 230) {
        ++count;
        sumX += x;
        sumY += y;
      }
    }
  }
  return count > 0 ? { x: sumX / count, y: sumY / count } : null;
}

// The page's words carry no file's path and no system error's text.
function assertPlainWords(text) {
  assert.doesNotMatch(text, /\/[a-z_.]+\//i, `a path on the page: ${text}`);
  assert.doesNotMatch(text, /Invalid argument|No such file|Permission denied|errno|\(\w+ \w+\)$/,
    `a system error on the page: ${text}`);
}

describe('the page a player keeps', () => {
  let server;
  let browser;
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  // A page in `context` (a fresh one unless given: storage of its own), sized as a desktop's.
  async function open(query = '', { context, beforeLoad, viewport: size = viewport } = {}) {
    const where = context || await browser.createBrowserContext();
    const opened = await openPage(where, 'about:blank', { beforeLoad });
    await opened.page.setViewport(size);
    await opened.page.goto(`${server.url}${query}`, { waitUntil: 'load' });
    return { ...opened, context: where };
  }

  test('keeps a finished run across a reload and a reopening, and shows the best against the ' +
    'next run', async () => {
    // The first run's clock is slower than the second's: the second is a new best.
    const slow = `?input=${wholeGame}&frame-ms=17`;
    const { page, problems, context, waitForLine } = await open(slow, { beforeLoad: fastClock(8) });
    await waitForLine(/^Run complete in /, 90000);
    await waitForText(page, '#runs', /^This run: \d\d:\d\d \(\d+\.\d{3} s\), the first kept in this browser\.$/);
    // Beside the completion screen's own texts, the run's results: the levels' table to their
    // right, the total and the sum of best to their left.
    const shown = await readCanvas(page);
    const top = Math.floor((shown.height - 800) / 2);
    let right = 0;
    let left = 0;
    for (let y = top; y < top + 800; ++y) {
      for (let x = 0; x < shown.width; ++x) {
        const at = (y * shown.width + x) * 4;
        if (shown.data[at] > 200 && shown.data[at + 1] > 200 && shown.data[at + 2] > 200) {
          if (x > 720) ++right; else if (x < 400) ++left;
        }
      }
    }
    assert.ok(right > 2000 && left > 500, `no results beside the completion screen: ${left}, ${right}`);
    const first = (await runsLine(page)).match(/\((\d+\.\d{3}) s\)/)[1];
    assert.equal(await message(page), '', 'the status line after a run');
    const kept = await eventually(async () => (await keptFiles(page))[recordsFile],
      'the records file in IndexedDB');
    assert.match(kept, /^nearsight-records 2\n/);
    assert.match(kept, new RegExp(`^total \\d\\d:\\d\\d ${Number(first) * 1000}$`, 'm'));

    // Reloaded, the page shows the best at once; the same script plays again, and then the
    // faster one beats it.
    await page.reload({ waitUntil: 'load' });
    await waitForText(page, '#runs', new RegExp(String.raw`^Your best run in this browser: ` +
      String.raw`\d\d:\d\d \(${first} s\), of 1 kept here\.$`), 30000);
    await page.goto(`${server.url}?input=${wholeGame}`, { waitUntil: 'load' });
    await waitForText(page, '#runs', new RegExp(String.raw`^This run: \d\d:\d\d \(\d+\.\d{3} s\); ` +
      String.raw`the best before it: \d\d:\d\d \(${first} s\) \(-\d+\.\d{3} s\): a new best\.$`),
    90000);
    assert.equal(await message(page), '');
    await eventually(async () => ((await keptFiles(page))[recordsFile] || '')
      .match(/^total /gm)?.length === 2, 'both runs in IndexedDB');
    assert.deepEqual(problems, []);
    await page.close();

    // Closed and opened again in the same browser: the better of the two is the best.
    const again = await openPage(context, `${server.url}`);
    await waitForText(again.page, '#runs', /^Your best run in this browser: .*, of 2 kept here\.$/,
      30000);
    assert.ok(!(await runsLine(again.page)).includes(first), 'the slower run shown as the best');
    assert.deepEqual(again.problems, []);
    await context.close();
  });

  test('two pages of the game in one browser keep each other\'s runs', async () => {
    const context = await browser.createBrowserContext();
    try {
      const [first, second] = [await openPage(context, 'about:blank', { beforeLoad: fastClock(8) }),
        await openPage(context, 'about:blank', { beforeLoad: fastClock(8) })];
      for (const { page } of [first, second]) await page.setViewport(viewport);
      // The second page starts first, with nothing kept yet, and is put behind the first, where
      // it waits with its run barely begun.
      await second.page.goto(`${server.url}?input=${wholeGame}&frame-ms=17`, { waitUntil: 'load' });
      await waitForFrame(second.page, 10);
      await first.page.bringToFront();
      await second.page.waitForFunction(() => document.hidden, { timeout: 10000 });
      await first.page.goto(`${server.url}?input=${wholeGame}`, { waitUntil: 'load' });
      await waitForText(first.page, '#runs', /the first kept in this browser/, 90000);
      await eventually(async () => ((await keptFiles(first.page))[recordsFile] || '')
        .match(/^total /gm)?.length === 1, 'the first page\'s run kept');

      await second.page.bringToFront();
      await waitForText(second.page, '#runs', /^This run: /, 90000);
      const kept = await eventually(async () => {
        const text = (await keptFiles(second.page))[recordsFile] || '';
        return text.match(/^total /gm)?.length === 2 && text;
      }, 'both pages\' runs kept');
      // One run of each page: their clocks differ, and so do their totals.
      const totals = [...kept.matchAll(/^total \d\d:\d\d (\d+)$/gm)].map((found) => found[1]);
      assert.equal(new Set(totals).size, 2, kept);
      assert.deepEqual([...first.problems, ...second.problems], []);
    } finally {
      await context.close();
    }
  });

  // Browsers that keep nothing for a page: one plain line, once, and the game plays on.
  const refusals = [
    { name: 'no IndexedDB at all',
      refuse: () => Object.defineProperty(window, 'indexedDB', { get: () => undefined }) },
    { name: 'an IndexedDB that throws when opened',
      refuse: () => {
        IDBFactory.prototype.open = () => {
          throw new DOMException('The user denied permission to access the database.',
            'SecurityError');
        };
      } },
    { name: 'an IndexedDB whose open fails',
      refuse: () => {
        const open = IDBFactory.prototype.open;
        IDBFactory.prototype.open = function (...args) {
          const request = open.apply(this, args);
          request.addEventListener('success', (event) => {
            event.stopImmediatePropagation();
            request.result.close();
            Object.defineProperty(request, 'error', { value: new DOMException('refused',
              'UnknownError') });
            request.dispatchEvent(new Event('error'));
          }, { once: true });
          return request;
        };
      } },
  ];
  for (const refusal of refusals) {
    test(`a browser with ${refusal.name} is told once that nothing is kept, and plays on`,
      async () => {
        const { page, problems, context } = await open('', { beforeLoad: refusal.refuse });
        try {
          await waitForText(page, '#message', /is not keeping the game's files/);
          const said = await message(page);
          assert.equal(said.match(/is not keeping/g).length, 1, said);
          assertPlainWords(said);
          await waitForFrame(page, 200);
          assert.ok(await framesRun(page) >= 200);
          assert.deepEqual(problems, []);
        } finally {
          await context.close();
        }
      });
  }

  test('a full quota: one line, the run kept while the page is open, and the line gone once ' +
    'the browser keeps again', async () => {
    const context = await browser.createBrowserContext();
    const { page, problems } = await openPage(context, 'about:blank',
      { beforeLoad: fastClock(8) });
    try {
      await page.setViewport(viewport);
      const cdp = await page.createCDPSession();
      const origin = new URL(server.url).origin;
      await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1000 });
      await page.goto(`${server.url}?input=${wholeGame}`, { waitUntil: 'load' });
      await waitForText(page, '#runs', /^This run: .*, the first kept in this browser\.$/, 90000);
      await waitForText(page, '#message', /is not keeping the game's files/);
      assertPlainWords(await message(page));
      assert.equal((await keptFiles(page))[recordsFile], undefined);

      // Room again: the next run is written with the first, and the line goes.
      await cdp.send('Storage.overrideQuotaForOrigin', { origin });
      await page.evaluate(() => window.location.reload());
      await waitForText(page, '#runs', /^This run: /, 90000);
      // The reloaded page had nothing kept: its run is the first again, and now it is kept.
      await eventually(async () => (await keptFiles(page))[recordsFile], 'the records kept');
      await page.waitForFunction(() => document.getElementById('message').textContent === '',
        { timeout: 10000 });
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('a damaged records file is set aside, said in words with no path, and the set-aside ' +
    'copy kept', async () => {
    // The damaged file as IDBFS would keep it, with its directories.
    const damage = () => {
      const open = indexedDB.open('/home/web_user', 21);
      open.onupgradeneeded = () => {
        const store = open.result.createObjectStore('FILE_DATA');
        store.createIndex('timestamp', 'timestamp', { unique: false });
        const when = new Date(Date.now() - 60000);
        const dir = (path) => store.put({ timestamp: when, mode: 0o40700 }, path);
        for (const dirPath of ['/home/web_user/.local', '/home/web_user/.local/share',
          '/home/web_user/.local/share/nearsight']) dir(dirPath);
        store.put({ timestamp: when, mode: 0o100600,
          contents: new TextEncoder().encode('this is not a records file\n') },
        '/home/web_user/.local/share/nearsight/records.txt');
      };
      open.onsuccess = () => open.result.close();
    };
    const context = await browser.createBrowserContext();
    try {
      const seed = await openPage(context, server.url.replace(/\/$/, '/smoke/'));
      await seed.page.evaluate(`(${damage})()`);
      await eventually(async () => (await keptFiles(seed.page))[recordsFile], 'the damaged file');
      await seed.page.close();

      const { page, lines } = await openPage(context, 'about:blank');
      await page.setViewport(viewport);
      await page.goto(server.url, { waitUntil: 'load' });
      await waitForText(page, '#message', /was damaged; it has been put aside/);
      const said = await message(page);
      assertPlainWords(said);
      assert.ok(lines.some((line) => /records\.txt: damaged/.test(line)),
        'the console has the detail');
      const files = await eventually(async () => {
        const found = await keptFiles(page);
        return Object.keys(found).some((name) => /records\.txt\.damaged-/.test(name)) && found;
      }, 'the set-aside copy in IndexedDB');
      assert.equal(files[recordsFile], undefined);
    } finally {
      await context.close();
    }
  });

  test('a room the game does not have is named in words, with no path', async () => {
    const { page, context } = await open('?room=nosuch');
    try {
      await waitForText(page, '#message', /no room named "nosuch"/);
      assertPlainWords(await message(page));
      assert.equal(await page.$eval('#loading', (element) => element.hidden), true);
    } finally {
      await context.close();
    }
  });

  test('?room= alone starts that room, played on the pads and the keyboard', async (t) => {
    assert.ok(sim, 'NEARSIGHT_SIM names the desktop build of nearsight-sim');
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nearsight-web-room-'));
    execFileSync(sim, ['--room', 'lv3', '--frames', '1', '--screenshot', `1:${dir}/1.png`],
      { stdio: ['ignore', 'ignore', 'inherit'] });
    const { page, problems, context, waitForLine } = await open('?room=lv3&frames=1');
    try {
      await waitForLine(/^nearsight: stopped after frame 1$/);
      const canvas = await readCanvas(page);
      const top = Math.floor((canvas.height - room.height) / 2);
      const runner = await decodePng(page, `${dir}/1.png`);
      let beyond = 0;
      for (let y = 0; y < room.height; ++y) {
        for (let x = 0; x < room.width; ++x) {
          const a = ((top + y) * canvas.width + x) * 4;
          const b = (y * room.width + x) * 4;
          let here = 0;
          for (let c = 0; c < 3; ++c) {
            here = Math.max(here, Math.abs(canvas.data[a + c] - runner.data[b + c]));
          }
          if (here > 8) ++beyond;
        }
      }
      t.diagnostic(`lv3's first frame against the runner's: ${beyond} pixels differ`);
      assert.ok(beyond <= room.width * room.height * 0.002, `${beyond} pixels differ`);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
    // Played on the keyboard, not a script: the right arrow moves the avatar right.
    const played = await open('?room=lv1');
    try {
      await waitForFrame(played.page, 30);
      await played.page.focus('#canvas');
      const before = avatarOf(await readCanvas(played.page));
      await played.page.keyboard.down('ArrowRight');
      const start = await framesRun(played.page);
      await waitForFrame(played.page, start + 20);
      await played.page.keyboard.up('ArrowRight');
      const after = avatarOf(await readCanvas(played.page));
      assert.ok(before && after && after.x - before.x > 10,
        `the avatar went from ${JSON.stringify(before)} to ${JSON.stringify(after)}`);
      assert.deepEqual(played.problems, []);
    } finally {
      await played.context.close();
    }
  });

  // The canvas holds a device pixel for each of the screen's, and the game draws at that size:
  // the room fills the canvas's width at the ratio's scale, and its text is as sharp as at 1.
  const ratios = [1, 1.5, 2];
  const sharpness = {};
  for (const ratio of ratios) {
    test(`draws in device pixels at a pixel ratio of ${ratio}`, async (t) => {
      const { page, problems, context } = await open('',
        { viewport: { ...viewport, deviceScaleFactor: ratio } });
      try {
        await waitForFrame(page, 240);
        const sizes = await page.$eval('#canvas', (canvas) => ({ width: canvas.width,
          height: canvas.height, cssWidth: canvas.clientWidth, cssHeight: canvas.clientHeight }));
        t.diagnostic(`canvas ${sizes.width}x${sizes.height} for ${sizes.cssWidth}x` +
          `${sizes.cssHeight} CSS pixels`);
        assert.ok(Math.abs(sizes.width - sizes.cssWidth * ratio) <= 1, JSON.stringify(sizes));
        assert.ok(Math.abs(sizes.height - sizes.cssHeight * ratio) <= 1, JSON.stringify(sizes));

        // The title's credit line: the room's bottom tenth, where white text stands on the
        // room's colour. The steepest steps between neighbouring pixels there are those of text
        // drawn at the canvas's own size; a picture drawn small and scaled up has them halved.
        const picture = await readCanvas(page);
        const scale = Math.min(picture.width / room.width, picture.height / room.height);
        assert.ok(Math.abs(scale - ratio) < 0.01, `the room is drawn at ${scale}, not ${ratio}`);
        const top = Math.floor((picture.height - room.height * scale) / 2);
        const steps = [];
        for (let y = Math.floor(top + 700 * scale); y < top + 790 * scale; ++y) {
          for (let x = 1; x < picture.width; ++x) {
            const at = (y * picture.width + x) * 4;
            steps.push(Math.abs(picture.data[at] - picture.data[at - 4]));
          }
        }
        steps.sort((a, b) => b - a);
        const steep = steps[Math.floor(steps.length * 0.002)];
        sharpness[ratio] = steep;
        t.diagnostic(`the text's steepest steps: ${steep} of 255`);
        assert.ok(steep > 120, `the text's edges are soft: ${steep}`);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }

  // The music's blocks, as SDL's script processor fills them, counted with the ones that sound.
  const countAudio = () => {
    window.audioBlocks = { all: 0, sounding: 0 };
    const property = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype,
      'onaudioprocess');
    Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
      configurable: true,
      get: property.get,
      set(handler) {
        property.set.call(this, (event) => {
          handler(event);
          ++window.audioBlocks.all;
          const buffer = event.outputBuffer;
          for (let c = 0; c < buffer.numberOfChannels; ++c) {
            if (buffer.getChannelData(c).some((sample) => Math.abs(sample) > 1e-4)) {
              ++window.audioBlocks.sounding;
              break;
            }
          }
        });
      },
    });
  };

  test('a hidden page pauses the music with the frames, and once back says that the run timer ' +
    'kept counting', async () => {
    const { page, problems, context } = await open('', { beforeLoad: countAudio });
    const other = await context.newPage();
    try {
      await page.bringToFront();
      await waitForFrame(page, 200);
      // The title's music sounds.
      const sounding = () => page.evaluate(() => window.audioBlocks.sounding);
      const before = await sounding();
      await page.waitForFunction((n) => window.audioBlocks.sounding > n + 20, { timeout: 20000 },
        before);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => Module._nearsight_in_level() === 1, { timeout: 10000 });

      // Hidden: no frames and no sound, for as long as the other page shows 90 frames.
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden &&
        Module.SDL2.audioContext.state === 'suspended', { timeout: 10000 });
      const hidden = { frames: await framesRun(page), sounding: await sounding() };
      await other.evaluate(() => new Promise((resolve) => {
        let left = 90;
        const frame = () => (--left > 0 ? requestAnimationFrame(frame) : resolve());
        requestAnimationFrame(frame);
      }));
      assert.equal(await framesRun(page), hidden.frames, 'frames ran while hidden');
      assert.equal(await sounding(), hidden.sounding, 'the music played while hidden');

      // Back: the frames and the music go on, and the page says the timer kept counting.
      await page.bringToFront();
      await page.waitForFunction((n) => window.audioBlocks.sounding > n + 10 &&
        Module.SDL2.audioContext.state === 'running', { timeout: 20000 }, hidden.sounding);
      assert.ok(await framesRun(page) > hidden.frames, 'no frames once back');
      await waitForText(page, '#message', /the run timer kept counting/, 5000);
      assertPlainWords(await message(page));
      // A key of the game's, and the note has done its work.
      await page.keyboard.press('ArrowUp');
      await page.waitForFunction(() => document.getElementById('message').textContent === '',
        { timeout: 5000 });

      // Hidden on the title, where no timer counts, the page has nothing to say.
      await page.goto(server.url, { waitUntil: 'load' });
      await waitForFrame(page, 200);
      await other.bringToFront();
      await page.waitForFunction(() => document.hidden, { timeout: 10000 });
      await page.bringToFront();
      await page.waitForFunction((frames) => Module._nearsight_frames_run() > frames,
        { timeout: 10000 }, await framesRun(page));
      assert.equal(await message(page), '');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  // Each key as the page's own script sees it first: whether, once every listener has had it,
  // the browser's own action was taken from it.
  const watchKeys = () => {
    window.keysSeen = [];
    window.addEventListener('keydown', (event) => {
      setTimeout(() => window.keysSeen.push({ code: event.code, ctrl: event.ctrlKey,
        taken: event.defaultPrevented }));
    }, true);
  };

  test('takes only the game\'s keys while the game has the focus; the browser\'s keys and Tab ' +
    'to the page\'s button work', async () => {
    const { page, problems, context } = await open('', { beforeLoad: watchKeys });
    try {
      await waitForFrame(page, 30);
      await page.focus('#canvas');
      const taken = async (press) => {
        await page.evaluate(() => { window.keysSeen = []; });
        await press();
        const seen = await eventually(() => page.evaluate(() => window.keysSeen.length > 0 &&
          window.keysSeen), 'the key seen');
        return seen[seen.length - 1].taken;
      };
      // Escape and P open the game's pause menu (and close it again); a letter may be bound to
      // an action in its options.
      const keys = [
        { key: 'ArrowRight', game: true }, { key: 'Space', game: true },
        { key: 'KeyR', game: true }, { key: 'KeyW', game: true },
        { key: 'Escape', game: true }, { key: 'Escape', game: true },
        { key: 'KeyP', game: true }, { key: 'KeyP', game: true }, { key: 'KeyT', game: true },
        { key: 'F5', game: false }, { key: 'F12', game: false }, { key: 'Backspace', game: false },
        { key: 'PageDown', game: false },
      ];
      for (const { key, game } of keys) {
        assert.equal(await taken(() => page.keyboard.press(key)), game, key);
      }
      // Ctrl+R is the browser's reload, not the game's R.
      const ctrlR = await taken(async () => {
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyR');
        await page.keyboard.up('Control');
      });
      assert.equal(ctrlR, false, 'Ctrl+R taken');

      // Tab goes to the Fullscreen button, from the page's heading and back from the canvas;
      // there the game's keys are the button's.
      await page.click('h1');
      assert.equal(await taken(() => page.keyboard.press('Tab')), false, 'Tab taken');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'fullscreen');
      await page.focus('#canvas');
      assert.equal(await taken(async () => {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
      }), false, 'Shift+Tab taken');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'fullscreen');
      assert.equal(await taken(() => page.keyboard.press('ArrowRight')), false,
        'an arrow taken from the button');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  const inFullscreen = (page) => page.waitForFunction(() =>
    document.fullscreenElement?.id === 'stage', { timeout: 5000 });
  const outOfFullscreen = (page) => page.waitForFunction(() =>
    document.fullscreenElement === null, { timeout: 5000 });

  test('F11, and the Fullscreen button by Space and by Enter, go fullscreen at once', async () => {
    const { page, problems, context } = await open();
    try {
      await waitForFrame(page, 30);
      await page.focus('#canvas');
      await page.keyboard.press('F11');
      await inFullscreen(page);
      await page.keyboard.press('F11');
      await outOfFullscreen(page);
      for (const key of ['Space', 'Enter']) {
        await page.focus('#fullscreen');
        await page.keyboard.press(key);
        await inFullscreen(page);
        // The game has the focus again, in fullscreen.
        assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
        await page.evaluate(() => document.exitFullscreen());
        await outOfFullscreen(page);
      }
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('a touch screen is told that the game wants a keyboard or a gamepad, until one shows up',
    async () => {
      const { page, problems, context } = await open('',
        { viewport: { ...viewport, hasTouch: true } });
      try {
        await waitForFrame(page, 30);
        const size = () => page.$eval('#canvas', (canvas) => [canvas.width, canvas.height]);
        const before = await size();
        await page.touchscreen.tap(640, 500);
        await waitForText(page, '#message', /played with a keyboard or a gamepad/, 5000);
        // The page's words lie over the game: the canvas keeps its size.
        assert.deepEqual(await size(), before);
        await page.focus('#canvas');
        await page.keyboard.press('ArrowLeft');
        await page.waitForFunction(() => document.getElementById('message').textContent === '',
          { timeout: 5000 });
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });

  test('the page loads with a bar that counts the download, then the game starts', async () => {
    const context = await browser.createBrowserContext();
    try {
      const { page, problems } = await openPage(context, 'about:blank');
      const cdp = await page.createCDPSession();
      await cdp.send('Network.enable');
      // 4 Mbit/s: a second or so of loading to watch.
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 20,
        downloadThroughput: 500000, uploadThroughput: 500000 });
      await page.goto(server.url, { waitUntil: 'domcontentloaded' });
      const shown = [];
      const watch = setInterval(async () => {
        try {
          shown.push(await page.$eval('#loading', (element) => ({ hidden: element.hidden,
            value: document.getElementById('progress').value,
            text: element.textContent.trim() })));
        } catch (error) { /* the page went on meanwhile */ }
      }, 100);
      await waitForFrame(page, 10, 60000);
      clearInterval(watch);
      const between = shown.filter((state) => !state.hidden && state.value > 0.05 &&
        state.value < 0.95);
      assert.ok(new Set(between.map((state) => state.value)).size >= 3,
        `the bar did not move: ${JSON.stringify(shown)}`);
      for (const state of between) {
        assert.match(state.text, /^Loading the game: \d+\.\d of \d+\.\d MB$/);
      }
      assert.equal(await page.$eval('#loading', (element) => element.hidden), true);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('the page\'s files come compressed and are asked after again, not downloaded again',
    async (t) => {
      const files = ['', 'index.js', 'index.wasm', 'index.data'];
      let compressed = 0;
      let whole = 0;
      for (const file of files) {
        const url = `${server.url}${file}`;
        const got = await fetch(url, { headers: { 'Accept-Encoding': 'gzip' } });
        assert.equal(got.status, 200, url);
        assert.equal(got.headers.get('content-encoding'), 'gzip', url);
        assert.equal(got.headers.get('cache-control'), 'no-cache', url);
        assert.match(got.headers.get('vary'), /Accept-Encoding/, url);
        const etag = got.headers.get('etag');
        assert.ok(etag, `${url}: no ETag`);
        // Node's fetch unpacks as it reads; the length is of what came over the wire.
        const length = Number(got.headers.get('content-length'));
        const body = Buffer.from(await got.arrayBuffer());
        const onDisk = fs.readFileSync(path.join(buildDir, file || 'index.html'));
        assert.ok(body.equals(onDisk), `${url}: not the file`);
        assert.ok(length < onDisk.length, `${url}: ${length} bytes for ${onDisk.length}`);
        compressed += length;
        whole += onDisk.length;
        const again = await fetch(url, { headers: { 'Accept-Encoding': 'gzip',
          'If-None-Match': etag } });
        assert.equal(again.status, 304, `${url} asked after again`);
        const plain = await fetch(url, { headers: { 'Accept-Encoding': 'identity' } });
        assert.equal(plain.headers.get('content-encoding'), null, url);
        assert.notEqual(plain.headers.get('etag'), etag, `${url}: one ETag for both encodings`);
        await plain.arrayBuffer();
      }
      t.diagnostic(`the page: ${(whole / 1e6).toFixed(2)} MB, ${(compressed / 1e6).toFixed(2)} ` +
        'MB compressed');
      // What the first visit downloads, with a margin; the music as WAV, or the whole faces,
      // would break it.
      assert.ok(compressed < 2e6, `${compressed} bytes to download`);
    });
});
