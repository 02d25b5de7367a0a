// The web site in Debian's Chromium, on phone shapes with touch: level 1 loads, real touch taps at
// the posts' points (from the board the page exposes) solve it, the ending page shows, the gems
// are counted, a reload keeps the level and the gems, the pixels at the hoops' points have their
// colours, a two-finger touch lifts one hoop only, the symbols switch draws a shape on every hoop,
// at rest the page draws only a few frames a second until a touch, and the site opens again offline.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import * as s from "./support.mjs";

// Generous: headless Chromium draws with SwiftShader on the CPU, slowly on a busy two-core machine.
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

// Chromaticity: the colour divided by its brightest channel, so lighting does not move it.
function chroma(rgb) {
  const m = Math.max(...rgb, 1e-6);
  return rgb.map((c) => c / m);
}
const distance = (a, b) => Math.hypot(...a.map((v, i) => v - b[i]));

const tapPost = s.tapPost;
const play = (page, moves) => s.play(page, moves, WAIT);

// Two fingers touch two posts in the same instant and lift together.
async function twoFingerTouch(page, a, b) {
  const cdp = await page.context().newCDPSession(page);
  const points = [
    { x: a[0], y: a[1], id: 1 },
    { x: b[0], y: b[1], id: 2 },
  ];
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points });
  await page.waitForTimeout(100);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
}

for (const shape of s.shapes) {
  describe(`on a phone of ${shape.name}`, () => {
    test("level 1 plays through with touches, and progress survives a reload", async () => {
      const context = await s.phoneContext(browser, shape);
      const page = await context.newPage();
      const errors = s.watchErrors(page);
      await page.goto(server.url);
      await s.waitFirstFrame(page);
      let b = await s.waitSettled(page, WAIT);
      assert.equal(b.level, 1);
      assert.equal(b.gems, 0);
      b = await s.dismissTutorial(page, WAIT);
      assert.ok(b.posts.length >= 2, "level 1 has posts");
      const hoops = b.posts.reduce((n, p) => n + p.hoops.length, 0);
      const canvas = await page.evaluate(() => {
        const c = document.getElementById("canvas");
        return [c.width, c.height, window.scrollX, window.scrollY];
      });
      // The canvas fills the page at the device's pixel ratio.
      assert.deepEqual(canvas.slice(0, 2), [
        Math.round(shape.viewport.width * shape.deviceScaleFactor),
        Math.round(shape.viewport.height * shape.deviceScaleFactor),
      ]);

      // Two fingers at once, on the first two posts that hold hoops: only the first lifts one.
      const full = b.posts.map((p, i) => i).filter((i) => b.posts[i].hoops.length > 0);
      await twoFingerTouch(page, b.posts[full[0]].at, b.posts[full[1]].at);
      await page.waitForTimeout(300);
      const held = await s.board(page);
      assert.equal(held.lifted, 1, "one hoop is lifted");
      // The same post again puts it back; the board is as it was.
      await tapPost(page, b, full[0]);
      const back = await s.waitSettled(page, WAIT);
      assert.deepEqual(back.posts.map((p) => p.hoops), b.posts.map((p) => p.hoops), "no hoop moved");
      // The page did not scroll or zoom under the fingers.
      assert.deepEqual(await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]), [0, 0, 1]);

      const moves = s.solve(b.posts);
      assert.ok(moves, "level 1 has a solution");
      await play(page, moves);
      await page.waitForFunction(() => window.ringpeg.board().pages.ending === true, null, { timeout: WAIT });
      // One gem per hoop lands on the counter; the next-level button shows with the last.
      await page.waitForFunction(() => window.ringpeg.board().buttons.nextlevel !== undefined, null, { timeout: WAIT });
      b = await s.board(page);
      assert.equal(b.gems, hoops);

      // The next level: its button, tapped, stores level 2. Progress is kept when the call
      // returns: a reload right away has the level and the gems.
      const next = b.buttons.nextlevel;
      await page.touchscreen.tap(next[0], next[1]);
      await page.waitForFunction(() => window.ringpeg.board().level === 2, null, { timeout: WAIT });
      await page.reload();
      await s.waitFirstFrame(page);
      b = await s.waitSettled(page, WAIT);
      assert.equal(b.level, 2);
      assert.equal(b.gems, hoops);

      // What is drawn where each hoop is projected is that hoop's colour, of all the board's colours.
      const palette = new Map(b.hoops.map((h) => [h.color, chroma(h.rgb)]));
      assert.ok(palette.size >= 2, "level 2 has hoops of two colours or more");
      const pixels = await s.pixelsAt(page, b.hoops.map((h) => h.at));
      b.hoops.forEach((h, i) => {
        const seen = chroma(pixels[i].map((c) => c / 255));
        let nearest = null;
        for (const [color, ref] of palette)
          if (nearest === null || distance(seen, ref) < distance(seen, palette.get(nearest))) nearest = color;
        assert.equal(nearest, h.color, `hoop ${i} at ${h.at} looks ${pixels[i]}, not its colour ${h.rgb}`);
      });
      assert.deepEqual(errors, []);
      await context.close();
    });
  });
}

test("hints alone solve level 1 in its par and earn three stars", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  await page.goto(server.url);
  await s.waitFirstFrame(page);
  await s.waitSettled(page, WAIT);
  let b = await s.dismissTutorial(page, WAIT);
  assert.equal(b.moves, 0);
  assert.ok(b.par > 0, "level 1 has a proven par");
  // The page has no threads: the search runs inside a frame, and the hint shows a frame later.
  while (!b.pages.ending && b.moves < 2 * b.par) {
    const [x, y] = b.buttons.hint;
    await page.touchscreen.tap(x, y);
    await page.waitForFunction(() => window.ringpeg.board().hint !== null, null, { timeout: WAIT });
    const hint = (await s.board(page)).hint;
    await play(page, [hint]);
    b = await s.board(page);
    assert.equal(b.hint, null, "the hint goes with the move it named");
    if (b.posts.every((p) => p.hoops.length === 0 || (p.hoops.length === p.capacity && p.hoops.every((c) => c === p.hoops[0]))))
      await page.waitForFunction(() => window.ringpeg.board().pages.ending === true, null, { timeout: WAIT });
    b = await s.board(page);
  }
  assert.ok(b.pages.ending, "the level is solved");
  assert.equal(b.moves, b.par);
  assert.equal(b.stars, 3);
  assert.deepEqual(errors, []);
  await context.close();
});

// The day's puzzles of a few dates, as the rules' and the level tool's tests check them:
// [date, posts, par, contents (each post top slot first, -1 for room)].
const days = readFileSync(new URL("../../tests/support/daily_levels.inc", import.meta.url), "utf8")
  .split("\n")
  .filter((line) => line.trim().startsWith("{\""))
  .map((line) => JSON.parse(line.trim().replace(/,$/, "").replaceAll("{", "[").replaceAll("}", "]")));

test("the day's puzzle of a date given to the page is the rule's, and the page solves it in its par", async () => {
  assert.ok(days.length >= 2, "the dates are read");
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  for (const [date, posts, par, contents] of days.slice(0, 2)) {
    await page.goto(`${server.url}?date=${date}`);
    await s.waitFirstFrame(page);
    await s.waitSettled(page, WAIT);
    let b = await s.dismissTutorial(page, WAIT);
    await page.touchscreen.tap(...b.buttons.levels);
    await page.waitForFunction(() => window.ringpeg.board().pages.levels === true, null, { timeout: WAIT });
    b = await s.board(page);
    await page.touchscreen.tap(...b.buttons.daily);
    await page.waitForFunction((p) => !window.ringpeg.board().making && window.ringpeg.board().par === p, par, { timeout: WAIT });
    b = await s.waitSettled(page, WAIT);
    assert.equal(b.posts.length, posts, date);
    assert.deepEqual(
      b.posts.map((p) => p.hoops),
      contents.map((post) => post.filter((c) => c >= 0).reverse()),
      date,
    );
    // The hint answers along the proof the making found: followed, it solves the board in its par.
    while (!b.pages.ending && b.moves < 2 * par) {
      await page.touchscreen.tap(...b.buttons.hint);
      await page.waitForFunction(() => window.ringpeg.board().hint !== null, null, { timeout: WAIT });
      await play(page, [(await s.board(page)).hint]);
      if (b.moves + 1 === par) await page.waitForFunction(() => window.ringpeg.board().pages.ending === true, null, { timeout: WAIT });
      b = await s.board(page);
    }
    assert.ok(b.pages.ending, date);
    assert.equal(b.moves, par, date);
    assert.equal(b.stars, 3, date);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test("the level map opens on the current level, scrolls with the wheel and a finger, and a tap replays a level for its stars alone", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  await page.goto(`${server.url}?level=20`);
  await s.waitFirstFrame(page);
  let b = await s.waitSettled(page, WAIT);
  const gems = b.gems;
  await page.touchscreen.tap(...b.buttons.levels);
  await page.waitForFunction(() => Object.values(window.ringpeg.board().mapRows).includes(20), null, { timeout: WAIT });
  b = await s.board(page);
  assert.ok(b.pages.levels);
  assert.equal(Math.max(...Object.values(b.mapRows)), 21, "the list ends at the level after the current one");
  // A finger dragged down the list pulls earlier levels into view; its lift plays nothing.
  const [x, y] = b.buttons[Object.keys(b.mapRows)[0]];
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
  for (let k = 1; k <= 8; k++) {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y: y + 25 * k }] });
    await page.waitForTimeout(30);
  }
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await cdp.detach();
  const firstBefore = Math.min(...Object.values(b.mapRows));
  await page.waitForFunction((f) => Math.min(...Object.values(window.ringpeg.board().mapRows)) < f, firstBefore, { timeout: WAIT });
  b = await s.board(page);
  assert.ok(b.pages.levels, "a drag is no tap");
  // The wheel brings the first level into view.
  await page.mouse.move(x, y);
  await page.mouse.wheel(0, -5000);
  await page.waitForFunction(() => Object.values(window.ringpeg.board().mapRows).includes(1), null, { timeout: WAIT });
  // The wheel's notches may still be arriving: tap once the rows stand still, a row's pitch apart.
  await page.waitForFunction(() => {
    const { mapRows, buttons } = window.ringpeg.board();
    const y = (level) => buttons[Object.keys(mapRows).find((name) => mapRows[name] === level)]?.[1];
    const a = y(1), b2 = y(2), c = y(3);
    return a !== undefined && b2 !== undefined && c !== undefined && Math.abs((b2 - a) - (c - b2)) < 2;
  }, null, { timeout: WAIT });
  b = await s.board(page);
  const row = Object.keys(b.mapRows).find((name) => b.mapRows[name] === 2);
  await page.touchscreen.tap(...b.buttons[row]);
  await page.waitForFunction(() => window.ringpeg.board().playing === "level 2", null, { timeout: WAIT });
  b = await s.waitSettled(page, WAIT);
  const moves = s.solve(b.posts);
  assert.equal(moves.length, b.par);
  await play(page, moves);
  await page.waitForFunction(() => window.ringpeg.board().pages.ending === true, null, { timeout: WAIT });
  b = await s.board(page);
  assert.equal(b.stars, 3);
  assert.equal(b.level, 20, "a replay leaves the stored level");
  assert.equal(b.gems, gems, "a replay earns no gems");
  // No gems fly: the next button comes at once. The stored level holds over a reload (the next
  // button's interstitial ad would cover the page), and the back key closes the map.
  await page.waitForFunction(() => window.ringpeg.board().buttons.nextlevel !== undefined, null, { timeout: WAIT });
  await page.goto(server.url);
  await s.waitFirstFrame(page);
  b = await s.waitSettled(page, WAIT);
  assert.equal(b.playing, "level 20");
  await page.touchscreen.tap(...b.buttons.levels);
  await page.waitForFunction(() => window.ringpeg.board().pages.levels === true, null, { timeout: WAIT });
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => window.ringpeg.board().pages.levels === false, null, { timeout: WAIT });
  assert.deepEqual(errors, []);
  await context.close();
});

test("the mouse is one finger: a click lifts a hoop and a second click puts it back", async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 900 } });
  const page = await context.newPage();
  // The ad network loads its units from page timers, through the main-thread queue.
  const adLoaded = new Promise((resolve) =>
    page.on("console", (m) => m.text() === "HandleRewardedAdLoaded event received" && resolve()));
  // ?verbose: every log line in the console, the network's among them.
  await page.goto(server.url + "?verbose");
  await s.waitFirstFrame(page);
  await s.waitSettled(page, WAIT);
  const b = await s.dismissTutorial(page, WAIT);
  const post = b.posts.findIndex((p) => p.hoops.length > 0);
  await page.mouse.click(...b.posts[post].at);
  await page.waitForFunction(() => window.ringpeg.board().lifted === 1, null, { timeout: WAIT });
  await page.waitForTimeout(200);
  await page.mouse.click(...b.posts[post].at);
  const back = await s.waitSettled(page, WAIT);
  assert.equal(back.lifted, 0);
  assert.deepEqual(back.posts.map((p) => p.hoops), b.posts.map((p) => p.hoops));
  await adLoaded;
  // The canvas follows the page when it changes size, as a phone turned on its side.
  await page.setViewportSize({ width: 900, height: 500 });
  await page.waitForFunction(() => {
    const c = document.getElementById("canvas");
    return c.width === 900 && c.height === 500;
  }, null, { timeout: WAIT });
  const turned = await s.waitSettled(page, WAIT);
  assert.ok(turned.posts.every((p) => p.at[0] > 0 && p.at[0] < 900 && p.at[1] > 0 && p.at[1] < 500), "the board is on screen");
  // Escape is the back key: from the board it opens the pause page.
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => window.ringpeg.board().pages.settings === true, null, { timeout: WAIT });
  await context.close();
});

test("the symbols switch on the pause page draws a shape on every hoop, and a reload keeps it on", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  // Level 2: no tutorial finger over the board; a fixed seed, so the reload builds the same one.
  await page.goto(server.url + "?level=2&seed=5");
  await s.waitFirstFrame(page);
  let b = await s.waitSettled(page, WAIT);
  // A frame drawn after the board came to rest.
  await page.waitForTimeout(500);
  const points = b.hoops.map((h) => h.at);
  // Along each hoop's near side: a symbol on a small hoop stands beside the middle, on that row.
  const SIDE = 24;
  const row = (at) => Array.from({ length: 2 * SIDE + 1 }, (_, k) => [at[0] - SIDE + k, at[1]]);
  const plain = [];
  for (const at of points) plain.push(await s.pixelsAt(page, row(at)));
  const tap = async (name) => {
    const at = (await s.board(page)).buttons[name];
    assert.ok(at, `no ${name} button on the page`);
    await page.touchscreen.tap(at[0], at[1]);
  };
  await tap("burger");
  await page.waitForFunction(() => window.ringpeg.board().pages.settings === true, null, { timeout: WAIT });
  await tap("symbols");
  // Kept in the page's storage the moment it is pressed.
  await page.waitForFunction(
    () => Object.keys(localStorage).some((k) => k.endsWith("\nsymbols") && localStorage.getItem(k) === "i1"),
    null, { timeout: WAIT });
  await tap("resume");
  await page.waitForFunction(() => window.ringpeg.board().pages.game === true, null, { timeout: WAIT });
  const changed = async () => {
    b = await s.waitSettled(page, WAIT);
    b.hoops.forEach((h, i) => assert.ok(distance(h.at, points[i]) < 1, `hoop ${i} moved from ${points[i]} to ${h.at}`));
    // Drawn frames go on a few times a second while nothing moves; wait for one after the change.
    await page.waitForTimeout(500);
    for (let i = 0; i < b.hoops.length; i++) {
      const sym = b.hoops[i].symbol;
      assert.ok(sym, `hoop ${i} has no symbol`);
      const k = Math.round(sym[0] - points[i][0]) + SIDE;
      assert.ok(k >= 0 && k <= 2 * SIDE && Math.abs(sym[1] - points[i][1]) < 1, `hoop ${i}'s symbol at ${sym} is off its near side`);
      const [px] = await s.pixelsAt(page, [[points[i][0] - SIDE + k, points[i][1]]]);
      const d = Math.max(...px.map((c, j) => Math.abs(c - plain[i][k][j])));
      assert.ok(d > 80, `hoop ${i} at ${sym} shows ${px}, as without symbols (${plain[i][k]})`);
    }
  };
  await changed();
  await page.reload();
  await s.waitFirstFrame(page);
  await changed();
  assert.deepEqual(errors, []);
  await context.close();
});

// Counts the browser's animation frames and the frames the page stepped and drew over `ms`.
function framesOver(page, ms) {
  return page.evaluate(async (wait) => {
    let ticks = 0;
    let on = true;
    const tick = () => {
      ticks += 1;
      if (on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const first = window.ringpeg.board().frames;
    await new Promise((r) => setTimeout(r, wait));
    on = false;
    return { ticks, drawn: window.ringpeg.board().frames - first };
  }, ms);
}

test("at rest the page draws a few frames a second, and a touch has every frame drawn again", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  await page.goto(server.url + "?level=2&seed=5");
  await s.waitFirstFrame(page);
  const b = await s.waitSettled(page, WAIT);
  // Past the short grace after the page's last input.
  await page.waitForTimeout(1000);
  const rest = await framesOver(page, 2000);
  // Four a second at rest; the browser's animation frames go on at the display's rate meanwhile.
  assert.ok(rest.drawn >= 4 && rest.drawn <= 12, `at rest ${rest.drawn} frames drawn in 2 s (${rest.ticks} animation frames)`);
  // A busy machine may give the page only a dozen animation frames in the 2 s; the page must still
  // have let some of them go by undrawn.
  assert.ok(rest.ticks >= Math.min(3 * rest.drawn, rest.drawn + 3), `at rest ${rest.drawn} frames drawn of ${rest.ticks} animation frames`);
  const before = (await s.board(page)).frames;
  const moving = framesOver(page, 400);
  await tapPost(page, b, b.posts.findIndex((p) => p.hoops.length > 0));
  const m = await moving;
  await page.waitForFunction(() => window.ringpeg.board().lifted === 1, null, { timeout: WAIT });
  assert.ok((await s.board(page)).frames > before);
  // The lift and the grace after the touch: every animation frame is drawn (SwiftShader's slow
  // frames hold the animation frames back alike).
  assert.ok(m.drawn >= m.ticks * 0.6, `after a touch ${m.drawn} frames drawn of ${m.ticks} animation frames`);
  assert.deepEqual(errors, []);
  await context.close();
});

test("the site opens again with no network once visited", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  await page.goto(server.url);
  await s.waitFirstFrame(page);
  // The service worker has kept every file of the site.
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const cache = await caches.open(names.find((n) => n.startsWith("ringpeg-")));
    const files = ["ringpeg.wasm", "ringpeg.data", "ringpeg.js", "index.html"];
    for (const f of files) if (!(await cache.match(f))) throw new Error("not kept offline: " + f);
  });
  await context.setOffline(true);
  await page.reload();
  await s.waitFirstFrame(page);
  const b = await s.waitSettled(page, WAIT);
  assert.equal(b.level, 1);
  // Installable: a manifest with icons of home-screen sizes.
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return (await fetch(link.href)).json();
  });
  assert.equal(manifest.display, "fullscreen");
  assert.deepEqual(manifest.icons.map((i) => i.sizes + " " + i.purpose).sort(),
    ["192x192 any", "512x512 any", "512x512 maskable"]);
  await context.close();
});

test("the level upload goes out through the browser's fetch as the desktop's form post", async () => {
  const { createServer } = await import("node:http");
  const seen = [];
  // The development bridge: it allows the page's origin, as a browser needs.
  const bridge = createServer((req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      res.setHeader("Access-Control-Allow-Origin", "*");
      res.setHeader("Access-Control-Allow-Headers", "Content-Type");
      if (req.method === "POST") seen.push({ url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString("latin1") });
      res.end("ok");
    });
  });
  await new Promise((r) => bridge.listen(0, "127.0.0.1", r));
  const endpoint = `http://127.0.0.1:${bridge.address().port}`;
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  try {
    await page.goto(server.url);
    await s.waitFirstFrame(page);
    await page.evaluate((url) => {
      Module.FS.writeFile("/ringpeg/data3.dat", new Uint8Array([0, 1, 2, 255, 13, 10]));
      Module.FS.writeFile("/ringpeg/edit3.dat", "edit three");
      Module.ccall("ringpeg_post_level", null, ["number", "string"], [3, url]);
    }, endpoint);
    await page.waitForFunction(() => Module._ringpeg_uploads_running() === 0, null, { timeout: WAIT });
    assert.equal(seen.length, 2);
    for (const name of ["data3", "edit3"]) {
      const r = seen.find((x) => x.body.includes(`name="media_name"\r\n\r\n${name}\r\n`));
      assert.ok(r, `the upload of ${name} came`);
      assert.equal(r.url, "/level");
      // A fixed length, never chunked.
      assert.equal(r.headers["transfer-encoding"], undefined);
      assert.equal(Number(r.headers["content-length"]), Buffer.byteLength(r.body, "latin1"));
      assert.match(r.headers["content-type"], /^multipart\/form-data; boundary=/);
      assert.match(r.body, new RegExp(`name="media"; filename="${name}.dat"\\r\\nContent-Type: application/octet-stream`));
    }
    assert.ok(seen.some((r) => r.body.includes("\x00\x01\x02\xff\r\n")), "the file's bytes went unchanged");
  } finally {
    await context.close();
    bridge.close();
  }
});
