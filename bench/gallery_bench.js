#!/usr/bin/env node
// How quickly the gallery page becomes usable with 10,000 finds, or with a
// million of which a run kept the best 10,000 (--finds 1000000 --kept
// 10000: the page's data in chunks, as a run's, with all the rows the run
// would have written), in headless Chromium (puppeteer-core from
// tests/browser/node_modules: run `npm ci` there first).
//
//   node bench/gallery_bench.js [--finds N] [--kept K] [--sources S] [--runs R] [--keep-folder]
//                               [--program IFS_SEARCH]
//
// The synthetic folder's page is the one the build assembled: the one
// beside the program ($IFS_SEARCH or --program), or $IFS_GALLERY_PAGE.
//
// With --program the gallery is built by the program itself: the synthetic
// folder's page, data scripts and thumbnails are removed and
// `IFS_SEARCH gallery DIR` makes them again from its catalogues and PNGs
// (the time it takes is printed too); the page is then timed on that.
//
// Times, in ms from the navigation's start (the page's own clock):
//   cards    the first cards are in the grid, painted
//   data     every source's finds are in (the count reads N of N, or K of
//            K kept and N in all), painted
//   thumbs   every thumbnail in the viewport has loaded and decoded
//   usable   data + the time a sort takes: when the page answers a click
// and, from a page at rest:
//   sort     the sort changed (dimension, high to low) to the next painted frame
//   filter   a dimension range set to the next painted frame
//   scroll   one viewport scrolled, to the next painted frame (median, max)
// Each figure is the median of the runs; a new page each run.
"use strict";

const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const h = require(path.join(__dirname, "..", "tests", "browser", "harness.js"));

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
}

const FINDS = option("--finds", 10000);
const KEPT = option("--kept", 0);
const SOURCES = option("--sources", KEPT ? 1 : 4);
const RUNS = option("--runs", 5);
const TARGET_MS = 2000;
const PROGRAM = (() => {
  const i = process.argv.indexOf("--program");
  return i > 0 ? process.argv[i + 1] : null;
})();
// The synthetic galleries take the page the program's build assembled.
if (PROGRAM && !process.env.IFS_SEARCH) process.env.IFS_SEARCH = PROGRAM;

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// In the page: runs `action`, then waits for the frame after the next one
// (the change has been painted); the ms it took.
function timedInPage(page, action, arg) {
  return page.evaluate(async (source, value) => {
    const act = new Function("value", source);
    const t0 = performance.now();
    act(value);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return performance.now() - t0;
  }, action, arg);
}

async function oneRun(browser, dir) {
  const page = await h.openPage(browser, 1280, 900);
  const total = FINDS.toLocaleString("en-US"), kept = (KEPT * SOURCES).toLocaleString("en-US");
  const count = KEPT ? `${kept} of ${kept} kept finds shown; ${total} finds in all` : `${total} of ${total} shown`;
  const raf = { polling: "raf", timeout: 60000 };
  await page.goto(h.galleryUrl(dir), { waitUntil: "domcontentloaded" });
  const cards = await (await page.waitForFunction(
    () => document.querySelector("#grid .card") && performance.now(), raf)).jsonValue();
  const data = await (await page.waitForFunction(
    (t) => document.getElementById("count").textContent === t && performance.now(), raf, count)).jsonValue();
  const sortAtStart = await timedInPage(page, `
    const sort = document.getElementById("sort");
    sort.value = "lyapunov-desc";
    sort.dispatchEvent(new Event("change", { bubbles: true }));`);
  const thumbs = await (await page.waitForFunction(() => {
    const imgs = [...document.querySelectorAll("#grid .card img")].filter((img) => img.getBoundingClientRect().top < innerHeight);
    return imgs.length > 0 && imgs.every((img) => img.complete && img.naturalWidth > 0) && performance.now();
  }, raf)).jsonValue();

  await new Promise((r) => setTimeout(r, 300));
  const sort = await timedInPage(page, `
    const sort = document.getElementById("sort");
    sort.value = "dimension-desc";
    sort.dispatchEvent(new Event("change", { bubbles: true }));`);
  const filter = await timedInPage(page, `
    const dmin = document.getElementById("dmin");
    dmin.value = "1.3";
    dmin.dispatchEvent(new Event("change", { bubbles: true }));`);
  await timedInPage(page, `
    const dmin = document.getElementById("dmin");
    dmin.value = "";
    dmin.dispatchEvent(new Event("change", { bubbles: true }));`);
  const scrolls = [];
  for (let i = 1; i <= 40; i++) scrolls.push(await timedInPage(page, "window.scrollBy(0, innerHeight);"));
  const errors = page.log.console.length + page.log.errors.length;
  await page.close();
  return { cards, data, thumbs, usable: data + sortAtStart, sort, filter,
    scroll: median(scrolls), scrollMax: Math.max(...scrolls), errors };
}

async function main() {
  const t0 = Date.now();
  const extra = KEPT ? ["--keep", KEPT, ...(PROGRAM ? [] : ["--no-catalogue"])] : [];
  const dir = h.newGallery(FINDS, SOURCES, "--images", 12, ...extra);
  const made = Date.now() - t0;
  console.log(`synthetic gallery of ${FINDS} finds over ${SOURCES} sources` +
    (KEPT ? `, the best ${KEPT} of each kept` : "") + ` made in ${made} ms: ${dir}`);
  if (PROGRAM) {
    // Only the catalogues, the PCX files and the PNGs are left.
    for (const name of fs.readdirSync(dir)) {
      if (name === "index.html" || /^gallery-data.*\.js$/.test(name)) fs.rmSync(path.join(dir, name));
    }
    fs.rmSync(path.join(dir, "thumbs"), { recursive: true, force: true });
    const t1 = Date.now();
    const built = spawnSync(PROGRAM, ["gallery", dir], { encoding: "utf8" });
    if (built.status !== 0) throw new Error(`${PROGRAM} gallery ${dir}: status ${built.status}\n${built.stderr}`);
    console.log(`page, data scripts and thumbnails built again by \`${path.basename(PROGRAM)} gallery\` in ` +
      `${Date.now() - t1} ms\n  ${built.stderr.trim()}`);
  }
  const bytes = fs.readdirSync(dir).filter((n) => n.endsWith(".js"))
    .reduce((sum, n) => sum + fs.statSync(path.join(dir, n)).size, 0);
  console.log(`data scripts: ${(bytes / 1e6).toFixed(1)} MB`);
  const browser = await h.launchBrowser();
  const runs = [];
  try {
    await oneRun(browser, dir);    // warms the browser up; not counted
    for (let i = 0; i < RUNS; i++) runs.push(await oneRun(browser, dir));
  } finally {
    await h.closeBrowser(browser);
    if (!process.argv.includes("--keep-folder")) fs.rmSync(dir, { recursive: true, force: true });
  }
  const keys = ["cards", "data", "thumbs", "usable", "sort", "filter", "scroll", "scrollMax"];
  const labels = { cards: "first cards painted", data: "all finds in, painted", thumbs: "visible thumbnails decoded",
    usable: "usable (all in + a sort answered)", sort: "sort, to the next frame", filter: "filter, to the next frame",
    scroll: "one viewport scrolled (median)", scrollMax: "one viewport scrolled (worst)" };
  console.log(`\n${"ms from navigation start / per action".padEnd(40)}${runs.map((_, i) => `run ${i + 1}`.padStart(8)).join("")}   median`);
  for (const key of keys) {
    console.log(`${labels[key].padEnd(40)}${runs.map((r) => r[key].toFixed(0).padStart(8)).join("")} ${median(runs.map((r) => r[key])).toFixed(0).padStart(8)}`);
  }
  const usable = median(runs.map((r) => r.usable));
  const errors = runs.reduce((n, r) => n + r.errors, 0);
  console.log(`\nusable in ${usable.toFixed(0)} ms (target under ${TARGET_MS} ms): ${usable < TARGET_MS ? "met" : "NOT met"}` +
    `; console errors: ${errors}`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
