// The gallery's data: one script per process of the run, each one call of
// ifsGallery({...}) with that process's run and finds. A page opened from
// file:// can read local files no other way, so the page inserts them as
// script elements; while a source's run goes on it inserts them again every
// few seconds, with a query string so the browser reads the file afresh.
// A script that is not there (a process that has not written it yet) is no
// fault: it is tried again, less and less often.
"use strict";

const POLL_MS = 3000;           // between reads of a running source
const MISSING_MAX_MS = 30000;   // longest wait between tries of a missing one

class GallerySources {
  // `files`: the data scripts' names; `onChange(dataChanged)` is called after
  // every read that changed something (dataChanged: finds or counts did).
  constructor(files, onChange) {
    this.onChange = onChange;
    this.entries = files.map((file, position) => ({
      file, position,
      data: null,        // the last data it delivered
      signature: "",     // what that data's finds and counts came to
      state: "pending",  // pending | missing | invalid | live | ended
      loading: false,
      delivered: false,  // whether the script being read called ifsGallery
      retryMs: POLL_MS,
      nextTry: 0,
    }));
    this.finds = [];     // every find of every source, in the order found
    this.timer = 0;
    this.lastRead = null;
  }

  start() {
    window.ifsGallery = (data) => this.receive(data, document.currentScript);
    for (const entry of this.entries) this.load(entry);
    this.timer = setTimeout(() => this.tick(), POLL_MS);
  }

  // Inserts the entry's script once more; the old element goes once read.
  load(entry) {
    entry.loading = true;
    entry.delivered = false;
    const script = document.createElement("script");
    const path = entry.file.split("/").map(encodeURIComponent).join("/");
    script.src = path + "?t=" + Date.now();
    script.dataset.file = entry.file;
    script.onload = () => this.settle(entry, script, true);
    script.onerror = () => this.settle(entry, script, false);
    document.head.appendChild(script);
  }

  settle(entry, script, loaded) {
    script.remove();
    entry.loading = false;
    this.lastRead = new Date();
    if (loaded && entry.delivered) {
      entry.retryMs = POLL_MS;
    } else {
      // Not there (yet), or not a data script: keep what it gave before.
      if (!entry.data) entry.state = loaded ? "invalid" : "missing";
      entry.nextTry = Date.now() + entry.retryMs;
      entry.retryMs = Math.min(entry.retryMs * 2, MISSING_MAX_MS);
    }
    this.onChange(false);
  }

  // The call a data script makes.
  receive(data, script) {
    const file = script && script.dataset ? script.dataset.file : undefined;
    let entry = this.entries.find((e) => e.file === file);
    if (!entry && data && data.source) entry = this.entries.find((e) => e.data && e.data.source === data.source);
    if (!entry || !data || typeof data !== "object" || !Array.isArray(data.finds)) return;
    entry.delivered = true;
    const run = data.run && typeof data.run === "object" ? data.run : {};
    const signature = [data.source, data.finds.length, run.ended === true,
      JSON.stringify(run.summary || null)].join("|");
    entry.state = run.ended === true ? "ended" : "live";
    if (signature === entry.signature) return;
    entry.signature = signature;
    entry.data = { version: data.version, source: String(data.source || entry.file), run, finds: data.finds };
    this.merge();
    this.onChange(true);
  }

  // All finds in one list, in the order found as near as the sources tell:
  // each source's n-th find before any source's (n+1)-th.
  merge() {
    const finds = [];
    for (const entry of this.entries) {
      if (!entry.data) continue;
      const { run, source } = entry.data;
      entry.data.finds.forEach((record, seq) => {
        if (!record || typeof record !== "object") return;
        finds.push({
          key: entry.file + "#" + seq,
          record, run, source, seq,
          position: entry.position,
          code: String(record.code || ""),
          codeLower: String(record.code || "").toLowerCase(),
          values: numbersOf(record),   // the numbers the page sorts, filters and draws
          order: 0,
        });
      });
    }
    finds.sort((a, b) => a.seq - b.seq || a.position - b.position);
    finds.forEach((find, i) => { find.order = i; });
    this.finds = finds;
  }

  tick() {
    const now = Date.now();
    for (const entry of this.entries) {
      if (entry.state === "ended" || entry.loading || now < entry.nextTry) continue;
      this.load(entry);
    }
    if (!this.allEnded()) this.timer = setTimeout(() => this.tick(), POLL_MS);
  }

  allEnded() { return this.entries.length > 0 && this.entries.every((e) => e.state === "ended"); }

  // Counts for the status line and the funnel.
  status() {
    const count = (state) => this.entries.filter((e) => e.state === state).length;
    return {
      listed: this.entries.length,
      live: count("live"),
      ended: count("ended"),
      missing: count("missing") + count("invalid"),
      pending: count("pending"),
      allEnded: this.allEnded(),
      lastRead: this.lastRead,
    };
  }

  // The run's summaries added up over the sources that delivered one: every
  // count of SUMMARY_FIELDS (the rejections under "rejected"), the seconds.
  summary() {
    const total = { seconds: 0, sources: 0, rejected: {} };
    for (const f of SUMMARY_FIELDS) {
      if (f.rejected) total.rejected[f.key] = 0; else total[f.key] = 0;
    }
    for (const entry of this.entries) {
      const s = entry.data && entry.data.run.summary;
      if (!s || typeof s !== "object") continue;
      total.sources += 1;
      if (Number.isFinite(s.seconds)) total.seconds += s.seconds;
      const rejected = s.rejected || {};
      for (const f of SUMMARY_FIELDS) {
        const from = f.rejected ? rejected : s, into = f.rejected ? total.rejected : total;
        if (Number.isFinite(from[f.key])) into[f.key] += from[f.key];
      }
    }
    return total;
  }
}
