// The player's progress in the page: a browser that refuses to store is told once on screen and
// the game plays on from memory; stored values and address numbers out of range are put back in
// range; two tabs of the site play one game, neither skipping nor losing a level.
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

const refusals = [
  {
    name: "storage disabled",
    init: () => {
      Object.defineProperty(window, "localStorage", {
        get() { throw new DOMException("The operation is insecure.", "SecurityError"); },
      });
    },
  },
  {
    name: "storage full in the middle of play",
    init: () => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (window.storageFull) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        return set.call(this, key, value);
      };
    },
    start: (page) => page.evaluate(() => { window.storageFull = true; }),
  },
];

for (const c of refusals) {
  test(`${c.name}: the player is told once on screen, and the game plays on`, async () => {
    const context = await s.phoneContext(browser, s.shapes[0]);
    await context.addInitScript(c.init);
    const page = await context.newPage();
    try {
      await page.goto(server.url);
      await s.waitFirstFrame(page, WAIT);
      await s.waitSettled(page, WAIT);
      if (c.start) await c.start(page);
      const told = page.waitForSelector("#storage", { state: "visible", timeout: WAIT });
      const ended = await s.solveLevel(page, WAIT);
      await told;
      assert.equal(await page.textContent("#storage"), "progress can't be saved in this browser");
      assert.ok(ended.gems > 0, "the level's gems are counted");
      await page.touchscreen.tap(...ended.buttons.nextlevel);
      await page.waitForFunction(() => window.ringpeg.board().playingLevel === 2, null, { timeout: WAIT });
      const b = await s.waitSettled(page, WAIT);
      assert.equal(b.level, 2);
      assert.equal(b.gems, ended.gems, "the gems hold for the visit");
    } finally {
      await context.close();
    }
  });
}

test("stored values and address numbers out of range are put back in range with a warning", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const warnings = [];
  page.on("console", (m) => warnings.push(m.text()));
  try {
    await page.goto(server.url);
    await s.waitFirstFrame(page, WAIT);
    await s.waitSettled(page, WAIT);
    // The store's entries are named after its file and the key; its marker's key is a line break.
    const prefix = await page.evaluate(() => Object.keys(localStorage).find((k) => k.endsWith("\n\n")).slice(0, -1));
    const cases = [
      { address: "?level=99999999999", level: 999999, warning: /level=99999999999 is out of range; using 999999/ },
      { address: "?level=" + "9".repeat(5000), level: 999999, warning: /is out of range; using 999999/ },
      { address: "?level=0", level: 1, warning: /level=0 is out of range; using 1/ },
      { address: "?level=2x", level: 1, warning: /level=2x is not a number; ignored/ },
      { stored: { level: "i-5" }, level: 1, warning: /stored level -5 is out of range/ },
      { stored: { gemcount: "i-100" }, level: 1, gems: 0, warning: /stored gemcount -100 is out of range/ },
    ];
    for (const k of cases) {
      await page.evaluate(([p, stored]) => {
        localStorage.setItem(p + "level", "i1");
        for (const [key, value] of Object.entries(stored)) localStorage.setItem(p + key, value);
      }, [prefix, k.stored || {}]);
      warnings.length = 0;
      await page.goto(server.url + (k.address || ""));
      await s.waitFirstFrame(page, WAIT);
      const b = await s.waitSettled(page, WAIT);
      const what = k.address ? k.address.slice(0, 30) : JSON.stringify(k.stored);
      assert.equal(b.level, k.level, what);
      if ("gems" in k) assert.equal(b.gems, k.gems, what);
      assert.ok(warnings.some((w) => k.warning.test(w)), `${what}: no warning ${k.warning} in ${warnings.join(" | ")}`);
    }
  } finally {
    await context.close();
  }
});

test("two tabs play one game: each follows the level the other reached, and none is skipped", async () => {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const [a, b] = [await context.newPage(), await context.newPage()];
  try {
    for (const page of [a, b]) {
      await page.goto(server.url);
      await s.waitFirstFrame(page, WAIT);
      await s.waitSettled(page, WAIT);
    }
    const playing = (page, level) =>
      page.waitForFunction((n) => window.ringpeg.board().playingLevel === n, level, { timeout: WAIT });
    // Tab A solves level 1 and moves on; tab B, left on level 1, follows it to level 2.
    let ended = await s.solveLevel(a, WAIT);
    await a.touchscreen.tap(...ended.buttons.nextlevel);
    await playing(a, 2);
    await playing(b, 2);
    // Tab B solves level 2 and moves on to 3, not 4; tab A follows.
    await b.bringToFront();
    ended = await s.solveLevel(b, WAIT);
    await b.touchscreen.tap(...ended.buttons.nextlevel);
    await playing(b, 3);
    await playing(a, 3);
    const [ba, bb] = [await s.waitSettled(a, WAIT), await s.waitSettled(b, WAIT)];
    assert.equal(ba.level, 3);
    assert.equal(bb.level, 3);
    assert.equal(ba.gems, bb.gems);
    // Both tabs show the same board.
    assert.deepEqual(ba.posts.map((p) => p.hoops.length).sort(), bb.posts.map((p) => p.hoops.length).sort());
  } finally {
    await context.close();
  }
});
