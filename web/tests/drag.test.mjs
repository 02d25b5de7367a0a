// Drags by touch in the page, in Debian's Chromium: from every post to every other post of level 2
// (one row) and of level 57 (three rows), as the boards stand, each drag let go at once, after
// resting 0.35 s or 1 s on the target, or flicked, in windows from a phone's to a large screen's.
// Every hoop must land on the post under the finger where it let go.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import * as s from "./support.mjs";

const WAIT = 90000;
const holds = [
  { name: "let go at once", ms: 0 },
  { name: "rested 0.35 s", ms: 350 },
  { name: "rested 1 s", ms: 1000 },
  { name: "flicked", ms: 0, flick: true },
];
// The three-row board's 110 drags take minutes in the page's software drawing: the phone shape has
// them; the desktop player's table and the headless one drag that board at every shape.
const windows = [
  { name: "390x844", viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, levels: [2, 57] },
  { name: "1280x720", viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1, levels: [2] },
  { name: "2560x1440", viewport: { width: 2560, height: 1440 }, deviceScaleFactor: 1, levels: [2] },
];

const solved = (stacks, capacity) =>
  stacks.every((p, i) => p.length === 0 || (p.length === capacity[i] && p.every((c) => c === p[0])));

// Moves [from, to] that make every ordered pair of posts at least once, starting from the board's
// posts: each move legal when it is made (a hoop to lift, room to drop) and none solving the board.
// An uncovered pair that can be made now goes first; otherwise the move after which most uncovered
// pairs can be made.
export function tour(posts) {
  const capacity = posts.map((p) => p.capacity);
  const stacks = posts.map((p) => p.hoops.slice());
  const n = posts.length;
  const left = new Set();
  for (let a = 0; a < n; a++) for (let b = 0; b < n; b++) if (a !== b) left.add(a * n + b);
  const legal = (st, a, b) => st[a].length > 0 && st[b].length < capacity[b];
  const after = (st, a, b) => {
    const t = st.map((p) => p.slice());
    t[b].push(t[a].pop());
    return t;
  };
  const moves = [];
  for (let guard = 0; left.size && guard < 20 * n * n; guard++) {
    let pick = null;
    for (const k of left) {
      const a = Math.floor(k / n), b = k % n;
      if (legal(stacks, a, b) && !solved(after(stacks, a, b), capacity)) {
        pick = [a, b];
        break;
      }
    }
    if (!pick) {
      let best = -1;
      for (let a = 0; a < n; a++)
        for (let b = 0; b < n; b++) {
          if (a === b || !legal(stacks, a, b)) continue;
          const t = after(stacks, a, b);
          if (solved(t, capacity)) continue;
          let open = 0;
          for (const k of left) if (legal(t, Math.floor(k / n), k % n)) open++;
          if (open > best) {
            best = open;
            pick = [a, b];
          }
        }
    }
    if (!pick) break;
    const [a, b] = pick;
    stacks.splice(0, n, ...after(stacks, a, b));
    left.delete(a * n + b);
    moves.push(pick);
  }
  return left.size ? null : moves;
}

let server;
let browser;
before(async () => {
  server = await s.serveSite();
  browser = await s.launchChromium();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// One finger from `from` to `to` (CSS points), through Chromium's touch events.
async function drag(page, cdp, from, to, hold) {
  const at = (p) => [{ x: p[0], y: p[1], id: 1 }];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: at(from) });
  const steps = hold.flick ? 2 : 5;
  for (let i = 1; i <= steps; i++) {
    const p = [from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps];
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: at(p) });
    if (!hold.flick) await page.waitForTimeout(20);
  }
  if (hold.ms) await page.waitForTimeout(hold.ms);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

for (const shape of windows) {
  describe(`in a window of ${shape.name} with touch`, () => {
    for (const level of shape.levels) {
      test(`drags on level ${level} land on the post where the finger let go`, async () => {
        const context = await browser.newContext({ viewport: shape.viewport, deviceScaleFactor: shape.deviceScaleFactor, hasTouch: true });
        const page = await context.newPage();
        const errors = s.watchErrors(page);
        await page.goto(`${server.url}?level=${level}`);
        await s.waitFirstFrame(page);
        let b = await s.waitSettled(page, WAIT);
        assert.equal(b.level, level);
        const moves = tour(b.posts);
        assert.ok(moves, "a tour of every pair of posts");
        const cdp = await context.newCDPSession(page);
        let k = 0;
        for (const [from, to] of moves) {
          const hold = holds[k++ % holds.length];
          const want = b.posts.map((p) => p.hoops.length);
          want[from]--;
          want[to]++;
          await drag(page, cdp, b.posts[from].at, b.posts[to].at, hold);
          try {
            await page.waitForFunction(
              (w) => {
                const now = window.ringpeg.board();
                return !now.flying && now.posts.every((p, i) => p.hoops.length === w[i]);
              },
              want,
              { timeout: 15000, polling: 50 },
            );
          } catch {
            const now = await s.board(page);
            assert.fail(
              `${from} to ${to} (${hold.name}): the posts hold ${now.posts.map((p) => p.hoops.length)}, not ${want}` +
                (now.flying ? ", a hoop still in the air" : ""),
            );
          }
          b = await s.board(page);
        }
        assert.deepEqual(errors, []);
        await cdp.detach();
        await context.close();
      });
    }
  });
}
