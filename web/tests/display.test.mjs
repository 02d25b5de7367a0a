// What the page does for players who see less well. The browser's zoom stays theirs: the page's
// viewport forbids none. Colour symbols on the fourteen-post board, where hoops are smallest, on
// phones 360 and 390 CSS px wide: turned on with taps on the pause page, each hoop's symbol (what
// changed at its near side from the frame without symbols) is at least 10 CSS px tall (Purple's bar
// 10 wide) and stands apart from its neighbours'.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import * as s from "./support.mjs";

const WAIT = 90000;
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

test("the page lets the browser zoom", () => {
  const html = readFileSync(new URL("index.html", "file://" + s.siteDir), "utf8");
  const viewport = html.match(/<meta\s+name="viewport"\s+content="([^"]*)"/i);
  assert.ok(viewport, "the page has a viewport");
  assert.doesNotMatch(viewport[1], /user-scalable\s*=\s*(no|0)/i);
  assert.doesNotMatch(viewport[1], /maximum-scale/i);
});

const shapes = [
  { name: "360x780@3", viewport: { width: 360, height: 780 }, deviceScaleFactor: 3 },
  { name: "390x844@3", viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
];
// Sampled every third of a CSS px, a device pixel on these screens.
const STEP = 1 / 3;
const PURPLE = [0x74 / 255, 0x21 / 255, 0xc1 / 255];

// The points of a box around a hoop's near side, row by row.
function grid([cx, cy]) {
  const pts = [];
  for (let y = cy - 14; y <= cy + 14; y += STEP) for (let x = cx - 30; x <= cx + 30; x += STEP) pts.push([x, y]);
  return pts;
}

// The piece of what changed that lies across the hoop's near side: its size in CSS px.
function symbolSize(at, before, after) {
  const cols = Math.round(60 / STEP) + 1;
  const rows = before.length / cols;
  const changed = (i) => Math.hypot(...before[i].map((v, k) => (v - after[i][k]) / 255)) > 0.3;
  const seen = new Uint8Array(before.length);
  let best = null;
  for (let start = 0; start < before.length; start++) {
    if (seen[start] || !changed(start)) continue;
    const piece = { lo: [Infinity, Infinity], hi: [-Infinity, -Infinity], n: 0, sx: 0, sy: 0 };
    const todo = [start];
    seen[start] = 1;
    while (todo.length) {
      const i = todo.pop();
      const x = i % cols, y = Math.floor(i / cols);
      piece.lo = [Math.min(piece.lo[0], x), Math.min(piece.lo[1], y)];
      piece.hi = [Math.max(piece.hi[0], x), Math.max(piece.hi[1], y)];
      piece.n++;
      piece.sx += x;
      piece.sy += y;
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
        const nx = x + dx, ny = y + dy, j = ny * cols + nx;
        if (nx < 0 || ny < 0 || nx >= cols || ny >= rows || seen[j] || !changed(j)) continue;
        seen[j] = 1;
        todo.push(j);
      }
    }
    const cx = at[0] - 30 + (piece.sx / piece.n) * STEP, cy = at[1] - 14 + (piece.sy / piece.n) * STEP;
    if (Math.abs(cy - at[1]) <= 5 && Math.abs(cx - at[0]) <= 20 && (!best || piece.n > best.n)) best = piece;
  }
  if (!best) return null;
  return [(best.hi[0] - best.lo[0] + 1) * STEP, (best.hi[1] - best.lo[1] + 1) * STEP];
}

for (const shape of shapes) {
  describe(`on a phone of ${shape.name}`, () => {
    test("every symbol on the fourteen-post board is at least 10 CSS px and apart from its neighbours'", async () => {
      const context = await s.phoneContext(browser, shape);
      const page = await context.newPage();
      try {
        await page.goto(server.url + "?level=110&seed=5");
        await s.waitFirstFrame(page, WAIT);
        const off = await s.waitSettled(page, WAIT);
        assert.equal(off.posts.length, 14, "level 110 has fourteen posts");
        await page.waitForTimeout(300);
        const before = [];
        for (const h of off.hoops) before.push(await s.pixelsAt(page, grid(h.at)));
        const tap = async (name) => {
          const at = (await s.board(page)).buttons[name];
          assert.ok(at, `no ${name} button on the page`);
          await page.touchscreen.tap(at[0], at[1]);
        };
        await tap("burger");
        await page.waitForFunction(() => window.ringpeg.board().pages.settings === true, null, { timeout: WAIT });
        await tap("symbols");
        await page.waitForTimeout(200);
        await tap("resume");
        await page.waitForFunction(() => window.ringpeg.board().pages.game === true, null, { timeout: WAIT });
        const on = await s.waitSettled(page, WAIT);
        await page.waitForTimeout(300);
        assert.equal(on.hoops.length, off.hoops.length);
        const faults = [];
        for (let i = 0; i < on.hoops.length; i++) {
          const h = on.hoops[i];
          assert.ok(Math.hypot(h.at[0] - off.hoops[i].at[0], h.at[1] - off.hoops[i].at[1]) < 0.5, `hoop ${i} moved`);
          const size = symbolSize(h.at, before[i], await s.pixelsAt(page, grid(h.at)));
          const bar = Math.hypot(...h.rgb.map((v, k) => v - PURPLE[k])) < 0.01;
          if (!size) faults.push(`no symbol on hoop ${i} at ${h.at}`);
          else if ((bar ? size[0] : size[1]) < 10) faults.push(`the symbol on hoop ${i} at ${h.at} is ${size[0].toFixed(1)}×${size[1].toFixed(1)} CSS px`);
          else if (size[1] > 20) faults.push(`the symbol on hoop ${i} at ${h.at} runs into its neighbours'`);
        }
        assert.deepEqual(faults, []);
      } finally {
        await context.close();
      }
    });
  });
}
