// Before a test program compiled to wasm starts under node: the process's environment is the
// program's (getenv), and the page's localStorage has a stand-in, a map of strings that can be told
// to refuse writes (__broken, or past a __quota of characters) as a full or forbidden storage does.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
if (typeof globalThis.localStorage === "undefined") {
  var entries = new Map();
  globalThis.localStorage = {
    __broken: false,
    // Characters (names and values) the storage holds at most, as a browser's quota; -1 for none.
    __quota: -1,
    get __used() {
      var n = 0;
      entries.forEach(function (v, k) { n += k.length + v.length; });
      return n;
    },
    get length() { return entries.size; },
    key: function (i) { var keys = Array.from(entries.keys()); return i < keys.length ? keys[i] : null; },
    getItem: function (k) { return entries.has(String(k)) ? entries.get(String(k)) : null; },
    setItem: function (k, v) {
      k = String(k);
      v = String(v);
      var after = this.__used - (entries.has(k) ? k.length + entries.get(k).length : 0) + k.length + v.length;
      if (this.__broken || (this.__quota >= 0 && after > this.__quota)) throw new Error("QuotaExceededError");
      entries.set(k, v);
    },
    removeItem: function (k) { entries.delete(String(k)); },
    clear: function () { entries.clear(); },
  };
}
