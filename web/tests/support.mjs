// What the site's tests, its benchmark and its screenshots share: the built site served on a free
// port of 127.0.0.1, Debian's Chromium through playwright-core (never a downloaded browser), phone
// shapes, and helpers that read the page's board and pixels.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = fileURLToPath(new URL(".", import.meta.url));
export const siteDir = fileURLToPath(new URL("../../build/web/site/", import.meta.url));
export const chromiumPath = process.env.RINGPEG_CHROMIUM || "/usr/bin/chromium";

// Portrait phones and one in landscape: CSS viewport and device pixel ratio.
export const shapes = [
  { name: "390x844@3", viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  { name: "412x915@2.625", viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625 },
  { name: "915x412@2.625 landscape", viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625 },
];

// Serves the site; resolves to { url, stop }.
export async function serveSite() {
  if (!existsSync(siteDir + "index.html")) throw new Error(`no site in ${siteDir}: build it with ./run web`);
  const server = spawn(process.execPath, [here + "../serve.mjs", "--port", "0", "--root", siteDir], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const m = text.match(/serving (http:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    server.on("exit", (code) => reject(new Error("the site server ended with " + code)));
  });
  return { url, stop: () => server.kill() };
}

// `args`: more of Chromium's switches (a phone's autoplay rule, say).
export async function launchChromium(args = []) {
  if (!existsSync(chromiumPath)) throw new Error(`no Chromium at ${chromiumPath} (Debian's package chromium)`);
  // No GPU flags: headless Chromium draws WebGL 2 with SwiftShader. Playwright adds --no-sandbox
  // itself when it runs as root.
  return chromium.launch({
    executablePath: chromiumPath,
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run", ...args],
  });
}

// A phone of the shape: touch, mobile viewport, the shape's pixel ratio.
export function phoneContext(browser, shape) {
  return browser.newContext({
    viewport: shape.viewport,
    deviceScaleFactor: shape.deviceScaleFactor,
    hasTouch: true,
    isMobile: true,
  });
}

// Collects the page's errors so a test can fail on them.
export function watchErrors(page) {
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  return errors;
}

export async function waitFirstFrame(page, timeout = 60000) {
  await page.waitForFunction(() => window.ringpegFirstFrame !== undefined, null, { timeout });
  return page.evaluate(() => window.ringpegFirstFrame);
}

export const board = (page) => page.evaluate(() => window.ringpeg.board());

// Waits until the board is built and nothing moves: no hoop lifted, flying or falling.
export async function waitSettled(page, timeout = 15000) {
  await page.waitForFunction(
    () => {
      const b = window.ringpeg.board();
      return b && b.ready && !b.busy && b.posts.length > 0;
    },
    null,
    { timeout, polling: 100 },
  );
  return board(page);
}

// Level 1 opens with the tutorial page over the board, which takes no taps until the page's button
// sends it away: a tap (a touch on a touch screen, else a click) there, as a player would.
export async function dismissTutorial(page, timeout = 60000) {
  const b = await board(page);
  if (!b.pages.tutorial) return b;
  const [x, y] = b.buttons.tutorial;
  if (await page.evaluate(() => navigator.maxTouchPoints > 0)) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
  await page.waitForFunction(() => !window.ringpeg.board().pages.tutorial, null, { timeout });
  return waitSettled(page, timeout);
}

// Taps post `i` with a real touch at the point the board gives for it.
export async function tapPost(page, b, i) {
  const [x, y] = b.posts[i].at;
  await page.touchscreen.tap(x, y);
}

// Plays the moves [from, to] with touches, as a player would, and waits for the board to settle.
export async function play(page, moves, timeout = 90000) {
  for (const [from, to] of moves) {
    const b = await board(page);
    await tapPost(page, b, from);
    await page.waitForFunction(() => window.ringpeg.board().lifted === 1, null, { timeout });
    // The lift takes 0.1 s; a tap during it is taken too, but a player waits.
    await page.waitForTimeout(150);
    await tapPost(page, b, to);
    // The next move may start once the hoop has landed, while it still falls into place.
    await page.waitForFunction(() => !window.ringpeg.board().flying, null, { timeout });
  }
  return waitSettled(page, timeout);
}

// Solves the level on the page and waits for the ending page's next-level button.
export async function solveLevel(page, timeout = 90000) {
  const b = await dismissTutorial(page, timeout);
  const moves = solve(b.posts);
  if (!moves) throw new Error("no solution for level " + b.level);
  await play(page, moves, timeout);
  await page.waitForFunction(() => window.ringpeg.board().buttons.nextlevel !== undefined, null, { timeout });
  return board(page);
}

// The frame's pixels at CSS points, as [r, g, b] 0..255 (read by the game's renderer).
export const pixelsAt = (page, points) => page.evaluate((pts) => window.ringpeg.pixels(pts), points);

// The shortest list of moves [from, to] that solves the board (breadth first; level boards are
// small). A post takes a hoop whenever it has room; solved when every post is empty or full of one
// colour.
export function solve(posts) {
  const capacity = posts.map((p) => p.capacity);
  const start = posts.map((p) => p.hoops.slice());
  const key = (s) => s.map((p) => p.join(",")).join("|");
  const solved = (s) => s.every((p, i) => p.length === 0 || (p.length === capacity[i] && p.every((c) => c === p[0])));
  const seen = new Map([[key(start), null]]);
  let frontier = [start];
  while (frontier.length) {
    const next = [];
    for (const s of frontier) {
      if (solved(s)) {
        const moves = [];
        for (let k = key(s); seen.get(k); k = seen.get(k).from) moves.unshift(seen.get(k).move);
        return moves;
      }
      for (let a = 0; a < s.length; a++) {
        if (!s[a].length) continue;
        for (let b = 0; b < s.length; b++) {
          if (a === b || s[b].length >= capacity[b]) continue;
          const t = s.map((p) => p.slice());
          t[b].push(t[a].pop());
          const k = key(t);
          if (seen.has(k)) continue;
          seen.set(k, { from: key(s), move: [a, b] });
          next.push(t);
        }
      }
    }
    frontier = next;
  }
  return null;
}
