// Before a test program compiled to wasm starts under node: the process's environment is the
// program's (getenv), and the page's localStorage has a stand-in, a map of strings that can be told
// to refuse writes (__broken) as a full or forbidden storage does.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
if (typeof globalThis.localStorage === "undefined") {
  var entries = new Map();
  globalThis.localStorage = {
    __broken: false,
    get length() { return entries.size; },
    key: function (i) { var keys = Array.from(entries.keys()); return i < keys.length ? keys[i] : null; },
    getItem: function (k) { return entries.has(String(k)) ? entries.get(String(k)) : null; },
    setItem: function (k, v) {
      if (this.__broken) throw new Error("QuotaExceededError");
      entries.set(String(k), String(v));
    },
    removeItem: function (k) { entries.delete(String(k)); },
    clear: function () { entries.clear(); },
  };
}
