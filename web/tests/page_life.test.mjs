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
    assert.equal(thawed.playingLevel, 2, "no reward for the frozen time");
    assert.ok(thawed.adLeft > before - 3, `the countdown went on while frozen: ${before} s, then ${thawed.adLeft} s`);
    // Watched to its end, the video pays: the level is skipped.
    await page.waitForFunction(() => window.ringpeg.board().playingLevel === 3, null, { timeout: WAIT });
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
    const [state, active] = await read("[window.ringpeg.audio().state, navigator.userActivation.hasBeenActive]");
    assert.equal(active, false, "nothing has counted as the player's gesture yet");
    assert.notEqual(state, "running", "no sound before the player touches the page");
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

test("a quiet console; Escape closes the pause page; a cancelled touch and a mouse right after a touch work", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  const lines = [];
  page.on("console", (m) => lines.push(`${m.type()}: ${m.text()}`));
  try {
    await page.goto(server.url + "?level=2&seed=5");
    await s.waitFirstFrame(page, WAIT);
    let b = await s.waitSettled(page, WAIT);
    // Only warnings and errors unless the address says ?verbose.
    assert.deepEqual(lines.filter((l) => !/^(warning|error): /.test(l)), [], "the start says nothing");

    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.ringpeg.board().pages.settings === true, null, { timeout: WAIT });
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.ringpeg.board().pages.game === true, null, { timeout: WAIT });

    // A touch the browser cancels (a system gesture took it over) says nothing.
    const from = b.posts.findIndex((p) => p.hoops.length > 0);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: 2, y: 420, id: 1 }] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x: 40, y: 420, id: 1 }] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchCancel", touchPoints: [] });
    b = await s.waitSettled(page, WAIT);

    // A touch lifts a hoop; the mouse, at once and elsewhere, drops it on another post.
    const to = b.posts.findIndex((p, i) => i !== from && p.hoops.length < p.capacity);
    await s.tapPost(page, b, from);
    await page.waitForFunction(() => window.ringpeg.board().lifted === 1, null, { timeout: WAIT });
    await page.mouse.click(...b.posts[to].at);
    const after = await s.waitSettled(page, WAIT);
    assert.equal(after.posts[to].hoops.length, b.posts[to].hoops.length + 1, "the mouse's click took the hoop");
    assert.equal(after.posts[from].hoops.length, b.posts[from].hoops.length - 1);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test("the maskable icon keeps its drawing inside the circle every mask keeps", async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(server.url + "manifest.webmanifest");
    const outside = await page.evaluate(async () => {
      const manifest = await (await fetch("manifest.webmanifest")).json();
      const icon = manifest.icons.find((i) => i.purpose.split(" ").includes("maskable"));
      const bitmap = await createImageBitmap(await (await fetch(icon.src)).blob());
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = c.getContext("2d");
      g.drawImage(bitmap, 0, 0);
      const { data, width, height } = g.getImageData(0, 0, bitmap.width, bitmap.height);
      // Outside the middle 80% circle only the backgrounds' two colours may show.
      const backgrounds = [[0x1f, 0x2a, 0x44], [0x26, 0x36, 0x5c]];
      let found = 0;
      for (let y = 0; y < height; y++)
        for (let x = 0; x < width; x++) {
          if (Math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) <= 0.4 * width) continue;
          const i = (y * width + x) * 4;
          // (or a blend of them, at the edge between the two)
          const inside = [0, 1, 2].every((k) => data[i + k] >= Math.min(backgrounds[0][k], backgrounds[1][k]) - 8 &&
            data[i + k] <= Math.max(backgrounds[0][k], backgrounds[1][k]) + 8);
          if (!inside) found++;
        }
      return found;
    });
    assert.equal(outside, 0, `${outside} pixels of the drawing outside the safe zone`);
  } finally {
    await context.close();
  }
});
