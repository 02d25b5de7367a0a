// The page's controls on small screens and screens on their side, with and without a notch: every
// shown button is at least 44 CSS px each way, inside the screen's safe area and clear of the other
// buttons, on the board, the pause page and the store, and so is the close control of a full-screen
// ad; no text is smaller than 12 CSS px.
import assert from "node:assert/strict";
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

const shapes = [
  { name: "844x390@3 landscape", viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 },
  { name: "360x640@2", viewport: { width: 360, height: 640 }, deviceScaleFactor: 2 },
  { name: "844x390@3 landscape, notch at the left", viewport: { width: 844, height: 390 }, deviceScaleFactor: 3,
    insets: { top: 0, left: 47, bottom: 21, right: 47 } },
  { name: "390x844@3, notch and home bar", viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
    insets: { top: 47, left: 0, bottom: 34, right: 0 } },
];

const size = ([[l, t], [r, b]]) => [r - l, b - t];
const overlap = ([[l1, t1], [r1, b1]], [[l2, t2], [r2, b2]]) => Math.min(r1, r2) - Math.max(l1, l2) > 0.5 && Math.min(b1, b2) - Math.max(t1, t2) > 0.5;

// The faults of the shown controls on the page as it stands.
function faults(b, shape, page) {
  const found = [];
  const w = shape.viewport.width, h = shape.viewport.height;
  const i = shape.insets || { top: 0, left: 0, bottom: 0, right: 0 };
  const inside = ([[l, t], [r, bt]]) => l >= i.left - 0.5 && t >= i.top - 0.5 && r <= w - i.right + 0.5 && bt <= h - i.bottom + 0.5;
  const boxes = Object.entries(b.buttonBoxes);
  if (b.adClose) boxes.push(["the ad's close", b.adClose]);
  for (const [name, box] of boxes) {
    const [bw, bh] = size(box);
    if (bw < 44 || bh < 44) found.push(`${page}: ${name} is ${bw.toFixed(1)}×${bh.toFixed(1)} CSS px`);
    if (!inside(box)) found.push(`${page}: ${name} at ${JSON.stringify(box)} is outside the safe area`);
  }
  if (!b.adClose)
    for (let x = 0; x < boxes.length; x++)
      for (let y = x + 1; y < boxes.length; y++)
        if (overlap(boxes[x][1], boxes[y][1])) found.push(`${page}: ${boxes[x][0]} and ${boxes[y][0]} overlap`);
  if (b.smallestText && b.smallestText[0] < 12) found.push(`${page}: text ${b.smallestText[1]} is ${b.smallestText[0]} CSS px`);
  return found;
}

for (const shape of shapes) {
  describe(`on a screen of ${shape.name}`, () => {
    test("every control is big enough, on screen and clear of the others, and every text readable", async () => {
      const context = await s.phoneContext(browser, shape);
      const page = await context.newPage();
      try {
        if (shape.insets) {
          const cdp = await context.newCDPSession(page);
          await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: shape.insets });
        }
        await page.goto(server.url + "?level=2&seed=5");
        await s.waitFirstFrame(page, WAIT);
        await s.waitSettled(page, WAIT);
        // The layout follows the insets a frame after the page reads them.
        await page.waitForTimeout(300);
        const found = [];
        const tap = async (name) => {
          const at = (await s.board(page)).buttons[name];
          assert.ok(at, `no ${name} button on the page`);
          await page.touchscreen.tap(at[0], at[1]);
        };
        const look = async (name) => {
          await page.waitForTimeout(300);
          found.push(...faults(await s.board(page), shape, name));
        };
        await look("the board");
        await tap("burger");
        await page.waitForFunction(() => window.ringpeg.board().pages.settings === true, null, { timeout: WAIT });
        await look("the pause page");
        await tap("resume");
        await page.waitForFunction(() => window.ringpeg.board().pages.game === true, null, { timeout: WAIT });
        await tap("store");
        await page.waitForFunction(() => window.ringpeg.board().pages.store === true, null, { timeout: WAIT });
        await look("the store");
        await tap("home");
        await page.waitForFunction(() => window.ringpeg.board().pages.game === true, null, { timeout: WAIT });
        // A rewarded video, as the skip button plays it once the network has one.
        let shown = false;
        for (let tries = 0; tries < 40 && !shown; tries++) {
          await tap("skip");
          shown = await page.waitForFunction(() => window.ringpeg.board().pages.rewarded, null, { timeout: 1000 })
            .then(() => true, () => false);
        }
        assert.ok(shown, "the rewarded video shows");
        await look("the rewarded video");
        assert.deepEqual(found, []);
      } finally {
        await context.close();
      }
    });
  });
}
