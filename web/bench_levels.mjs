// How long the page takes to make the levels it makes for itself, for docs/performance.md: from the
// tap on the level map's "today's puzzle" (or "endless") entry to the first frame whose board is the
// made level, in headless Chromium at 1x and at 4x CPU throttling (a mid-range phone). The page makes
// a level a few milliseconds a frame, so the time counts the frames drawn meanwhile, as a player
// waits them; beside it, the longest frame while the making page shows (from one animation frame to
// the next) and the most the page's thread worked in one frame meanwhile (?fixedclock reports it).
// Each run is a fresh browser profile: the day's puzzle is kept for the day once made.
//   node web/bench_levels.mjs [--runs N] [--dates D,D,...] [--endless N,N,...] [--rates 1,4]
import * as s from "./tests/support.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const runs = Number(arg("--runs", 3));
// 2027-01-04 and 2027-01-05 pinned by the tests; the others the slowest of 2027 to make on the
// desktop (ringpeg-levels daily, timed one by one).
const dates = arg("--dates", "2027-01-04,2027-01-05,2027-01-20,2027-10-02,2027-08-29,2027-05-06,2027-04-13,2027-06-14,2027-08-30,2027-09-23").split(",");
// 192: the slowest of 1 to 200 on the desktop (level_maker_bench).
const endless = arg("--endless", "1,10,25,50,100,192").split(",").map(Number);
const rates = arg("--rates", "1,4").split(",").map(Number);
const WAIT = 120000;
const budgetMs = 2000;

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Opens the page at `query` on a fresh profile, with `stored` settings (key: integer) put in the
// page's storage before the game reads it; the map's entry `entry` tapped at CPU throttling `rate`.
// Resolves to the milliseconds from the tap to the made board, as the page's clock sees them.
async function measure(browser, server, query, entry, label, rate, stored = {}) {
  const context = await s.phoneContext(browser, { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  try {
    if (Object.keys(stored).length) {
      // The settings' storage names carry the store's file; learn it from a first visit.
      await page.goto(server.url + query);
      await s.waitFirstFrame(page, WAIT);
      await s.waitSettled(page, WAIT);
      const prefix = await page.evaluate(() => {
        const k = Object.keys(localStorage).find((n) => n.startsWith("ringpeg:") && n.includes("\n"));
        return k ? k.slice(0, k.indexOf("\n") + 1) : null;
      });
      if (!prefix) throw new Error("the page stored no settings to learn their names from");
      await page.evaluate(
        ([p, kv]) => {
          for (const [k, v] of Object.entries(kv)) localStorage.setItem(p + k, "i" + v);
        },
        [prefix, stored],
      );
    }
    await page.goto(server.url + query);
    await s.waitFirstFrame(page, WAIT);
    await s.waitSettled(page, WAIT);
    let b = await s.dismissTutorial(page, WAIT);
    await page.touchscreen.tap(...b.buttons.levels);
    await page.waitForFunction(() => window.ringpeg.board().pages.levels === true, null, { timeout: WAIT });
    b = await s.board(page);
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate });
    // A watcher on the page's frames notes the first whose board is the made level, and whether
    // the making was ever seen (so a level served from storage is not taken for a made one).
    // It notes too the longest time between two animation frames while the making page shows:
    // the stutter a player would see (a frame is 16.7 ms at 60 a second).
    await page.evaluate((want) => {
      window.benchMade = { made: null, sawMaking: false, frames: window.ringpeg.board().frames, drawn: 0, longest: 0, work: 0 };
      let last = null;
      const watch = (now) => {
        const x = window.ringpeg.board();
        if (x && x.making) {
          window.benchMade.sawMaking = true;
          // The frames drawn since, all of them under the making page.
          window.benchMade.work = Math.max(window.benchMade.work, ...(Module.frameWork || []).splice(0));
          if (last !== null) window.benchMade.longest = Math.max(window.benchMade.longest, now - last);
          last = now;
        }
        if (x && !x.making && x.playing === want && x.posts.length > 0) {
          window.benchMade.made = performance.now();
          window.benchMade.drawn = x.frames - window.benchMade.frames;
        } else requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    }, label);
    const asked = await page.evaluate(() => {
      (Module.frameWork || []).splice(0);
      return performance.now();
    });
    await page.touchscreen.tap(...b.buttons[entry]);
    await page.waitForFunction(() => window.benchMade.made !== null, null, { timeout: WAIT, polling: 50 });
    const r = await page.evaluate(() => window.benchMade);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    if (errors.length) throw new Error("the page reported: " + errors.join("; "));
    return { ms: r.made - asked, sawMaking: r.sawMaking, frames: r.drawn, longest: r.longest, work: r.work };
  } finally {
    await context.close();
  }
}

const server = await s.serveSite();
const browser = await s.launchChromium();
try {
  const jobs = [
    ...dates.map((d) => ({ name: `day's puzzle ${d}`, query: `?date=${d}&fixedclock`, entry: "daily", label: "today's puzzle" })),
    ...endless.map((n) => ({ name: `endless ${n}`, query: "?fixedclock", entry: "endless", label: `endless ${n}`, stored: { endless1level: n } })),
  ];
  const summary = {}, longestOf = {};
  for (const rate of rates) {
    for (const job of jobs) {
      const times = [];
      let sawMaking = false;
      const frames = [], longest = [], work = [];
      for (let i = 0; i < runs; i++) {
        const r = await measure(browser, server, job.query, job.entry, job.label, rate, job.stored);
        times.push(r.ms);
        sawMaking ||= r.sawMaking;
        frames.push(r.frames);
        if (r.sawMaking) longest.push(r.longest);
        work.push(r.work);
      }
      const kind = job.entry;
      (summary[`${kind} ${rate}x`] ||= []).push(...times);
      (longestOf[`${kind} ${rate}x`] ||= []).push(...longest);
      const stutter = longest.length
        ? `; longest frame while making ${median(longest).toFixed(1)} ms median [${Math.min(...longest).toFixed(1)}–${Math.max(...longest).toFixed(1)}], ` +
          `the page's own work in it ${median(work).toFixed(1)} ms [${Math.min(...work).toFixed(1)}–${Math.max(...work).toFixed(1)}] (a frame: 16.7 ms)`
        : "";
      console.log(`${rate}x ${job.name}: median ${median(times).toFixed(0)} ms, worst ${Math.max(...times).toFixed(0)} ms of ${runs}, ` +
        `${Math.max(...frames)} frames at most` + (sawMaking ? ", the making page shown" : "") + stutter);
    }
  }
  for (const [k, times] of Object.entries(summary)) {
    const worst = Math.max(...times);
    const budget = k.startsWith("daily") ? `, budget ${budgetMs} ms: ${worst < budgetMs ? "met" : "MISSED"}` : "";
    const l = longestOf[k] || [];
    const frame = l.length ? `; longest frame while making, worst ${Math.max(...l).toFixed(1)} ms (a frame: 16.7 ms)` : "";
    console.log(`${k}, all runs: median ${median(times).toFixed(0)} ms, worst ${worst.toFixed(0)} ms${budget}${frame}`);
  }
} finally {
  await browser.close();
  server.stop();
}
