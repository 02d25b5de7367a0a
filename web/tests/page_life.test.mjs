// The page as a phone's browser treats it: time the player did not see does not count toward a
// rewarded video, and the page's own events (keys, cancelled touches, a mouse after a touch)
// act as the player means them.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import * as s from "./support.mjs";

const WAIT = 90000;
let server;
let browser;
before(async () => {
  server = await s.serveSite();
  // As on a phone: a page's audio starts only at the player's gesture.
  browser = await s.launchChromium(["--autoplay-policy=document-user-activation-required"]);
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const tap = async (page, name) => {
  const at = (await s.board(page)).buttons[name];
  assert.ok(at, `no ${name} button on the page`);
  await page.touchscreen.tap(at[0], at[1]);
};

test("a rewarded video's countdown stands still while the page is frozen, and pays once watched", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  try {
    await page.goto(server.url + "?level=2&seed=5");
    await s.waitFirstFrame(page, WAIT);
    await s.waitSettled(page, WAIT);
    // The network loads its video from page timers; the skip button plays it.
    let shown = false;
    for (let tries = 0; tries < 40 && !shown; tries++) {
      await tap(page, "skip");
      shown = await page.waitForFunction(() => window.ringpeg.board().pages.rewarded, null, { timeout: 1000 })
        .then(() => true, () => false);
    }
    assert.ok(shown, "the rewarded video shows");
    const before = (await s.board(page)).adLeft;
    assert.ok(before > 10, `the countdown starts near its full length: ${before}`);
    // Frozen: the page runs nothing (no timer, no frame) while the clock goes on, as a phone
    // freezes a page it put away. (A visible page takes no lifecycle freeze; the debugger's pause
    // stops it the same way.) Longer than the whole countdown.
    const cdp = await context.newCDPSession(page);
    await cdp.send("Debugger.enable");
    await cdp.send("Debugger.pause");
    await new Promise((r) => setTimeout(r, before * 1000 + 3000));
    await cdp.send("Debugger.resume");
    await cdp.send("Debugger.disable");
    const thawed = await s.board(page);
    assert.ok(thawed.pages.rewarded, "the video still shows");
    assert.equal(thawed.playing, 2, "no reward for the frozen time");
    assert.ok(thawed.adLeft > before - 3, `the countdown went on while frozen: ${before} s, then ${thawed.adLeft} s`);
    // Watched to its end, the video pays: the level is skipped.
    await page.waitForFunction(() => window.ringpeg.board().playing === 3, null, { timeout: WAIT });
    assert.ok((await s.board(page)).pages.rewarded, "paid while the video shows, as the network does");
  } finally {
    await context.close();
  }
});

test("the page's sound starts at the first touch, and the sound switch silences it", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  const audio = () => page.evaluate(() => window.ringpeg.audio());
  try {
    // Until the first touch the page is read through the protocol alone: Playwright's own
    // evaluations count as the player's gesture and would unlock the sound themselves.
    const cdp = await context.newCDPSession(page);
    const read = async (expression) =>
      (await cdp.send("Runtime.evaluate", { expression, returnByValue: true })).result.value;
    const until = async (expression) => {
      for (let i = 0; i < WAIT / 100; i++) {
        if (await read(expression)) return;
        await new Promise((r) => setTimeout(r, 100));
      }
      throw new Error("never: " + expression);
    };
    await page.goto(server.url + "?level=2&seed=5");
    await until("(() => { const b = window.ringpeg && window.ringpeg.board(); return b && b.ready && !b.busy; })()");
    assert.deepEqual(await read("[window.ringpeg.audio().state, navigator.userActivation.hasBeenActive]"), ["suspended", false],
      "no sound before the player touches the page");
    const b = await read("window.ringpeg.board()");
    const post = b.posts.findIndex((p) => p.hoops.length > 0);
    // A lift and a put-back: the first touch unlocks the sound, the second is heard.
    const liftAndBack = async () => {
      await s.tapPost(page, b, post);
      await page.waitForFunction(() => window.ringpeg.board().lifted === 1, null, { timeout: WAIT });
      await s.tapPost(page, b, post);
      await s.waitSettled(page, WAIT);
    };
    await s.tapPost(page, b, post);
    await until("window.ringpeg.audio().state === 'running'");
    await s.tapPost(page, b, post);
    await s.waitSettled(page, WAIT);
    const heard = (await audio()).played;
    await liftAndBack();
    assert.ok((await audio()).played > heard, "a move is heard");
    await tap(page, "burger");
    await page.waitForFunction(() => window.ringpeg.board().pages.settings === true, null, { timeout: WAIT });
    await tap(page, "sound");
    await tap(page, "resume");
    await page.waitForFunction(() => window.ringpeg.board().pages.game === true, null, { timeout: WAIT });
    const off = (await audio()).played;
    await liftAndBack();
    assert.equal((await audio()).played, off, "switched off, nothing is heard");
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
