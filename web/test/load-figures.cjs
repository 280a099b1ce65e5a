// The page's weight and its time to the first frame on slow links: for each link speed, the page
// opened in a fresh browser (nothing cached) and then reloaded (what the browser kept), through
// Chromium's own network throttling. Prints one line each; asserts nothing, since the figures are
// the machine's and the link's.
//
//   NODE_PATH=build-web/node/node_modules node web/test/load-figures.cjs [--serve SERVE.PY] [DIR]
//
// DIR is the built page (default build-web/), served by SERVE.PY (default web/serve.py).
'use strict';

const { spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { repo, buildDir, launchBrowser } = require('./harness.cjs');

const links = [10, 50];       // Mbit/s
const latencyMs = 20;         // the round trip added to each request

function serve(script, dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [script, '--port', '0', '--quiet', dir],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    server.once('error', reject);
    readline.createInterface({ input: server.stdout }).once('line', (line) => {
      const found = line.match(/at (http:\/\/\S+)/);
      if (!found) return reject(new Error(`the server said: ${line}`));
      resolve({ url: found[1], stop: () => server.kill() });
    });
  });
}

// Opens `url` (or reloads) on a throttled link; resolves to the bytes that came over it and
// the time from the navigation's start to the game's first frame.
async function firstFrame(page, client, url) {
  let bytes = 0;
  const counted = ({ encodedDataLength }) => { bytes += encodedDataLength; };
  client.on('Network.loadingFinished', counted);
  try {
    if (url) await page.goto(url, { waitUntil: 'load', timeout: 120000 });
    else await page.reload({ waitUntil: 'load', timeout: 120000 });
    const ms = await page.waitForFunction(() => typeof Module === 'object' && Module.calledRun &&
      Module._nearsight_frames_run() >= 1 && performance.now(), { polling: 'raf', timeout: 120000 });
    return { bytes, ms: await ms.jsonValue() };
  } finally {
    client.off('Network.loadingFinished', counted);
  }
}

async function main() {
  const args = process.argv.slice(2);
  let script = path.join(repo, 'web', 'serve.py');
  if (args[0] === '--serve') { script = path.resolve(args[1]); args.splice(0, 2); }
  const dir = path.resolve(args[0] || buildDir);
  const server = await serve(script, dir);
  try {
    for (const mbit of links) {
      const browser = await launchBrowser();
      try {
        const page = await browser.newPage();
        await page.setViewport({ width: 1280, height: 1000 });
        const client = await page.target().createCDPSession();
        await client.send('Network.enable');
        const throughput = (mbit * 1e6) / 8;
        await client.send('Network.emulateNetworkConditions', { offline: false,
          latency: latencyMs, downloadThroughput: throughput, uploadThroughput: throughput });
        const cold = await firstFrame(page, client, server.url);
        const warm = await firstFrame(page, client, null);
        const mb = (n) => (n / 1e6).toFixed(2);
        console.log(`${mbit} Mbit/s, ${latencyMs} ms: first visit ${mb(cold.bytes)} MB, first ` +
          `frame at ${(cold.ms / 1000).toFixed(2)} s; reload ${mb(warm.bytes)} MB, first frame ` +
          `at ${(warm.ms / 1000).toFixed(2)} s`);
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.stop();
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
