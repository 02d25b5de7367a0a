// What the page does for players who see less well: the browser's zoom stays theirs, so the
// page's viewport forbids none.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import * as s from "./support.mjs";

test("the page lets the browser zoom", () => {
  const html = readFileSync(new URL("index.html", "file://" + s.siteDir), "utf8");
  const viewport = html.match(/<meta\s+name="viewport"\s+content="([^"]*)"/i);
  assert.ok(viewport, "the page has a viewport");
  assert.doesNotMatch(viewport[1], /user-scalable\s*=\s*(no|0)/i);
  assert.doesNotMatch(viewport[1], /maximum-scale/i);
});
