// Serves the built site: node web/serve.mjs [--host ADDR] [--port N] [--root DIR]
// 127.0.0.1 by default; --host 0.0.0.0 lets a phone on the same network open it. The address is
// printed once the server listens ("serving http://HOST:PORT/"), with port 0 meaning any free one.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const here = fileURLToPath(new URL(".", import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const host = option("--host", "127.0.0.1");
const port = Number(option("--port", "8080"));
const root = resolve(option("--root", join(here, "..", "build", "web", "site")));

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".json": "application/json",
};

// Each file compressed once (gzip -9), as long as it is unchanged.
const compressed = new Map();
function gzipped(file, mtime, body) {
  const hit = compressed.get(file);
  if (hit && hit.mtime === mtime) return hit.body;
  const made = gzipSync(body, { level: 9 });
  compressed.set(file, { mtime, body: made });
  return made;
}

const server = createServer(async (req, res) => {
  try {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    let file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) throw new Error("outside the site");
    if ((await stat(file)).isDirectory()) file = join(file, "index.html");
    let body = await readFile(file);
    const headers = {
      "Content-Type": types[extname(file)] || "application/octet-stream",
      // The page checks for a new build on every visit; the service worker keeps it offline.
      "Cache-Control": "no-cache",
      Vary: "Accept-Encoding",
    };
    if (/\bgzip\b/.test(req.headers["accept-encoding"] || "") && extname(file) !== ".png") {
      body = gzipped(file, (await stat(file)).mtimeMs, body);
      headers["Content-Encoding"] = "gzip";
    }
    headers["Content-Length"] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === "HEAD" ? undefined : body);
  } catch {
    res.writeHead(404, { "Content-Type": "text/plain" });
    res.end("not found\n");
  }
});

server.listen(port, host, () => {
  const a = server.address();
  const shown = a.family === "IPv6" ? `[${a.address}]` : a.address;
  console.log(`serving http://${shown}:${a.port}/ from ${root}`);
  if (host === "0.0.0.0") console.log("on this network: http://<this machine's address>:" + a.port + "/");
});
