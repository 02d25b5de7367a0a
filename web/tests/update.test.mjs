// A new version of the site reaches a player who has the old one open: the site is served as
// version A, played, then served as version B, under the project's own `no-cache` and under the
// `max-age=3600` usual on static hosts. One reload later the page offers "new version: reload";
// the tap brings B, and every file the page then has comes from B.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readFileSync, readdirSync } from "node:fs";
import { extname } from "node:path";
import { after, before, test } from "node:test";

import * as s from "./support.mjs";

const WAIT = 90000;
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json", ".png": "image/png" };

// Version A is the built site; B is the same game with a marker in the page and the script and
// a service worker of another version, as the next build would be.
const A = new Map(readdirSync(s.siteDir).map((f) => [f, readFileSync(s.siteDir + f)]));
const B = new Map(A);
B.set("index.html", Buffer.from(A.get("index.html").toString().replace("<body>", "<body>\n<!-- build B -->")));
B.set("ringpeg.js", Buffer.concat([A.get("ringpeg.js"), Buffer.from("\n// build B\n")]));
B.set("sw.js", Buffer.from(A.get("sw.js").toString().replace(/const VERSION = "([^"]*)"/, 'const VERSION = "$1-b"')));
assert.notEqual(B.get("sw.js").toString(), A.get("sw.js").toString(), "the worker has a version to change");

// Serves `site.files` with `site.cacheControl`; every answer names its build in X-Build.
function serve(site) {
  const server = createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, "http://x").pathname).slice(1) || "index.html";
    const body = site.files.get(name);
    if (!body) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": types[extname(name)] || "application/octet-stream",
      "Cache-Control": site.cacheControl, "X-Build": site.build, "Content-Length": body.length });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

let browser;
before(async () => {
  browser = await s.launchChromium();
});
after(async () => {
  await browser?.close();
});

for (const cacheControl of ["no-cache", "max-age=3600"]) {
  test(`a new version served with ${cacheControl} is offered within one reload, and then every file is the new one's`, async () => {
    const site = { files: A, build: "A", cacheControl };
    const server = await serve(site);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const context = await s.phoneContext(browser, s.shapes[0]);
    const page = await context.newPage();
    const errors = s.watchErrors(page);
    try {
      await page.goto(url);
      await s.waitFirstFrame(page, WAIT);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: WAIT });
      // A move of level 1: a hoop lifted and put back.
      await s.waitSettled(page, WAIT);
      const b = await s.dismissTutorial(page, WAIT);
      const post = b.posts.findIndex((p) => p.hoops.length > 0);
      await page.touchscreen.tap(...b.posts[post].at);
      await page.waitForFunction(() => window.ringpeg.board().lifted === 1, null, { timeout: WAIT });
      await page.touchscreen.tap(...b.posts[post].at);
      await s.waitSettled(page, WAIT);
      assert.equal(await page.isVisible("#update"), false, "nothing new to offer yet");

      site.files = B;
      site.build = "B";
      await page.reload();
      await s.waitFirstFrame(page, WAIT);
      await page.waitForSelector("#update", { state: "visible", timeout: WAIT });
      // Offered, not forced: the page still runs A until the player taps.
      assert.ok(!(await page.content()).includes("build B"));
      const offer = await page.evaluate(() => {
        const r = document.getElementById("update").getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width, h: r.height };
      });
      assert.ok(offer.w >= 44 && offer.h >= 44, `the offer is ${offer.w}×${offer.h} CSS px`);
      const reloaded = page.waitForEvent("load", { timeout: WAIT });
      await page.touchscreen.tap(offer.x, offer.y);
      await reloaded;
      await s.waitFirstFrame(page, WAIT);
      await s.waitSettled(page, WAIT);
      assert.ok((await page.content()).includes("build B"), "the page is B's");
      // Every file of the site, as the page gets it now, is B's, and only B's copy is kept.
      const got = await page.evaluate(async (files) => {
        const out = {};
        for (const f of files) {
          const r = await fetch(f);
          const text = f === "ringpeg.js" ? await r.text() : "";
          out[f] = r.headers.get("X-Build") + (text.endsWith("// build B\n") ? "+marker" : "");
        }
        out.caches = (await caches.keys()).filter((n) => n.startsWith("ringpeg-"));
        return out;
      }, [...B.keys()].filter((f) => f !== "sw.js"));
      const caches = got.caches;
      delete got.caches;
      for (const [f, build] of Object.entries(got)) assert.equal(build, f === "ringpeg.js" ? "B+marker" : "B", `${f} is from ${build}`);
      assert.equal(caches.length, 1, `one version kept: ${caches}`);
      assert.match(caches[0], /-b$/);
      assert.equal(await page.isVisible("#update"), false, "nothing left to offer");
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      server.close();
    }
  });
}
