// The smoke page in headless Chromium: the libraries built from Debian's sources open the canvas,
// decode the sprite and rasterize the text exactly as the desktop's libraries do, play the sound
// through the browser, and hear the keyboard and a gamepad.
'use strict';

const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {
  repo, startServer, launchBrowser, openPage, readCanvas, decodePng, pixel,
} = require('./harness.cjs');

// Where the smoke program draws, as web/smoke/smoke.cpp places things.
const background = [24, 40, 56, 255];
const sprite = { x: 16, y: 16, size: 32 };
const doubled = { x: 64, y: 16, size: 64 };
const textAt = { x: 16, y: 120 };
// GL and software blending round a half-covered pixel differently from the browser's own
// compositing, by a step or two of 255.
const blendTolerance = 3;

const spriteFile = path.join(repo, 'assets', 'sprites', 'keyObj.png');
const soundFile = path.join(repo, 'assets', 'sounds', 'blip.wav');

function facts(lines) {
  const said = {};
  for (const line of lines) {
    const found = line.match(/^smoke: (\w+) ?(.*)$/);
    if (found) (said[found[1]] ??= []).push(found[2]);
  }
  return said;
}

// The sound file's frames and loudest sample, read from its RIFF chunks.
function readWav(file) {
  const bytes = fs.readFileSync(file);
  let format;
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      format = { channels: bytes.readUInt16LE(at + 10), rate: bytes.readUInt32LE(at + 12),
        bits: bytes.readUInt16LE(at + 22) };
    } else if (id === 'data') {
      assert.equal(format?.bits, 16, `${file}: expected 16-bit samples`);
      let loudest = 0;
      for (let i = 0; i < size; i += 2) {
        loudest = Math.max(loudest, Math.abs(bytes.readInt16LE(at + 8 + i)));
      }
      return { ...format, frames: size / 2 / format.channels, loudest };
    }
    at += 8 + size + (size % 2);
  }
  throw new Error(`${file}: no data chunk`);
}

// The desktop build of the same program, on SDL's offscreen driver: the reference facts.
function nativeFacts() {
  const program = process.env.NEARSIGHT_NATIVE_SMOKE;
  assert.ok(program, 'NEARSIGHT_NATIVE_SMOKE names the desktop build of web/smoke/smoke.cpp');
  const fontFile = path.join(process.env.NEARSIGHT_FONT_DIR, 'DejaVuSans.ttf');
  const output = execFileSync(program, ['software', path.join(repo, 'assets'), fontFile], {
    env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
    encoding: 'utf8',
  });
  return facts(output.split('\n'));
}

function assertNear(actual, expected, tolerance, where) {
  const off = actual.some((value, i) => Math.abs(value - expected[i]) > tolerance);
  assert.ok(!off, `${where}: ${actual} is not within ${tolerance} of ${expected}`);
}

const inside = (x, y, box) => x >= box.x && x < box.x + box.width && y >= box.y &&
  y < box.y + box.height;

describe('the smoke page', () => {
  let server;
  let browser;
  let native;
  before(async () => {
    native = nativeFacts();
    server = await startServer();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  const renderers = [
    { query: '', name: 'opengles2' },
    { query: 'software', name: 'software' },
  ];
  for (const renderer of renderers) {
    test(`draws, decodes and plays with SDL's ${renderer.name} renderer`, async () => {
      const url = `${server.url}smoke/${renderer.query ? `?renderer=${renderer.query}` : ''}`;
      const { page, lines, problems, waitForLine } = await openPage(browser, url);
      try {
        await waitForLine(/^smoke: frames /);
        const said = facts(lines);
        assert.deepEqual(problems, []);
        assert.deepEqual(said.renderer, [renderer.name]);

        // stb_image in the browser and libpng on the desktop decode the sprite alike, and
        // FreeType without HarfBuzz lays the text out as the desktop's SDL2_ttf does with it.
        assert.deepEqual(said.png, native.png);
        assert.deepEqual(said.text, native.text);

        // The sound is converted to whatever rate the browser's audio runs at, and the mixed
        // output that the browser pulled reached the sound's own loudness.
        const wav = readWav(soundFile);
        const [rate, channels, bits] = said.audio[0].split(' ').map(Number);
        assert.equal(bits, 16);
        const frames = Number(said.wav[0].split(' ')[1]) / channels / 2;
        const expectedFrames = (wav.frames * rate) / wav.rate;
        assert.ok(Math.abs(frames - expectedFrames) <= 16,
          `blip has ${frames} frames at ${rate} Hz; ${expectedFrames} expected`);
        const loudest = Number(said.frames[0].split(' ')[2]);
        assert.ok(loudest >= wav.loudest / 2 && loudest <= wav.loudest * 1.05,
          `the mixed output peaked at ${loudest}; the sound itself at ${wav.loudest}`);

        const image = await readCanvas(page);
        assert.equal(image.width, 320);
        assert.equal(image.height, 200);
        // The sprite over the background as the browser itself decodes and composites it.
        const expected = await decodePng(page, spriteFile, background);
        assert.equal(expected.width, sprite.size);
        for (let y = 0; y < sprite.size; ++y) {
          for (let x = 0; x < sprite.size; ++x) {
            const want = pixel(expected, x, y);
            assertNear(pixel(image, sprite.x + x, sprite.y + y), want, blendTolerance,
              `sprite pixel ${x},${y}`);
            for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
              assertNear(pixel(image, doubled.x + 2 * x + dx, doubled.y + 2 * y + dy), want,
                blendTolerance, `doubled sprite pixel ${2 * x + dx},${2 * y + dy}`);
            }
          }
        }

        // The text's inked pixels are exactly where its coverage says, and everything that is
        // neither sprite nor text is the background.
        const [, , , , inkX, inkY, inkWidth, inkHeight] = said.text[0].split(' ');
        const ink = { x: textAt.x + Number(inkX), y: textAt.y + Number(inkY),
          width: Number(inkWidth), height: Number(inkHeight) };
        const drawn = [
          { x: sprite.x, y: sprite.y, width: sprite.size, height: sprite.size },
          { x: doubled.x, y: doubled.y, width: doubled.size, height: doubled.size },
        ];
        let left = image.width, top = image.height, right = -1, bottom = -1;
        for (let y = 0; y < image.height; ++y) {
          for (let x = 0; x < image.width; ++x) {
            if (drawn.some((box) => inside(x, y, box))) continue;
            const here = pixel(image, x, y);
            if (here.every((value, i) => value === background[i])) continue;
            assert.ok(inside(x, y, ink), `pixel ${x},${y} is ${here}, outside everything drawn`);
            left = Math.min(left, x);
            right = Math.max(right, x);
            top = Math.min(top, y);
            bottom = Math.max(bottom, y);
          }
        }
        assert.deepEqual({ x: left, y: top, width: right - left + 1, height: bottom - top + 1 },
          ink);
      } finally {
        await page.close();
      }
    });
  }

  test('hears the keyboard, and a gamepad plugged in while it runs', async () => {
    // A standard-mapping pad that the page's Gamepad API reports once the test plugs it in.
    const { page, problems, waitForLine } = await openPage(browser, `${server.url}smoke/`, {
      beforeLoad: () => {
        const pads = [null, null, null, null];
        navigator.getGamepads = () => pads;
        window.testPad = {
          plug() {
            const pad = { id: 'Nearsight test pad', index: 0, connected: true, mapping: 'standard',
              timestamp: performance.now(), axes: [0, 0, 0, 0],
              buttons: Array.from({ length: 17 },
                () => ({ pressed: false, touched: false, value: 0 })) };
            pads[0] = pad;
            const event = new Event('gamepadconnected');
            Object.defineProperty(event, 'gamepad', { value: pad });
            window.dispatchEvent(event);
          },
          press(button) {
            const pad = pads[0];
            pad.buttons[button] = { pressed: true, touched: true, value: 1 };
            pad.timestamp = performance.now();
          },
        };
      },
    });
    try {
      await waitForLine(/^smoke: frames /);
      await page.keyboard.press('Enter');
      await waitForLine(/^smoke: key Return$/);
      await page.evaluate(() => window.testPad.plug());
      await waitForLine(/^smoke: pad added /);
      await page.evaluate(() => window.testPad.press(0));
      await waitForLine(/^smoke: pad button a$/);
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
});
