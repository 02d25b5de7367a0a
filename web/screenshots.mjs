// The pictures in docs/web.md of the game in a phone-shaped headless Chromium: level 1 as it opens, a
// hoop lifted, and the ending page after real touch taps solve it.
//   node web/screenshots.mjs [OUT_DIR]   (default docs/screenshots)
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";

import * as s from "./tests/support.mjs";

const out = process.argv[2] || fileURLToPath(new URL("../docs/screenshots/", import.meta.url));
mkdirSync(out, { recursive: true });
const server = await s.serveSite();
const browser = await s.launchChromium();
try {
  // Pictures at a pixel ratio of 1 keep the files small; the game looks the same at any ratio.
  const shape = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 };
  const context = await s.phoneContext(browser, shape);
  const page = await context.newPage();
  await page.goto(server.url + "?seed=1");
  await s.waitFirstFrame(page);
  let b = await s.waitSettled(page);
  await page.screenshot({ path: out + "web-level1.png" });
  b = await s.dismissTutorial(page);
  const moves = s.solve(b.posts);
  for (const [i, [from, to]] of moves.entries()) {
    b = await s.board(page);
    await page.touchscreen.tap(...b.posts[from].at);
    await page.waitForFunction(() => window.ringpeg.board().lifted === 1);
    await page.waitForTimeout(250);
    if (i === 0) await page.screenshot({ path: out + "web-lifted.png" });
    await page.touchscreen.tap(...b.posts[to].at);
    await page.waitForFunction(() => !window.ringpeg.board().flying);
  }
  await page.waitForFunction(() => window.ringpeg.board().buttons.nextlevel !== undefined, null, { timeout: 20000 });
  await page.waitForTimeout(500);
  await page.screenshot({ path: out + "web-ending.png" });
  await context.close();
  console.log("wrote " + ["web-level1.png", "web-lifted.png", "web-ending.png"].map((f) => out + f).join(", "));
} finally {
  await browser.close();
  server.stop();
}
