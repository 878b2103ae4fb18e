// What the browser tests and the gallery benchmark share: Debian's
// Chromium driven by puppeteer-core, synthetic gallery folders made by
// make_gallery.py, and a record of everything the page logs.
"use strict";

const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");

const MAKE_GALLERY = path.join(__dirname, "make_gallery.py");
const PYTHON = "/usr/bin/python3";     // Debian's, with Pillow

// The Chromium to drive: $CHROMIUM, else `chromium` on PATH; null if none.
function findChromium() {
  if (process.env.CHROMIUM) return fs.existsSync(process.env.CHROMIUM) ? process.env.CHROMIUM : null;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (absent) {
        // next
      }
    }
  }
  return null;
}

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// A headless Chromium with a profile of its own, quiet on the network.
// IFS_BROWSER=firefox runs Debian's firefox-esr instead (by WebDriver
// BiDi), to try the page there by hand; the tests are made for Chromium.
async function launchBrowser() {
  if (process.env.IFS_BROWSER === "firefox") {
    const browser = await puppeteer.launch({ browser: "firefox", executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
      headless: true, defaultViewport: null });
    browser.profileDir = null;
    return browser;
  }
  const executablePath = findChromium();
  if (!executablePath) throw new Error("no chromium: install it or set CHROMIUM");
  const profile = tempDir("ifs-gallery-profile-");
  const args = [
    "--headless", "--disable-gpu",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath, headless: true, args, defaultViewport: null });
  browser.profileDir = profile;
  return browser;
}

// Closes the browser and removes its profile.
async function closeBrowser(browser) {
  await browser.close();
  if (!browser.profileDir) return;
  try {
    fs.rmSync(browser.profileDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (busy) {
    // A profile left in /tmp is no failure of the page.
  }
}

// make_gallery.py with these arguments.
function makeGallery(...args) {
  execFileSync(PYTHON, [MAKE_GALLERY, ...args.map(String)], { stdio: ["ignore", "inherit", "inherit"] });
}

// A new gallery folder of `finds` finds over `sources` sources; `extra`
// are further arguments (--running, --missing I ...).
function newGallery(finds, sources = 1, ...extra) {
  const dir = tempDir("ifs-gallery-");
  makeGallery("make", dir, "--finds", finds, "--sources", sources, ...extra);
  return dir;
}

function galleryUrl(dir, fragment = "") {
  return pathToFileURL(path.join(dir, "index.html")).href + (fragment ? "#" + fragment : "");
}

// The records of a gallery's catalogue files, read straight from them.
function readCatalogue(dir, name) {
  return fs.readFileSync(path.join(dir, name), "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
}

// The catalogue and data script names of source `index` of `count`.
function sourceFiles(index, count) {
  const tag = count === 1 ? "" : `-${index}-of-${count}`;
  return { catalogue: `catalogue${tag}.jsonl`, script: `gallery-data${tag}.js` };
}

// What the page should show of a gallery of `count` sources, read from its
// catalogues: every find in the order found (each source's n-th find before
// any source's (n+1)-th, sources in the page's order), with its place in
// that order; sources not written yet are left out.
function expectedFinds(dir, count) {
  const all = [];
  for (let position = 0; position < count; position++) {
    const file = path.join(dir, sourceFiles(position, count).catalogue);
    if (!fs.existsSync(file)) continue;
    readCatalogue(dir, sourceFiles(position, count).catalogue)
      .forEach((record, seq) => all.push({ ...record, seq, position }));
  }
  all.sort((a, b) => a.seq - b.seq || a.position - b.position);
  all.forEach((find, order) => { find.order = order; });
  return all;
}

// The object a data script hands to ifsGallery.
function readDataScript(dir, name) {
  const text = fs.readFileSync(path.join(dir, name), "utf8").trim();
  assertOk(text.startsWith("ifsGallery(") && text.endsWith(");"), `${name} is one call of ifsGallery`);
  return JSON.parse(text.slice("ifsGallery(".length, -2));
}

// The records a data script gives the page: its finds, or from an index
// (version 3) the kept rows of its chunks and its tail, a row without its
// PCX file shown so.
function pageRecords(dir, name) {
  const data = readDataScript(dir, name);
  if (data.version < 3) return data.finds;
  const rows = new Map();
  for (const chunk of data.chunks) {
    const text = fs.readFileSync(path.join(dir, chunk), "utf8").trim();
    assertOk(text.startsWith("ifsGalleryChunk(") && text.endsWith(");"), `${chunk} is one call of ifsGalleryChunk`);
    const part = JSON.parse(text.slice("ifsGalleryChunk(".length, -2));
    part.rows.forEach((row, k) => rows.set(part.first + k, row));
  }
  data.tail.forEach((row, k) => rows.set(data.first_tail_row + k, row));
  const without = new Set(data.without_pcx);
  return data.kept.map((k) => (without.has(k) ? { ...rows.get(k), file: "" } : rows.get(k)));
}

function assertOk(value, message) {
  if (!value) throw new Error(message);
}

// The cards in the document, in the grid's order (row, then column).
async function cardsShown(page) {
  return page.$$eval("#grid .card", (cards) => cards.map((card) => {
    // Its place in the grid, as the page set it (Firefox writes
    // "translate(Xpx)" for a zero y).
    const m = /translate\((-?[\d.]+)px(?:, (-?[\d.]+)px)?\)/.exec(card.style.transform);
    return {
      code: card.querySelector(".code").textContent,
      // The numbers on the card, by field: {worth: "0.612", ...}.
      fields: Object.fromEntries([...card.querySelectorAll("[data-field]")].map((b) => [b.dataset.field, b.textContent])),
      similar: card.querySelector(".similar").hidden ? "" : card.querySelector(".similar").textContent,
      member: card.classList.contains("member"),
      seq: card.querySelector(".seq").textContent,
      alt: card.querySelector("img").alt,
      thumb: card.querySelector("img").getAttribute("src"),
      x: Number(m[1]), y: Number(m[2] || 0),
    };
  }).sort((a, b) => a.y - b.y || a.x - b.x));
}

// Waits until the cards in the document cover the part of the grid in the
// viewport (the grid renders in the frame after a scroll).
async function waitForCovered(page) {
  await page.waitForFunction(() => {
    const grid = document.getElementById("grid").getBoundingClientRect();
    const cards = [...document.querySelectorAll("#grid .card")].map((c) => c.getBoundingClientRect());
    if (grid.bottom <= 0 || grid.top >= innerHeight || grid.height === 0) return true;
    if (cards.length === 0) return false;
    const top = Math.min(...cards.map((r) => r.top)), bottom = Math.max(...cards.map((r) => r.bottom));
    return top <= Math.max(grid.top, 0) + 1 && bottom >= Math.min(grid.bottom, innerHeight) - 1;
  }, { polling: "raf" });
}

async function countText(page) {
  return page.$eval("#count", (el) => el.textContent);
}

// Waits until the count line reads `text`.
async function waitForCount(page, text, timeout = 10000) {
  await page.waitForFunction((t) => document.getElementById("count").textContent === t, { timeout }, text);
}

// Types `value` into the field `selector` as a user does (its old text
// selected and replaced).
async function typeInto(page, selector, value) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press("Backspace");
  if (value !== "") await page.type(selector, String(value));
}

// Fails if the page logged an error or warning or threw, other than a
// failed read of one of the `missing` files (a data script not there yet),
// or asked for anything but local files.
function assertQuiet(page, missing = []) {
  const allowed = (entry) => missing.some((name) => entry.url.includes(name)) &&
    /ERR_FILE_NOT_FOUND/.test(entry.text);
  const bad = page.log.console.filter((entry) => !allowed(entry));
  if (bad.length || page.log.errors.length || page.log.offsite.length) {
    throw new Error("the page complained or reached out:\n" +
      JSON.stringify({ console: bad, errors: page.log.errors, offsite: page.log.offsite }, null, 1));
  }
}

// A page of its own, 1280 x 900, that notes every console message above
// "info", every page error, every request and every failed one.
async function openPage(browser, width = 1280, height = 900) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const log = { console: [], errors: [], failed: [], offsite: [], requests: [] };
  page.on("console", (msg) => {
    if (["error", "warn", "warning", "assert"].includes(msg.type())) {
      log.console.push({ type: msg.type(), text: msg.text(), url: (msg.location() || {}).url || "" });
    }
  });
  page.on("pageerror", (err) => log.errors.push(String(err && err.stack ? err.stack : err)));
  page.on("requestfailed", (req) => log.failed.push(req.url()));
  page.on("request", (req) => {
    log.requests.push(req.url());
    if (!/^(file|data):/.test(req.url())) log.offsite.push(req.url());
  });
  page.log = log;
  return page;
}

module.exports = {
  findChromium, launchBrowser, closeBrowser, makeGallery, newGallery, galleryUrl, readCatalogue, openPage, tempDir,
  sourceFiles, expectedFinds, readDataScript, pageRecords, cardsShown, waitForCovered, countText, waitForCount, typeInto, assertQuiet,
};
