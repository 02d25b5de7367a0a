// Two builds of the site side by side on a slow phone, for docs/performance.md: the first drawn
// frame at 4x and 6x CPU throttling and the page thread's work per frame at 6x on level 83 (clock
// fixed at 1/60 s, a hoop lifted and put back, then at rest), measured in interleaved rounds so
// that a busy moment of the shared machine falls on both alike. Prints median [min-max] of each.
//   node web/bench_compare.mjs OLD_SITE_DIR NEW_SITE_DIR [ROUNDS] [first,work]
import { spawn } from "node:child_process";
import * as s from "./tests/support.mjs";
const here = new URL(".", import.meta.url).pathname;
const roots = { A: process.argv[2], B: process.argv[3] };
if (!roots.A || !roots.B) throw new Error("usage: node web/bench_compare.mjs OLD_SITE_DIR NEW_SITE_DIR [ROUNDS] [first,work]");
const runs = Number(process.argv[4] || 5);
const what = (process.argv[5] || "first,work").split(",");
async function serve(root) {
  const srv = spawn(process.execPath, [here + "serve.mjs", "--port", "0", "--root", root], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((r) => srv.stdout.on("data", (c) => { const m = String(c).match(/serving (http:\/\/\S+)/); if (m) r(m[1]); }));
  return { url, srv };
}
const servers = { A: await serve(roots.A), B: await serve(roots.B) };
const browser = await s.launchChromium();
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const spread = (xs, d = 1) => `${median(xs).toFixed(d)} [${Math.min(...xs).toFixed(d)}–${Math.max(...xs).toFixed(d)}]`;
async function slowPage(rate) {
  const context = await s.phoneContext(browser, s.shapes[0]);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  return { context, page, cdp };
}
const res = {};
const put = (k, v) => (res[k] ||= []).push(v);
// Each round: A then B, a fresh profile for every page.
for (let i = 0; i < runs; i++) {
  for (const who of ["A", "B"]) {
    const url = servers[who].url;
    if (what.includes("first")) for (const rate of [4, 6]) {
      const { context, page } = await slowPage(rate);
      await page.goto(url);
      put(`${who} first ${rate}x`, await s.waitFirstFrame(page, 120000));
      await context.close();
    }
    if (what.includes("work")) for (const rate of [6]) {
      const { context, page, cdp } = await slowPage(rate);
      await page.goto(url + "?level=83&seed=1&fixedclock");
      await s.waitFirstFrame(page, 120000);
      const b = await s.waitSettled(page, 120000);
      const [x, y] = b.posts[b.posts.findIndex((p) => p.hoops.length > 0)].at;
      const work = () => page.evaluate(() => (Module.frameWork || []).splice(0));
      await work();
      const until = Date.now() + 5000;
      const tap = async () => {
        await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
        await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
        await new Promise((r) => setTimeout(r, 400));
      };
      while (Date.now() < until) { await tap(); await tap(); }
      const m = await work();
      if ((await s.board(page)).lifted) await tap();
      await s.waitSettled(page, 120000);
      await page.waitForTimeout(1500);
      await work();
      await page.waitForTimeout(4000);
      const r = await work();
      put(`${who} moving median ${rate}x`, median(m));
      put(`${who} moving p90 ${rate}x`, quantile(m, 0.9));
      put(`${who} rest median ${rate}x`, median(r));
      await context.close();
    }
  }
}
// A is the old site, B the new one; figures in ms.
for (const [k, v] of Object.entries(res).sort()) console.log(k.padEnd(24), spread(v, k.includes("first") ? 0 : 2), "ms");
await browser.close(); servers.A.srv.kill(); servers.B.srv.kill();
