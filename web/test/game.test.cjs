// The game's page in headless Chromium: it starts clean with the boot screen and then the title
// and its demo, the keyboard and a gamepad plugged into the Gamepad API start a run and steer the
// avatar, the controls card and the pause menu come over the room, a level is practised alone and
// the records come up from the menu, fullscreen keeps the room's
// proportions, displays of 30 and 144 Hz get 60 frames a second, a browser without WebAssembly,
// WebGL or sound before a key is told so, a pad script's frames are the headless runner's
// pictures, and the time the page spends on a frame is set beside the desktop build's.
'use strict';

const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { repo, startServer, launchBrowser, openPage, readCanvas, decodePng, fakeGamepad, framesRun,
  waitForFrame, framesLater } = require('./harness.cjs');

const sim = process.env.NEARSIGHT_SIM;
const nativePage = process.env.NEARSIGHT_NATIVE_PAGE;

// The room's size; the page is made as wide as the room, so the room is shown at one canvas
// pixel per room pixel, letterboxed above and below.
const room = { width: 1280, height: 800 };
const viewport = { width: room.width, height: 1000 };

// WebGL and SDL's software renderer (the runner's screenshots) round a blend differently, and
// the page's GL scaling and sampling of a sprite placed between pixels differ from software's by
// a little more at sprite edges. A pixel counts as different beyond this many steps of 255 in a
// channel; a picture may differ in a few pixels so counted, no more.
const pixelTolerance = 8;
const differentShare = 0.002;

const lv1Script = fs.readFileSync(path.join(repo, 'tests', 'solutions', 'lv1.txt'), 'utf8');

// The room's part of the page's canvas, where SDL letterboxes it.
function roomOf(canvas) {
  const scale = Math.min(canvas.width / room.width, canvas.height / room.height);
  assert.equal(scale, 1, `the canvas is ${canvas.width}x${canvas.height}: not one room pixel a pixel`);
  const top = Math.floor((canvas.height - room.height) / 2);
  const left = Math.floor((canvas.width - room.width) / 2);
  const data = Buffer.alloc(room.width * room.height * 4);
  for (let y = 0; y < room.height; ++y) {
    const from = ((top + y) * canvas.width + left) * 4;
    canvas.data.copy(data, y * room.width * 4, from, from + room.width * 4);
  }
  return { width: room.width, height: room.height, data };
}

// How two pictures of the same size differ: the largest channel difference, the mean of each
// pixel's largest, and how many pixels differ beyond `tolerance`, within `box` (default all).
function difference(a, b, tolerance = pixelTolerance, box = { x: 0, y: 0, width: a.width,
  height: a.height }) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let largest = 0;
  let sum = 0;
  let beyond = 0;
  for (let y = box.y; y < box.y + box.height; ++y) {
    for (let x = box.x; x < box.x + box.width; ++x) {
      const at = (y * a.width + x) * 4;
      let here = 0;
      for (let c = 0; c < 3; ++c) here = Math.max(here, Math.abs(a.data[at + c] - b.data[at + c]));
      largest = Math.max(largest, here);
      sum += here;
      if (here > tolerance) ++beyond;
    }
  }
  const pixels = box.width * box.height;
  return { largest, mean: sum / pixels, beyond, share: beyond / pixels };
}

function describeDifference(d) {
  return `largest ${d.largest}, mean ${d.mean.toFixed(3)}, ${d.beyond} pixels ` +
    `(${(100 * d.share).toFixed(3)} %) beyond ${pixelTolerance}`;
}

// The avatar: the centre of the near-white pixels of the room above its bottom tenth, where the
// timer is written in white.
function avatarOf(picture) {
  let count = 0;
  let sumX = 0;
  let sumY = 0;
  for (let y = 0; y < picture.height * 0.9; ++y) {
    for (let x = 0; x < picture.width; ++x) {
      const at = (y * picture.width + x) * 4;
      if (picture.data[at] > 230 && picture.data[at + 1] > 230 && picture.data[at + 2] > 230) {
        ++count;
        sumX += x;
        sumY += y;
      }
    }
  }
  return count > 0 ? { x: sumX / count, y: sumY / count, pixels: count } : null;
}

// The near-white pixels of the room's bottom right corner, where a level writes the run timer
// (and where the title's credit line does not reach).
function timerInk(picture) {
  let count = 0;
  for (let y = Math.floor(picture.height * 0.9); y < picture.height; ++y) {
    for (let x = Math.floor(picture.width * 0.8); x < picture.width; ++x) {
      const at = (y * picture.width + x) * 4;
      if (picture.data[at] > 230 && picture.data[at + 1] > 230 && picture.data[at + 2] > 230) ++count;
    }
  }
  return count;
}

// The runner's screenshots of `frames` of a run; args are the runner's.
function runnerPictures(args, frames) {
  assert.ok(sim, 'NEARSIGHT_SIM names the desktop build of nearsight-sim');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nearsight-web-'));
  const shots = frames.flatMap((frame) => ['--screenshot', `${frame}:${dir}/${frame}.png`]);
  execFileSync(sim, [...args, '--frames', String(Math.max(...frames)), ...shots],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  return { dir, file: (frame) => path.join(dir, `${frame}.png`) };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the game page', () => {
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

  async function open(query = '', options = {}) {
    const opened = await openPage(browser, 'about:blank', options);
    await opened.page.setViewport(viewport);
    await opened.page.goto(`${server.url}${query}`, { waitUntil: 'load' });
    return opened;
  }

  test('names the game, shows the controls, and starts clean with the boot screen and then ' +
    'the title with its demo', async (t) => {
    const { page, problems, waitForLine } = await open();
    try {
      assert.equal(await page.title(), 'Nearsight');
      const header = await page.$eval('header', (element) => element.textContent);
      for (const words of ['Nearsight', 'Move', 'Start', 'Restart the room', 'Fullscreen']) {
        assert.ok(header.includes(words), `the page's header has no "${words}": ${header}`);
      }
      await waitForLine(/^nearsight: started$/);

      // The boot screen stands still for its 150 frames: any of them is the runner's.
      const shots = runnerPictures([], [60, 300]);
      await waitForFrame(page, 30);
      const boot = roomOf(await readCanvas(page));
      assert.ok(await framesRun(page) < 150, 'the boot screen was over before it was read');
      const bootDifference = difference(boot, await decodePng(page, shots.file(60)));
      t.diagnostic(`boot screen against the runner's frame 60: ${describeDifference(bootDifference)}`);
      assert.ok(bootDifference.share <= differentShare, describeDifference(bootDifference));

      // The title: its credit line is the runner's, and the demo moves behind it.
      await waitForFrame(page, 300);
      const title = roomOf(await readCanvas(page));
      await framesLater(page, 30);
      const later = roomOf(await readCanvas(page));
      const runnerTitle = await decodePng(page, shots.file(300));
      const credit = { x: 0, y: 700, width: room.width, height: 80 };
      const creditDifference = difference(title, runnerTitle, pixelTolerance, credit);
      t.diagnostic(`title's credit line against the runner's: ${describeDifference(creditDifference)}`);
      assert.ok(creditDifference.share <= differentShare, describeDifference(creditDifference));
      assert.ok(difference(title, boot).share > 0.1, 'the title looks like the boot screen');
      const moved = difference(title, later);
      assert.ok(moved.beyond > 100, `the demo did not move in half a second: ${describeDifference(moved)}`);
      assert.ok(avatarOf(title) && avatarOf(later), 'no demo runner on the title');
      assert.equal(timerInk(title), 0, 'a run timer on the title');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  // Starts a run on the title with `start`, then steers right with `steer` and lets go with
  // `rest`; the avatar must stay put at rest and move right when steered.
  async function startAndSteer(page, { start, steer, rest }) {
    await waitForFrame(page, 160);
    await start();
    // The level's first frames: the run timer is written in its corner, as on no screen before.
    await framesLater(page, 18);
    const level = roomOf(await readCanvas(page));
    assert.ok(timerInk(level) > 20, 'no run timer: the run did not start');
    const first = avatarOf(level);
    assert.ok(first, 'no avatar in the level');
    await framesLater(page, 18);
    const still = avatarOf(roomOf(await readCanvas(page)));
    assert.ok(Math.abs(still.x - first.x) < 1 && Math.abs(still.y - first.y) < 1,
      `the avatar moved from ${JSON.stringify(first)} to ${JSON.stringify(still)} at rest`);
    await steer();
    await framesLater(page, 15);
    await rest();
    const steered = avatarOf(roomOf(await readCanvas(page)));
    assert.ok(steered.x - still.x > 20,
      `steered right, the avatar went from ${JSON.stringify(still)} to ${JSON.stringify(steered)}`);
    // The run timer counts real time: a second and a half into the run it reads otherwise.
    await framesLater(page, 39);
    const timer = { x: room.width * 0.8, y: room.height * 0.9, width: room.width * 0.2,
      height: room.height * 0.1 };
    const ticked = difference(level, roomOf(await readCanvas(page)), pixelTolerance, timer);
    assert.ok(ticked.beyond > 10, `the run timer stood still: ${describeDifference(ticked)}`);
    return { first, steered };
  }

  test('the keyboard starts a run and steers the avatar', async () => {
    const { page, problems } = await open();
    try {
      const before = await framesRun(page);
      await startAndSteer(page, {
        start: () => page.keyboard.press('Enter'),
        steer: () => page.keyboard.down('ArrowRight'),
        rest: () => page.keyboard.up('ArrowRight'),
      });
      assert.ok(await framesRun(page) > before);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  // The menus' panels have an edge of the wall ramp's near colour across their whole width,
  // longer than anything a room draws: the longest run of it along a row of the room.
  function panelEdge(picture) {
    let best = 0;
    for (let y = 0; y < picture.height; ++y) {
      let run = 0;
      for (let x = 0; x < picture.width; ++x) {
        const at = (y * picture.width + x) * 4;
        const near = Math.abs(picture.data[at] - 100) <= 3 &&
          Math.abs(picture.data[at + 1] - 144) <= 3 && Math.abs(picture.data[at + 2] - 138) <= 3;
        run = near ? run + 1 : 0;
        best = Math.max(best, run);
      }
    }
    return best;
  }

  // Reads the canvas until `holds` says yes of the room's picture, or fails after a while.
  async function pictureUntil(page, holds, what) {
    for (let tries = 0; tries < 300; ++tries) {
      if (holds(roomOf(await readCanvas(page)))) return;
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    }
    assert.fail(what);
  }
  // Waits for `count` of the browser's animation frames, each a turn of the game's loop.
  const animationFrames = (page, count) => page.evaluate((count) => new Promise((resolve) => {
    let left = count;
    const next = () => (--left <= 0 ? resolve() : requestAnimationFrame(next));
    requestAnimationFrame(next);
  }), count);

  test('the controls card comes over the first title, and P or Escape pauses a run: no frame ' +
    'runs until Resume; the card does not come again', async () => {
    // A browser of its own, whose pages keep nothing yet.
    const context = await browser.createBrowserContext();
    const openIn = async () => {
      const opened = await openPage(context, 'about:blank');
      await opened.page.setViewport(viewport);
      await opened.page.goto(server.url, { waitUntil: 'load' });
      return opened;
    };
    try {
      const { page, problems } = await openIn();
      await waitForFrame(page, 170);
      assert.ok(panelEdge(roomOf(await readCanvas(page))) > 800, 'no controls card on the title');
      await page.keyboard.press('Enter');
      await framesLater(page, 10);
      assert.ok(panelEdge(roomOf(await readCanvas(page))) < 100, 'the card stayed');
      for (const key of ['p', 'Escape']) {
        await page.keyboard.press(key);
        await pictureUntil(page, (room) => panelEdge(room) > 700, `${key}: no pause menu`);
        const paused = await framesRun(page);
        await animationFrames(page, 30);
        assert.equal(await framesRun(page), paused, `${key}: frames ran under the menu`);
        await page.keyboard.press('Enter');  // Resume
        await framesLater(page, 5);
        assert.ok(panelEdge(roomOf(await readCanvas(page))) < 100, `${key}: the menu stayed`);
      }
      assert.deepEqual(problems, []);
      await page.close();

      // The settings kept that the card was seen: the next page's title has none.
      const again = await openIn();
      await waitForFrame(again.page, 170);
      assert.ok(panelEdge(roomOf(await readCanvas(again.page))) < 100, 'the card came again');
      assert.deepEqual(again.problems, []);
    } finally {
      await context.close();
    }
  });

  // Near-white pixels of a part of the whole canvas, as the game's texts are drawn.
  function inkIn(canvas, left, right) {
    let count = 0;
    for (let y = 0; y < canvas.height; ++y) {
      for (let x = Math.floor(left); x < Math.min(right, canvas.width); ++x) {
        const at = (y * canvas.width + x) * 4;
        if (canvas.data[at] > 200 && canvas.data[at + 1] > 200 && canvas.data[at + 2] > 200) ++count;
      }
    }
    return count;
  }
  const menuShowing = (page, what) => page.waitForFunction((what) =>
    Module._nearsight_menu_showing() === what, { timeout: 15000, polling: 16 }, what);

  test('the page has practice: L on the title opens the levels, one plays alone from its start ' +
    'with its timer in the band beside the room, and the pause menu has the records', async () => {
    const context = await browser.createBrowserContext();
    try {
      const { page, problems } = await openPage(context, 'about:blank');
      await page.setViewport(viewport);
      await page.goto(server.url, { waitUntil: 'load' });
      await waitForFrame(page, 170);
      // The card on the first title goes at the key, which goes on to open the levels.
      await page.keyboard.press('l');
      await menuShowing(page, 7);
      const held = await framesRun(page);
      await animationFrames(page, 20);
      assert.equal(await framesRun(page), held, 'frames ran under the levels to practise');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');  // lv3
      await menuShowing(page, 0);
      assert.equal(await page.evaluate(() => Module._nearsight_practising()), 1);
      await framesLater(page, 30);
      assert.equal(await page.evaluate(() => Module._nearsight_in_level()), 1);
      // The room and the band beside it fill the canvas's width: the band is its last 200 of
      // 1480 logical pixels, and holds the attempt's time.
      const canvas = await readCanvas(page);
      assert.ok(inkIn(canvas, canvas.width * 1290 / 1480, canvas.width) > 100,
        'no timer in the band beside the room');
      await page.keyboard.press('Escape');
      await menuShowing(page, 2);
      for (let i = 0; i < 6; ++i) await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await menuShowing(page, 9);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  test('a gamepad plugged in while the page runs starts a run and steers the avatar',
    async () => {
      const { page, problems } = await open('', { beforeLoad: fakeGamepad });
      try {
        await waitForFrame(page, 10);
        await page.evaluate(() => window.testPad.plug());
        await startAndSteer(page, {
          start: async () => {
            await page.evaluate(() => window.testPad.button(0, true));
            await framesLater(page, 6);
            await page.evaluate(() => window.testPad.button(0, false));
          },
          steer: () => page.evaluate(() => window.testPad.axis(0, 1)),
          rest: () => page.evaluate(() => window.testPad.axis(0, 0)),
        });
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

  test('the Fullscreen button fills the screen with the room at its proportions, with bands',
    async () => {
      const { page, problems } = await open();
      try {
        await waitForFrame(page, 10);
        await page.click('#fullscreen');
        await page.waitForFunction(() => {
          const canvas = document.getElementById('canvas');
          return document.fullscreenElement?.id === 'stage' && canvas.clientWidth === innerWidth &&
            canvas.clientHeight === innerHeight && canvas.width === canvas.clientWidth &&
            canvas.height === canvas.clientHeight;
        }, { timeout: 10000 });
        await waitForFrame(page, 60);
        const picture = await readCanvas(page);
        // The room's box in the canvas, as the proportions give it; bands are black.
        const scale = Math.min(picture.width / room.width, picture.height / room.height);
        const box = { width: Math.round(room.width * scale), height: Math.round(room.height * scale) };
        box.x = Math.floor((picture.width - box.width) / 2);
        box.y = Math.floor((picture.height - box.height) / 2);
        assert.ok(box.x > 2 || box.y > 2, `the screen ${picture.width}x${picture.height} has ` +
          'the room\'s proportions: no bands to look at');
        const black = (x, y) => [0, 1, 2].every((c) => picture.data[(y * picture.width + x) * 4 + c] === 0);
        const inBand = box.y > 2 ? [[picture.width / 2, 1], [picture.width / 2, picture.height - 2]]
          : [[1, picture.height / 2], [picture.width - 2, picture.height / 2]];
        for (const [x, y] of inBand) assert.ok(black(x | 0, y | 0), `no band at ${x},${y}`);
        // The boot image reaches the room's edges, and is nowhere black there.
        const inRoom = [[box.x + 2, box.y + 2], [box.x + box.width - 3, box.y + box.height - 3]];
        for (const [x, y] of inRoom) assert.ok(!black(x, y), `the room is black at ${x},${y}`);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });

  // Displays of other rates than 60 Hz, their animation frames made by the test: the game still
  // runs 60 frames a second of real time, catching up on a slow display and idling on a fast one.
  const displays = [{ hz: 30 }, { hz: 144 }];
  for (const display of displays) {
    test(`runs 60 frames a second on a ${display.hz} Hz display`, async (t) => {
      const { page, problems } = await open('', {
        beforeLoad: `(() => {
          const period = 1000 / ${display.hz};
          let next = performance.now();
          window.displayFrames = 0;
          window.requestAnimationFrame = (callback) => {
            ++window.displayFrames;
            next = Math.max(next + period, performance.now());
            return setTimeout(() => callback(performance.now()), next - performance.now());
          };
        })()`,
      });
      try {
        await waitForFrame(page, 10);
        const sample = () => page.evaluate(() =>
          [performance.now(), Module._nearsight_frames_run(), window.displayFrames]);
        const [startTime, startFrames, startShown] = await sample();
        // What is measured here is frames per second of wall-clock time, so the span is the clock's.
        await sleep(3000);
        const [endTime, endFrames, endShown] = await sample();
        const perSecond = (count) => (count * 1000) / (endTime - startTime);
        const rate = perSecond(endFrames - startFrames);
        const shown = perSecond(endShown - startShown);
        t.diagnostic(`${display.hz} Hz display (${shown.toFixed(1)} animation frames a second): ` +
          `${rate.toFixed(1)} game frames a second`);
        // A loaded machine runs the made-up display slower than asked; it must still be well off
        // 60 Hz, so that turns run two frames or none.
        const off = display.hz > 60 ? shown > rate * 1.15 : shown < rate * 0.75;
        assert.ok(off, `the ${display.hz} Hz display ran at ${shown} Hz, too near the game's rate`);
        assert.ok(rate > 54 && rate < 66, `${rate} frames a second on a ${display.hz} Hz display`);
        assert.deepEqual(problems, []);
      } finally {
        await page.close();
      }
    });
  }

  // Browsers that lack what the game is made of: the page says so in words.
  const lacking = [
    { name: 'WebAssembly', hide: () => { delete window.WebAssembly; },
      says: /cannot run WebAssembly/, starts: false },
    { name: 'WebGL', says: /no WebGL/, starts: true,
      hide: () => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
          return /webgl/.test(type) ? null : getContext.call(this, type, ...rest);
        };
      } },
  ];
  for (const lack of lacking) {
    test(`says plainly when the browser has no ${lack.name}`, async (t) => {
      const { page, problems, waitForLine } = await open('', { beforeLoad: lack.hide });
      try {
        await page.waitForFunction((pattern) => new RegExp(pattern).test(
          document.getElementById('message').textContent), { timeout: 10000 }, lack.says.source);
        if (lack.starts) {
          // SDL falls back to its software renderer, drawing through the canvas's 2D context:
          // the boot screen is the runner's.
          await waitForLine(/^nearsight: started$/);
          await waitForFrame(page, 30);
          const boot = roomOf(await readCanvas(page));
          const found = difference(boot, await decodePng(page, runnerPictures([], [60]).file(60)));
          t.diagnostic(`boot screen without WebGL against the runner's: ${describeDifference(found)}`);
          assert.ok(found.share <= differentShare, describeDifference(found));
          assert.deepEqual(problems, []);
        } else {
          assert.equal(await page.evaluate(() => Boolean(window.Module && Module.calledRun)),
            false, 'the game started without WebAssembly');
        }
      } finally {
        await page.close();
      }
    });
  }

  test('says when the browser holds the sound back, and the sound starts at the first key',
    async () => {
      const quiet = await launchBrowser({ autoplay: false });
      try {
        const { page, problems, waitForLine } = await openPage(quiet, server.url);
        await waitForLine(/^nearsight: started$/);
        const context = () => page.evaluate(() => Module.SDL2.audioContext.state);
        await page.waitForFunction(() => /holds the sound back/.test(
          document.getElementById('message').textContent), { timeout: 10000 });
        assert.equal(await context(), 'suspended');
        await page.keyboard.press('Space');
        await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running',
          { timeout: 10000 });
        await page.waitForFunction(() => document.getElementById('message').textContent === '',
          { timeout: 10000 });
        assert.deepEqual(problems, []);
      } finally {
        await quiet.close();
      }
    });

  // A pad script's frames, each shown as the last of a run that ends there.
  const scripted = [
    { name: 'the title and its demo', args: [], query: 'input=', frames: [200] },
    { name: 'lv1 as its solution plays it', args: ['--room', 'lv1'],
      query: `room=lv1&input=${encodeURIComponent(lv1Script)}`, frames: [1, 90, 240] },
  ];
  for (const run of scripted) {
    test(`a pad script's frames are the runner's pictures: ${run.name}`, async (t) => {
      const script = path.join(os.tmpdir(), `nearsight-web-script-${process.pid}.txt`);
      fs.writeFileSync(script, decodeURIComponent(run.query.replace(/^.*input=/, '')));
      const shots = runnerPictures([...run.args, '--input', script], run.frames);
      for (const frame of run.frames) {
        const { page, problems, waitForLine } = await open(`?${run.query}&frames=${frame}`);
        try {
          await waitForLine(new RegExp(`^nearsight: stopped after frame ${frame}$`), 60000);
          const picture = roomOf(await readCanvas(page));
          const found = difference(picture, await decodePng(page, shots.file(frame)));
          t.diagnostic(`frame ${frame}: ${describeDifference(found)}`);
          assert.ok(found.share <= differentShare, `frame ${frame}: ${describeDifference(found)}`);
          assert.deepEqual(problems, []);
        } finally {
          await page.close();
        }
      }
    });
  }

  test('the time a frame takes on the page, beside the desktop build', async (t) => {
    const frames = 600;
    const { page, problems, waitForLine } =
      await open(`?room=lv1&input=${encodeURIComponent(lv1Script)}&frames=${frames}`);
    let onPage;
    try {
      await waitForLine(/^nearsight: stopped after frame /, 60000);
      onPage = await waitForLine(/^nearsight: \d+ frames in /);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
    assert.ok(nativePage, 'NEARSIGHT_NATIVE_PAGE names the desktop build of web/main.cpp');
    const script = path.join(os.tmpdir(), `nearsight-web-lv1-${process.pid}.txt`);
    fs.writeFileSync(script, lv1Script);
    const native = execFileSync(nativePage,
      ['--room', 'lv1', '--input', script, '--frames', String(frames)],
      { env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
        encoding: 'utf8' }).split('\n').find((line) => / frames in /.test(line));
    t.diagnostic(`page (Chromium, WebGL on SwiftShader):  ${onPage.replace('nearsight: ', '')}`);
    t.diagnostic(`desktop (SDL offscreen):                ${native.replace('nearsight: ', '')}`);
    for (const line of [onPage, native]) {
      assert.match(line, new RegExp(`^nearsight: ${frames} frames in \\d+ turns, [\\d.]+ ms a frame`));
    }
  });
});
