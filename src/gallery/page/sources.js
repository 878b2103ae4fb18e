// The gallery's data: one script per process of the run, each one call of
// ifsGallery({...}) with that process's run and finds. A page opened from
// file:// can read local files no other way, so the page inserts them as
// script elements; while a source's run goes on it inserts them again every
// few seconds, with a query string so the browser reads the file afresh.
// A script that is not there (a process that has not written it yet) is no
// fault: it is tried again, less and less often.
//
// From version 3 a source's script is an index: the run, the count and the
// histograms of all its finds, the names of its chunks (scripts of
// ifsGalleryChunk({...}) with a run of rows each, written once, so read
// once), the rows since the last chunk and which rows are kept now. The
// page holds the kept finds; the histograms of all come from the index.
import { SUMMARY_FIELDS } from "./fields.js";
import { numbersOf } from "./columns.js";

const POLL_MS = 3000;           // between reads of a running source
const MISSING_MAX_MS = 30000;   // longest wait between tries of a missing one

// A cheap fingerprint of a list of row numbers.
function checksum(numbers) {
  let a = 0, b = 0;
  for (const n of numbers) { a = (a + n) % 1000000007; b = (b * 31 + n) % 1000000007; }
  return a + ":" + b;
}

export class GallerySources {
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
      chunks: new Map(), // version 3: a chunk's name -> its rows, once read ("loading" meanwhile)
    }));
    this.finds = [];     // every find of every source that the page holds, in the order found
    this.timer = 0;
    this.lastRead = null;
  }

  start() {
    window.ifsGallery = (data) => this.receive(data, document.currentScript);
    window.ifsGalleryChunk = (data) => this.receiveChunk(data, document.currentScript);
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
    if (!entry || !data || typeof data !== "object") return;
    const indexed = data.version >= 3;
    if (indexed ? !Array.isArray(data.tail) || !Array.isArray(data.kept) : !Array.isArray(data.finds)) return;
    entry.delivered = true;
    if (indexed) for (const name of data.chunks) this.loadChunk(entry, name);
    const run = data.run && typeof data.run === "object" ? data.run : {};
    const rows = indexed ? [data.count, data.chunks.length, data.tail.length, data.kept.length, checksum(data.kept),
      data.without_pcx.length] : [data.finds.length];
    const signature = [data.source, ...rows, run.ended === true, JSON.stringify(run.summary || null)].join("|");
    entry.state = run.ended === true ? "ended" : "live";
    if (signature === entry.signature) return;
    entry.signature = signature;
    entry.data = { version: data.version, source: String(data.source || entry.file), run,
      finds: indexed ? [] : data.finds, index: indexed ? data : null };
    this.mergeOnceRead();
  }

  // The finds merged anew, once no chunk is being read (the last one read
  // merges them all at once).
  mergeOnceRead() {
    if (this.entries.some((e) => [...e.chunks.values()].includes("loading"))) return;
    this.merge();
    this.onChange(true);
  }

  // A chunk of a version 3 source, read once.
  loadChunk(entry, name) {
    if (typeof name !== "string" || entry.chunks.has(name)) return;
    entry.chunks.set(name, "loading");
    const script = document.createElement("script");
    script.src = name.split("/").map(encodeURIComponent).join("/");
    script.dataset.file = entry.file;
    script.dataset.chunk = name;
    script.onload = script.onerror = () => {
      script.remove();
      if (entry.chunks.get(name) !== "loading") return;
      entry.chunks.delete(name);   // not read: tried again with the next index
      this.mergeOnceRead();
    };
    document.head.appendChild(script);
  }

  receiveChunk(data, script) {
    const file = script && script.dataset ? script.dataset.file : undefined;
    const entry = this.entries.find((e) => e.file === file);
    if (!entry || !data || typeof data !== "object" || !Array.isArray(data.rows) || !Number.isFinite(data.first)) return;
    entry.chunks.set(script.dataset.chunk, { first: data.first, rows: data.rows });
    this.mergeOnceRead();
  }

  // The records a source's page holds, each with its place among them.
  recordsOf(entry) {
    const data = entry.data;
    if (!data.index) return data.finds.map((record, seq) => ({ record, seq }));
    const index = data.index;
    const rowAt = new Map();
    for (const name of index.chunks) {
      const chunk = entry.chunks.get(name);
      if (chunk && chunk !== "loading") chunk.rows.forEach((record, k) => rowAt.set(chunk.first + k, record));
    }
    index.tail.forEach((record, k) => rowAt.set(index.first_tail_row + k, record));
    const withoutPcx = new Set(index.without_pcx);
    const records = [];
    for (const row of index.kept) {
      const record = rowAt.get(row);
      if (!record || typeof record !== "object") continue;   // its chunk not read yet
      records.push({ record: withoutPcx.has(row) ? { ...record, file: "" } : record, seq: row });
    }
    return records;
  }

  // All finds in one list, in the order found as near as the sources tell:
  // each source's n-th find before any source's (n+1)-th.
  merge() {
    const finds = [];
    for (const entry of this.entries) {
      if (!entry.data) continue;
      const { run, source } = entry.data;
      this.recordsOf(entry).forEach(({ record, seq }) => {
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

  // A find's picture is not there: its source is read again now, if it
  // goes on (a run's index drops a find before its pictures go, so the
  // index read next no longer keeps it, and its card goes with it).
  readAgain(find) {
    const entry = this.entries.find((e) => find.key.startsWith(e.file + "#"));
    if (!entry || entry.state !== "live" || entry.loading) return;
    this.load(entry);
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

  // How many finds the sources have in all, kept or not.
  total() {
    let total = 0;
    for (const entry of this.entries) {
      if (!entry.data) continue;
      total += entry.data.index ? Number(entry.data.index.count) || 0 : entry.data.finds.length;
    }
    return total;
  }

  // The values of a number over all finds, kept or not, each with its
  // weight: from the indexes' histograms (each bin's middle), and from the
  // finds of the sources without one.
  allValues(key) {
    const values = [], weights = [];
    for (const entry of this.entries) {
      if (!entry.data) continue;
      const histogram = entry.data.index && entry.data.index.histograms ? entry.data.index.histograms[key] : null;
      if (entry.data.index) {
        if (!histogram || !Array.isArray(histogram.bins)) continue;
        for (const [k, n] of histogram.bins) {
          values.push((k + 0.5) * histogram.width);
          weights.push(n);
        }
        continue;
      }
      for (const record of entry.data.finds) {
        if (record && Number.isFinite(record[key])) {
          values.push(record[key]);
          weights.push(1);
        }
      }
    }
    return { values, weights };
  }

  // The ended sources whose run made fewer finds than its --count (a
  // signal or a key ended it): each with its finds, its count and what
  // ended it ("signal", "key" or "").
  stoppedShort() {
    const short = [];
    for (const entry of this.entries) {
      if (entry.state !== "ended" || !entry.data) continue;
      const run = entry.data.run;
      const count = Number(run.count) || 0;
      const finds = entry.data.index ? Number(entry.data.index.count) || 0 : entry.data.finds.length;
      if (count > 0 && finds < count) {
        short.push({ source: entry.data.source, finds, count, by: run.ended_by === "count" ? "" : run.ended_by || "" });
      }
    }
    return short;
  }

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
