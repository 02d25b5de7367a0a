// Play without pointing in the page: the keyboard alone, then a single switch alone (Space, the
// key switch interfaces send), solve level 1 and open, use and close the store and the pause page;
// and the focus ring is seen on the page's dark board and on its light pause card, measured from
// the drawn frame.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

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

// A laptop's browser: a keyboard, no touch screen.
const desk = () => browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2 });

// A key pressed, and the frames that take it: the game reads its keys at its next frame.
async function press(page, key) {
  const before = (await s.board(page)).frames;
  await page.keyboard.press(key);
  await page.waitForFunction((f) => window.ringpeg.board().frames >= f + 2, before, { timeout: WAIT, polling: 20 });
}
const focusOf = async (page) => (await s.board(page)).focus;
const focusName = (f) => (f.post !== null ? "post " + f.post : f.button);
const waitFocus = (page, name) =>
  page.waitForFunction((n) => {
    const f = window.ringpeg.board().focus;
    return (f.post !== null ? "post " + f.post : f.button) === n;
  }, name, { timeout: WAIT, polling: 50 });
const waitPage = (page, name, shown = true) =>
  page.waitForFunction(([n, v]) => window.ringpeg.board().pages[n] === v, [name, shown], { timeout: WAIT, polling: 50 });
// A stored setting of the page's game, by its key ("sound", "scan").
const stored = (page, key) =>
  page.evaluate((k) => {
    for (let i = 0; i < localStorage.length; i++) {
      const name = localStorage.key(i);
      if (name.startsWith("ringpeg:") && name.split("\n").pop() === k) return localStorage.getItem(name);
    }
    return null;
  }, key);

// The next level may bring an interstitial ad over the page: `press` (a key) closes it.
async function closeAd(page, press) {
  const shown = await page
    .waitForFunction(() => window.ringpeg.board().pages.interstitial, null, { timeout: 3000, polling: 50 })
    .then(() => true, () => false);
  if (!shown) return;
  await press();
  await page.waitForFunction(() => !window.ringpeg.board().pages.interstitial, null, { timeout: WAIT, polling: 50 });
}

async function start(page, query = "?level=1") {
  await page.goto(server.url + query);
  await s.waitFirstFrame(page, WAIT);
  return s.waitSettled(page, WAIT);
}

test("the keyboard alone solves level 1 and opens, uses and closes the store and the pause page", async () => {
  const context = await desk();
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  try {
    const b = await start(page);
    assert.ok(b.pages.tutorial);
    assert.equal(b.focus.ring, false, "no ring before a key");
    await press(page, "Tab");
    assert.deepEqual([(await focusOf(page)).ring, (await focusOf(page)).button], [true, "tutorial"]);
    await press(page, "Enter");
    await waitPage(page, "tutorial", false);
    const moves = s.solve((await s.waitSettled(page, WAIT)).posts);
    for (const [from, to] of moves) {
      await press(page, String(from + 1));
      await press(page, "Enter");
      await page.waitForFunction(() => window.ringpeg.board().lifted === 1, null, { timeout: WAIT });
      // The post to drop on by the arrows.
      for (let at = from; at !== to; at += to > at ? 1 : -1) await press(page, to > at ? "ArrowRight" : "ArrowLeft");
      assert.equal((await focusOf(page)).post, to);
      await press(page, "Space");
      await page.waitForFunction(() => !window.ringpeg.board().flying, null, { timeout: WAIT });
    }
    await page.waitForFunction(() => window.ringpeg.board().buttons.nextlevel !== undefined, null, { timeout: WAIT });
    await waitFocus(page, "nextlevel");
    await press(page, "Enter");
    await page.waitForFunction(() => window.ringpeg.board().playingLevel === 2, null, { timeout: WAIT });
    await closeAd(page, () => page.keyboard.press("Enter"));
    await s.waitSettled(page, WAIT);

    // The store: three Tabs from the board; Enter on the chosen skin's cell plays on with it.
    for (let i = 0; i < 3; i++) await press(page, "Tab");
    assert.equal((await focusOf(page)).button, "store");
    await press(page, "Enter");
    await waitPage(page, "store");
    assert.equal((await focusOf(page)).button, "home");
    await press(page, "Tab");
    assert.equal((await focusOf(page)).button, "paperunlock(0)");
    await press(page, "Enter");
    await waitPage(page, "store", false);
    // Again, and Escape (the back key) leaves it.
    for (let i = 0; i < 5; i++) await press(page, "Shift+Tab");
    await press(page, "Enter");
    await waitPage(page, "store");
    await press(page, "Escape");
    await waitPage(page, "store", false);

    // The pause page: Escape from the board, the sound switch, then resume.
    await press(page, "Escape");
    await waitPage(page, "settings");
    assert.equal((await focusOf(page)).button, "resume");
    for (let i = 0; i < 3; i++) await press(page, "Tab");
    assert.equal((await focusOf(page)).button, "sound");
    await press(page, "Space");
    await page.waitForFunction(() => true, null, { polling: 100 });
    assert.equal(await stored(page, "sound"), "i0");
    for (let i = 0; i < 3; i++) await press(page, "Shift+Tab");
    await press(page, "Enter");
    await waitPage(page, "settings", false);
    assert.ok((await s.board(page)).pages.game);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("a single switch (Space) solves level 1 and opens, uses and closes the store and the pause page", async () => {
  const context = await desk();
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  try {
    // Whoever sets the game up for the player turns the switch scan on, once; it is stored.
    await start(page);
    await page.evaluate(() => {
      for (let i = 0; i < localStorage.length; i++) {
        const name = localStorage.key(i);
        if (name.startsWith("ringpeg:") && name.split("\n").pop() === "level") {
          localStorage.setItem(name.slice(0, name.lastIndexOf("\n") + 1) + "scan", "i1");
          return;
        }
      }
      throw new Error("no stored level to find the store's prefix by");
    });
    await start(page);

    const frames = async () => (await s.board(page)).frames;
    const afterFrames = (f) => page.waitForFunction((n) => window.ringpeg.board().frames >= n + 2, f, { timeout: WAIT, polling: 20 });
    const tap = async () => {
      await page.keyboard.down("Space");
      await page.waitForTimeout(60);
      const f = await frames();
      await page.keyboard.up("Space");
      await afterFrames(f);
    };
    const hold = async () => {
      await page.keyboard.down("Space");
      await page.waitForTimeout(1200);
      const f = await frames();
      await page.keyboard.up("Space");
      await afterFrames(f);
    };
    // Steps the scan on by short presses to `name`, then holds the switch to choose it.
    const choose = async (name) => {
      for (let i = 0; i < 40 && focusName(await focusOf(page)) !== name; i++) await tap();
      assert.equal(focusName(await focusOf(page)), name);
      await hold();
    };

    // The first press starts the scan where the page's focus is: the tutorial's "got it".
    await tap();
    let f = await focusOf(page);
    assert.deepEqual([f.scanning, f.button], [true, "tutorial"]);
    await hold();
    await waitPage(page, "tutorial", false);
    // The scan's own pace: a step every 1.5 s, timed by the page's clock at the frames that show
    // two steps one after the other.
    const nextStep = async () => {
      const from = focusName(await focusOf(page));
      await page.waitForFunction((a) => {
        const f = window.ringpeg.board().focus;
        if ((f.post !== null ? "post " + f.post : f.button) === a) return false;
        window.scanStepAt = performance.now();
        return true;
      }, from, { timeout: 5000, polling: 10 });
      return page.evaluate(() => window.scanStepAt);
    };
    const first = await nextStep();
    const second = await nextStep();
    assert.ok(Math.abs(second - first - 1500) < 250, `a scan step every 1.5 s: ${(second - first).toFixed(0)} ms`);

    const moves = s.solve((await s.waitSettled(page, WAIT)).posts);
    for (const [from, to] of moves) {
      await choose("post " + from);
      await page.waitForFunction(() => window.ringpeg.board().lifted === 1, null, { timeout: WAIT });
      await choose("post " + to);
      await page.waitForFunction(() => !window.ringpeg.board().flying, null, { timeout: WAIT });
    }
    await page.waitForFunction(() => window.ringpeg.board().buttons.nextlevel !== undefined, null, { timeout: WAIT });
    await choose("nextlevel");
    await page.waitForFunction(() => window.ringpeg.board().playingLevel === 2, null, { timeout: WAIT });
    await closeAd(page, tap);
    await s.waitSettled(page, WAIT);

    // The store, its chosen skin's cell (which plays on with it), and the store again left by home.
    await choose("store");
    await waitPage(page, "store");
    await choose("paperunlock(0)");
    await waitPage(page, "store", false);
    await choose("store");
    await waitPage(page, "store");
    await choose("home");
    await waitPage(page, "store", false);

    // The pause page, its symbols switch, and resume.
    await choose("burger");
    await waitPage(page, "settings");
    await choose("symbols");
    await page.waitForFunction(() => true, null, { polling: 100 });
    assert.equal(await stored(page, "symbols"), "i1");
    await choose("resume");
    await waitPage(page, "settings", false);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

// WCAG's contrast of two colours [r, g, b] 0..255.
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.map((v) => {
      v /= 255;
      return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test("the focus ring is seen on the dark board and on the light pause card", async () => {
  const context = await desk();
  const page = await context.newPage();
  try {
    await start(page, "?level=2");
    // Across the ring's left edge, from just outside it inwards: the background the ring lies on,
    // then the ring's own bands. The best of its bands against that background counts.
    const measure = async () => {
      const f = await focusOf(page);
      assert.ok(f.ring && f.box, "the ring shows");
      const [[l, t], [, b]] = f.box;
      const y = (t + b) / 2;
      const points = [[l - 4, y]];
      for (let d = 0; d <= 8; d += 0.5) points.push([l + d, y]);
      const [outside, ...ring] = await s.pixelsAt(page, points);
      return { outside, best: Math.max(...ring.map((c) => contrast(c, outside))) };
    };
    await press(page, "Digit2");
    await page.waitForTimeout(300);
    const dark = await measure();
    assert.ok(contrast(dark.outside, [255, 255, 255]) > 3, `the board beside the post's ring is dark: ${dark.outside}`);
    assert.ok(dark.best >= 3, `ring on the dark board: contrast ${dark.best.toFixed(2)} (at least 3:1)`);

    await press(page, "Escape");
    await waitPage(page, "settings");
    await press(page, "Tab");
    await page.waitForTimeout(300);
    assert.equal((await focusOf(page)).button, "restart");
    const light = await measure();
    assert.ok(contrast(light.outside, [255, 255, 255]) < 1.5, `the card beside the button's ring is light: ${light.outside}`);
    assert.ok(light.best >= 3, `ring on the light card: contrast ${light.best.toFixed(2)} (at least 3:1)`);
  } finally {
    await context.close();
  }
});
