// The page's language: the reader's from navigator.languages (a browser context with a locale),
// the page's own lines and html lang with it, every letter of every table in the page's cut font,
// and the pause page's switch kept in the browser's storage across a reload.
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

async function open(options, init) {
  const context = await browser.newContext({
    viewport: s.shapes[0].viewport, deviceScaleFactor: s.shapes[0].deviceScaleFactor, hasTouch: true, isMobile: true,
    ...options,
  });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = s.watchErrors(page);
  await page.goto(server.url);
  await s.waitFirstFrame(page, WAIT);
  await s.waitSettled(page, WAIT);
  return { context, page, errors };
}

test("the reader's language is the game's, on the board, in html lang and in the page's own lines", async () => {
  const cases = [
    { locale: "de-DE", code: "de", playing: "Level 1", storage: "Dieser Browser kann deinen Fortschritt nicht speichern" },
    { locale: "pt-BR", code: "pt-BR", playing: "nível 1", storage: "este navegador não consegue salvar seu progresso" },
    { locale: "ru-RU", code: "ru", playing: "уровень 1", storage: "Этот браузер не может сохранить ваш прогресс" },
    { locale: "fr-CA", code: "fr", playing: "niveau 1", storage: "ce navigateur ne peut pas enregistrer votre progression" },
    { locale: "es-MX", code: "es", playing: "nivel 1", storage: "este navegador no puede guardar tu progreso" },
    { locale: "ja-JP", code: "en", playing: "level 1", storage: "progress can't be saved in this browser" },
  ];
  for (const c of cases) {
    const { context, page, errors } = await open({ locale: c.locale });
    try {
      const b = await s.board(page);
      assert.equal(b.language, c.code, c.locale);
      assert.equal(b.playing, c.playing, c.locale);
      assert.equal(await page.evaluate(() => document.documentElement.lang), c.code, c.locale);
      assert.equal(await page.textContent("#storage"), c.storage, c.locale);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  }
  // The whole list counts, best first: a reader of Japanese and then Portuguese gets Portuguese.
  const { context, page } = await open({ locale: "ja-JP" }, () => {
    Object.defineProperty(navigator, "languages", { get: () => ["ja-JP", "pt-PT", "en-US"] });
  });
  try {
    assert.equal((await s.board(page)).language, "pt-BR");
  } finally {
    await context.close();
  }
});

test("the page's font has every letter of every language's table", async () => {
  const { context, page } = await open({ locale: "en-US" });
  try {
    const missing = await page.evaluate(() => window.ringpeg.missingGlyphs());
    assert.deepEqual(Object.keys(missing).sort(), ["de", "en", "es", "fr", "pt-BR", "ru"]);
    for (const [code, list] of Object.entries(missing)) assert.deepEqual(list, [], `${code} lacks ${list.map((c) => "U+" + Number(c).toString(16))}`);
  } finally {
    await context.close();
  }
});

test("the pause page's switch changes the language at once and the page keeps it after a reload", async () => {
  const { context, page, errors } = await open({ locale: "en-US" });
  try {
    let b = await s.dismissTutorial(page, WAIT);
    await page.touchscreen.tap(...b.buttons.burger);
    await page.waitForFunction(() => window.ringpeg.board().pages.settings, null, { timeout: WAIT });
    b = await s.board(page);
    await page.touchscreen.tap(...b.buttons.language);
    await page.waitForFunction(() => window.ringpeg.board().language === "es", null, { timeout: WAIT });
    b = await s.board(page);
    assert.equal(b.playing, "nivel 1");
    assert.equal(await page.evaluate(() => document.documentElement.lang), "es");
    await page.touchscreen.tap(...b.buttons.resume);
    await page.reload();
    await s.waitFirstFrame(page, WAIT);
    b = await s.waitSettled(page, WAIT);
    assert.equal(b.language, "es", "the choice outlives the reload over the reader's English");
    assert.equal(b.playing, "nivel 1");
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
