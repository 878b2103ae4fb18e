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
async function launchBrowser() {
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

// A page of its own, 1280 x 900, that notes every console message above
// "info", every page error and every failed request.
async function openPage(browser, width = 1280, height = 900) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const log = { console: [], errors: [], failed: [] };
  page.on("console", (msg) => {
    if (["error", "warn", "warning", "assert"].includes(msg.type())) {
      log.console.push({ type: msg.type(), text: msg.text(), url: (msg.location() || {}).url || "" });
    }
  });
  page.on("pageerror", (err) => log.errors.push(String(err && err.stack ? err.stack : err)));
  page.on("requestfailed", (req) => log.failed.push(req.url()));
  page.log = log;
  return page;
}

module.exports = {
  findChromium, launchBrowser, closeBrowser, makeGallery, newGallery, galleryUrl, readCatalogue, openPage, tempDir,
};
