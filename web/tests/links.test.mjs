// Level links and the page's upload, in Debian's Chromium: the ending page's "share" copies a link
// with the level in its address; the link, opened in a fresh browser profile, plays that level
// with its proven par; a damaged or oversized link is refused on screen and the game opens as
// usual. And the page's level bridge uploads a level to `ringpeg-levels serve` on 127.0.0.1: the
// server's answer names the par, GET /levels lists it, and the stored bytes are the bytes sent.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import * as s from "./support.mjs";

const WAIT = 90000;
const root = fileURLToPath(new URL("../../", import.meta.url));
const pack = JSON.parse(readFileSync(root + "assets/levels/pack.json", "utf8"));
const parOf = (n) => pack.find((e) => e.file === `data${n}.bytes`).moves;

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

async function tapButton(page, name) {
  const [x, y] = (await s.board(page)).buttons[name];
  await page.touchscreen.tap(x, y);
}

// The posts as the player sees them: room and hoops, bottom first.
const postsOf = (b) => b.posts.map((p) => ({ capacity: p.capacity, hoops: p.hoops }));

// A page of the site at `query`, in a context of its own (a fresh profile: no progress, no
// service worker), with its first frame drawn.
async function openSite(query, permissions = []) {
  const context = await s.phoneContext(browser, s.shapes[0]);
  if (permissions.length) await context.grantPermissions(permissions, { origin: server.url });
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  await page.goto(server.url + query);
  await s.waitFirstFrame(page, WAIT);
  return { context, page, errors };
}

const settledBoard = (page) =>
  page.waitForFunction(() => {
    const b = window.ringpeg.board();
    return b.ready && !b.making && !b.busy && b.posts.length > 0 ? b : null;
  }, null, { timeout: WAIT, polling: 100 }).then((h) => h.jsonValue());

test("share copies a link that plays the level with its proven par in a fresh profile", async () => {
  const level = 2;
  const first = await openSite(`?level=${level}`, ["clipboard-read", "clipboard-write"]);
  let link;
  let start;
  try {
    start = await settledBoard(first.page);
    assert.equal(start.playing, `level ${level}`);
    await s.solveLevel(first.page, WAIT);
    await first.page.waitForFunction(() => window.ringpeg.board().buttons.share !== undefined, null, { timeout: WAIT });
    await tapButton(first.page, "share");
    // The browser has no share sheet here, so the link goes to the clipboard, and the page says so.
    await first.page.waitForFunction(() => (window.ringpeg.board().linkNote || "").startsWith("link copied"), null, { timeout: WAIT });
    link = await first.page.evaluate(() => navigator.clipboard.readText());
    assert.deepEqual(first.errors, []);
  } finally {
    await first.context.close();
  }
  const url = new URL(link);
  assert.equal(url.origin + url.pathname, new URL(server.url).origin + new URL(server.url).pathname);
  assert.match(url.searchParams.get("play"), /^[A-Za-z0-9_-]{20,400}$/);

  // Someone else: a profile that has never seen the site.
  const second = await openSite(url.search);
  try {
    const b = await settledBoard(second.page);
    assert.equal(b.playing, "shared level");
    assert.equal(b.par, parOf(level), "the par is proven for the shared level");
    assert.deepEqual(postsOf(b), postsOf(start));
    // Their own progress is untouched: the stored level is still the first.
    assert.equal(b.level, 1);
    const moves = s.solve(b.posts);
    assert.equal(moves.length, parOf(level));
    await s.play(second.page, moves, WAIT);
    await second.page.waitForFunction(() => window.ringpeg.board().buttons.nextlevel !== undefined, null, { timeout: WAIT });
    const solved = await s.board(second.page);
    assert.equal(solved.stars, 3);
    assert.equal(solved.gems, 0, "a shared level earns no gems");
    assert.deepEqual(second.errors, []);
  } finally {
    await second.context.close();
  }
});

test("a damaged or oversized link is refused on screen and the game opens as usual", async () => {
  // A level's code with one character changed, and one far past any level's length.
  const code = "AQECATAAAMA_AAAAwBYyJXk";
  for (const [play, says] of [
    [code.slice(0, 9) + (code[9] === "A" ? "B" : "A") + code.slice(10), "this level link is damaged"],
    ["A".repeat(5000), "this level link is too long to open"],
  ]) {
    const { context, page, errors } = await openSite(`?play=${play}`);
    try {
      await page.waitForFunction((line) => window.ringpeg.board().linkNote === line, says, { timeout: WAIT });
      const b = await settledBoard(page);
      assert.equal(b.playing, "level 1");
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
});

// The level tool of a native build beside the site's.
function levelTool() {
  const candidates = [process.env.RINGPEG_LEVELS_TOOL, ...["ci", "debug", "release"].map((p) => `${root}build/${p}/tools/ringpeg-levels`)];
  const found = candidates.find((c) => c && existsSync(c));
  if (!found) throw new Error("no ringpeg-levels: build it (./run build) or set RINGPEG_LEVELS_TOOL");
  return found;
}

// `ringpeg-levels serve` on a free port of 127.0.0.1, storing in a folder of its own.
async function serveLevels() {
  const dir = mkdtempSync(join(tmpdir(), "ringpeg-serve-"));
  const child = spawn(levelTool(), ["serve", "--port", "0", dir], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const m = text.match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (m) resolve(m[1]);
    });
    child.on("exit", (code) => reject(new Error("ringpeg-levels serve ended with " + code)));
  });
  return { url, dir, stop: () => { child.kill(); rmSync(dir, { recursive: true, force: true }); } };
}

test("the page's upload reaches ringpeg-levels serve, which proves the level's par and keeps its bytes", async () => {
  const level = 3;
  const data = readFileSync(root + `assets/levels/data${level}.bytes`);
  const edit = Buffer.from("the editor's own data\n\u0000\u00ff", "latin1");
  const bridge = await serveLevels();
  const { context, page, errors } = await openSite("");
  try {
    const answers = [];
    page.on("response", (r) => {
      if (r.url() === bridge.url + "/level") answers.push(r);
    });
    await page.evaluate(([url, n, d, e]) => {
      Module.FS.writeFile(`/ringpeg/data${n}.dat`, new Uint8Array(d));
      Module.FS.writeFile(`/ringpeg/edit${n}.dat`, new Uint8Array(e));
      Module.ccall("ringpeg_post_level", null, ["number", "string"], [n, url]);
    }, [bridge.url, level, [...data], [...edit]]);
    await page.waitForFunction(() => Module._ringpeg_uploads_running() === 0, null, { timeout: WAIT });
    assert.equal(answers.length, 2);
    const bodies = await Promise.all(answers.map(async (r) => ({ status: r.status(), json: await r.json() })));
    const dataAnswer = bodies.find((a) => a.json.name === `data${level}`);
    assert.equal(dataAnswer.status, 200);
    assert.deepEqual(dataAnswer.json.level, { record: true, solvable: true, proven: true, par: parOf(level) });
    assert.equal(bodies.find((a) => a.json.name === `edit${level}`).status, 200);

    const listed = await (await fetch(bridge.url + "/levels")).json();
    const entries = Array.isArray(listed) ? listed : listed.levels;
    const entry = entries.find((e) => e.name === `data${level}`);
    assert.ok(entry, "GET /levels lists the level: " + JSON.stringify(listed));
    assert.equal(entry.level.par, parOf(level));
    assert.ok(entries.some((e) => e.name === `edit${level}`));

    assert.deepEqual(readFileSync(join(bridge.dir, `data${level}.dat`)), data);
    assert.deepEqual(readFileSync(join(bridge.dir, `edit${level}.dat`)), edit);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    bridge.stop();
  }
});
