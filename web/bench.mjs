// The site's figures for docs/performance.md: its size compressed (gzip -9 and brotli of every file the
// page downloads) beside the native player's, and, in headless Chromium, the time from navigation
// to the first drawn frame and the frame rate on the pack's largest level (14 posts), with a finger
// down and at rest.
//   node web/bench.mjs [--runs N]
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";
import { fileURLToPath } from "node:url";

import * as s from "./tests/support.mjs";

const runs = Number(process.argv[process.argv.indexOf("--runs") + 1] || 7);
const root = fileURLToPath(new URL("..", import.meta.url));
const kb = (n) => (n / 1024).toFixed(0) + " KB";
const gz = (b) => gzipSync(b, { level: 9 }).length;
const br = (b) => brotliCompressSync(b, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;

// Everything the page downloads (sw.js included: the browser fetches it to install it).
let raw = 0, gzip = 0, brotli = 0;
const parts = [];
for (const f of readdirSync(s.siteDir).sort()) {
  const b = readFileSync(s.siteDir + f);
  raw += b.length;
  gzip += gz(b);
  brotli += br(b);
  parts.push(`${f} ${kb(gz(b))}`);
}
console.log(`site: ${kb(raw)} raw, ${kb(gzip)} gzip -9, ${kb(brotli)} brotli (gzip -9: ${parts.join(", ")})`);

const native = root + "build/release/app/ringpeg";
if (existsSync(native)) {
  // Stripped, as it would ship, with the art and font it needs beside it.
  const stripped = "/tmp/ringpeg-bench-stripped";
  execFileSync("strip", ["-o", stripped, native]);
  const bin = readFileSync(stripped);
  console.log(`native player (release, stripped): ${kb(bin.length)} raw, ${kb(gz(bin))} gzip -9, plus its system libraries`);
} else {
  console.log("native player: not built (./run build release)");
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const spread = (xs, digits = 1) =>
  `${median(xs).toFixed(digits)} [${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)}]`;
const throttledOnly = process.argv.includes("--throttled-only");
const server = await s.serveSite();
const browser = await s.launchChromium();
try {
  for (const shape of throttledOnly ? [] : [s.shapes[0], { name: "390x844@1", viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 }]) {
    const first = [];
    for (let i = 0; i < runs; i++) {
      // A fresh browser profile each time: nothing cached, no service worker yet.
      const context = await s.phoneContext(browser, shape);
      const page = await context.newPage();
      await page.goto(server.url);
      first.push(await s.waitFirstFrame(page));
      await context.close();
    }
    const context = await s.phoneContext(browser, shape);
    const page = await context.newPage();
    await page.goto(server.url + "?level=83");
    await s.waitFirstFrame(page);
    await s.waitSettled(page, 30000);
    // Frames stepped and drawn a second over `ms`, and the board at the end.
    const rate = async (ms) => {
      const b0 = await s.board(page);
      const t0 = Date.now();
      await page.waitForTimeout(ms);
      const b1 = await s.board(page);
      return { fps: (b1.frames - b0.frames) / ((Date.now() - t0) / 1000), board: b1 };
    };
    // At rest the page draws a few frames a second; a finger held at the board's edge keeps every
    // frame drawn, as in play.
    await page.waitForTimeout(1000);
    const rest = await rate(3000);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: 2, y: shape.viewport.height / 2, id: 1 }] });
    const held = await rate(5000);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await context.close();
    const b1 = held.board;
    console.log(`${shape.name}: first frame ${median(first).toFixed(0)} ms median of ${runs} ` +
      `(${Math.min(...first).toFixed(0)} to ${Math.max(...first).toFixed(0)}); level 83 (${b1.posts.length} posts) ` +
      `${held.fps.toFixed(1)} frames a second with a finger down, ${rest.fps.toFixed(1)} at rest, ` +
      `page thread per frame: step ${b1.stepMs} ms, draw ${b1.drawMs} ms`);
  }
  await throttled();
} finally {
  await browser.close();
  server.stop();
}

// A page of the phone shape with its CPU slowed `rate` times before it loads.
async function slowPage(rate) {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  return { context, page, cdp };
}

async function throttled() {
  const runs3 = Math.max(3, Math.min(runs, 5));
  for (const rate of [4, 6]) {
    const first = [];
    for (let i = 0; i < runs3; i++) {
      const { context, page } = await slowPage(rate);
      await page.goto(server.url);
      first.push(await s.waitFirstFrame(page, 120000));
      await context.close();
    }
    const moving = { median: [], p90: [] }, rest = { median: [], p90: [] };
    let frames = 0;
    for (let i = 0; i < runs3; i++) {
      const { context, page, cdp } = await slowPage(rate);
      await page.goto(server.url + "?level=83&seed=1&fixedclock");
      await s.waitFirstFrame(page, 120000);
      const b = await s.waitSettled(page, 120000);
      const post = b.posts.findIndex((p) => p.hoops.length > 0);
      const [x, y] = b.posts[post].at;
      const work = () => page.evaluate(() => (Module.frameWork || []).splice(0));
      // Moving: a hoop lifted and put back over and over, as in play.
      await work();
      const until = Date.now() + 5000;
      const tap = async () => {
        await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
        await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
        await new Promise((r) => setTimeout(r, 400));
      };
      // Lifted, then put back: an even number of taps.
      while (Date.now() < until) {
        await tap();
        await tap();
      }
      const m = await work();
      if ((await s.board(page)).lifted) await tap();
      await s.waitSettled(page, 120000);
      // At rest, past the grace after the last touch.
      await page.waitForTimeout(1500);
      await work();
      await page.waitForTimeout(4000);
      const r = await work();
      moving.median.push(median(m));
      moving.p90.push(quantile(m, 0.9));
      rest.median.push(median(r));
      rest.p90.push(quantile(r, 0.9));
      frames += m.length;
      await context.close();
    }
    const target = rate === 4 ? " (target at 4×: ≤ 1000 ms)" : "";
    console.log(`${rate}× CPU, 390x844@3: first frame ${spread(first, 0)} ms${target}`);
    console.log(`${rate}× CPU, level 83, clock fixed at 1/60 s: page work per frame while hoops move median ` +
      `${spread(moving.median, 2)} ms, p90 ${spread(moving.p90, 2)} ms; at rest median ${spread(rest.median, 2)} ms ` +
      `(${runs3} runs, ${frames} moving frames; targets at 6×: median ≤ 5, p90 ≤ 8 while moving, ≤ 2 at rest)`);
  }
}
