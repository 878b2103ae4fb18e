#!/usr/bin/env node
// A long hunt on every core with the gallery, as a user leaves it running:
// `ifs-search --jobs 0 --gallery` for ten minutes (--seconds S) into a
// folder on disk, with its page open in headless Chromium all the while
// (puppeteer-core from tests/browser/node_modules: `npm ci` there first).
// Prints the finds and the search's speed, the folder's size beside the
// catalogue (the kept pictures, the page's data) and the catalogue's, how
// far the open page was behind the run (each second the finds the page
// counts are compared with when the catalogue had as many lines), and how
// soon a page opened at the end is usable.
//
//   node bench/hunt_bench.js --program IFS_SEARCH [--seconds S] [--output DIR] [--seed N] [--keep-folder]
//                            [-- OPTIONS for the search]
"use strict";

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const h = require(path.join(__dirname, "..", "tests", "browser", "harness.js"));

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
}

const PROGRAM = option("--program", null);
const SECONDS = Number(option("--seconds", 600));
const SEED = option("--seed", "2026");
const EXTRA = process.argv.includes("--") ? process.argv.slice(process.argv.indexOf("--") + 1) : [];
if (!PROGRAM) {
  console.error("usage: hunt_bench.js --program IFS_SEARCH [--seconds S] [--output DIR] [--seed N]");
  process.exit(2);
}
if (!process.env.IFS_SEARCH) process.env.IFS_SEARCH = PROGRAM;

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length === 0 ? NaN : s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// The bytes of the folder's files, by kind.
function sizes(dir) {
  const out = { catalogue: 0, pictures: 0, data: 0, other: 0, pictureFiles: 0 };
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) { walk(full); continue; }
      const size = fs.statSync(full).size;
      if (/^catalogue.*\.jsonl$/.test(entry.name)) out.catalogue += size;
      else if (/\.(PCX|png)$/.test(entry.name)) { out.pictures += size; out.pictureFiles += 1; }
      else if (/^gallery-data.*\.js$/.test(entry.name)) out.data += size;
      else out.other += size;
    }
  };
  walk(dir);
  return out;
}

// Counts the catalogue's lines as it grows, reading only what was added.
class LineCounter {
  constructor(file) { this.file = file; this.offset = 0; this.lines = 0; this.history = [[0, 0]]; }
  poll(t) {
    let fd;
    try { fd = fs.openSync(this.file, "r"); } catch (e) { return this.lines; }
    const buffer = Buffer.alloc(1 << 20);
    for (;;) {
      const got = fs.readSync(fd, buffer, 0, buffer.length, this.offset);
      if (got <= 0) break;
      for (let i = 0; i < got; i++) if (buffer[i] === 10) this.lines++;
      this.offset += got;
    }
    fs.closeSync(fd);
    this.history.push([t, this.lines]);
    return this.lines;
  }
  // When the catalogue first had `count` lines.
  when(count) {
    const hit = this.history.find(([, n]) => n >= count);
    return hit ? hit[0] : null;
  }
}

async function pageCount(page) {
  return page.evaluate(() => {
    const m = /([\d,]+) finds in all|of ([\d,]+) shown/.exec(document.getElementById("count").textContent);
    return m ? Number((m[1] || m[2]).replace(/,/g, "")) : 0;
  });
}

async function main() {
  const dir = option("--output", null) || fs.mkdtempSync(path.join(os.tmpdir(), "ifs-hunt-"));
  fs.mkdirSync(dir, { recursive: true });
  const args = ["--headless", "--quiet", "--jobs", "0", "--gallery", "--seed", SEED, "--json", "--output", dir, ...EXTRA];
  console.log(`${PROGRAM} ${args.join(" ")}: ${SECONDS} s`);
  const records = fs.openSync(path.join(os.tmpdir(), `ifs-hunt-records-${process.pid}.jsonl`), "w+");
  const child = spawn(PROGRAM, args, { stdio: ["ignore", records, "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  const started = Date.now();
  const counter = new LineCounter(path.join(dir, "catalogue.jsonl"));
  const browser = await h.launchBrowser();
  const lags = [];
  let finalRecord = null;
  try {
    for (let i = 0; i < 100 && !fs.existsSync(path.join(dir, "index.html")); i++) await new Promise((r) => setTimeout(r, 100));
    const page = await h.openPage(browser);
    await page.goto(h.galleryUrl(dir));
    while ((Date.now() - started) / 1000 < SECONDS) {
      await new Promise((r) => setTimeout(r, 1000));
      const t = (Date.now() - started) / 1000;
      counter.poll(t);
      const shown = await pageCount(page);
      const since = counter.when(shown);
      if (shown > 0 && since !== null && t > 10) lags.push(t - since);
    }
    await page.close();
    child.kill("SIGTERM");
    const end = await exited;
    if (end.code !== 143) throw new Error(`the search ended with ${JSON.stringify(end)}:\n${stderr}`);
    const text = fs.readFileSync(path.join(os.tmpdir(), `ifs-hunt-records-${process.pid}.jsonl`), "utf8");
    const lines = text.trim().split("\n");
    finalRecord = JSON.parse(lines[lines.length - 1]).summary;

    // A page opened on the finished gallery.
    const fresh = await h.openPage(browser);
    await fresh.goto(h.galleryUrl(dir), { waitUntil: "domcontentloaded" });
    const total = finalRecord.accepted.toLocaleString("en-US");
    const usable = await (await fresh.waitForFunction(
      (t) => document.getElementById("count").textContent.endsWith(`${t} finds in all`) && performance.now(),
      { polling: "raf", timeout: 120000 }, total)).jsonValue();
    await fresh.close();

    const s = sizes(dir);
    const mb = (bytes) => (bytes / 1e6).toFixed(0) + " MB";
    console.log(`\nfinds              ${finalRecord.accepted} in ${finalRecord.seconds.toFixed(0)} s: ` +
      `${(finalRecord.accepted / finalRecord.seconds).toFixed(0)} a second, ` +
      `${(finalRecord.iterations / finalRecord.seconds / 1e6).toFixed(0)} M iterations a second`);
    console.log(`beside the catalogue ${mb(s.pictures + s.data + s.other)} (pictures ${mb(s.pictures)} in ` +
      `${s.pictureFiles} files, page data ${mb(s.data)}, the rest ${mb(s.other)}); the catalogue ${mb(s.catalogue)}`);
    console.log(`page behind the run ${median(lags).toFixed(1)} s (median), ${Math.max(...lags).toFixed(1)} s at most ` +
      `(aim: 5 s at most)`);
    console.log(`page opened at the end usable in ${usable.toFixed(0)} ms (aim: under 2000 ms)`);
  } finally {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    await h.closeBrowser(browser);
    fs.rmSync(path.join(os.tmpdir(), `ifs-hunt-records-${process.pid}.jsonl`), { force: true });
    if (!process.argv.includes("--keep-folder") && !option("--output", null)) fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
