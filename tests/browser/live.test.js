// The gallery while its run goes on, in headless Chromium: data scripts
// rewritten under the open page (new finds picked up with the view's state,
// scroll and open find kept), the notice when every source has ended, and
// a source whose data script is not there (yet).
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const h = require("./harness");

const WAIT = { timeout: 20000 };     // the page reads every few seconds

async function status(page) {
  return page.$eval("#run-status", (e) => ({ state: e.dataset.state, text: e.textContent }));
}

describe("a run that goes on", () => {
  let browser;
  const dirs = [];

  before(async () => { browser = await h.launchBrowser(); });
  after(async () => {
    await h.closeBrowser(browser);
    for (const dir of dirs) fs.rmSync(dir, { recursive: true, force: true });
  });

  test("new finds appear with sort, filters, scroll and open find kept; the end is told", { timeout: 120000 }, async () => {
    const dir = h.newGallery(100, 2, "--running");
    dirs.push(dir);
    const fragment = "sort=dimension-desc&lmax=-0.1";
    const keep = (f) => f.lyapunov <= -0.1;
    const page = await h.openPage(browser);
    const reads = [];
    page.on("request", (req) => { if (/gallery-data-\d-of-2\.js\?t=/.test(req.url())) reads.push(Date.now()); });
    await page.goto(h.galleryUrl(dir, fragment));
    let want = h.expectedFinds(dir, 2).filter(keep);
    await h.waitForCount(page, `${want.length} of 100 shown`);
    assert.equal((await status(page)).state, "live");
    assert.match((await status(page)).text, /^Live: 2 of 2 running/);

    // Somewhere down the grid, a card at the top of the viewport.
    await page.evaluate(() => window.scrollTo(0, 1400));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const anchor = await page.evaluate(() => {
      const top = document.getElementById("toolbar").getBoundingClientRect().bottom;
      const card = [...document.querySelectorAll("#grid .card")].find((c) => c.getBoundingClientRect().top >= top);
      return { code: card.dataset.code, top: card.getBoundingClientRect().top };
    });

    h.makeGallery("rewrite", dir, "--source", 0, "--finds", 70);
    want = h.expectedFinds(dir, 2).filter(keep);
    await h.waitForCount(page, `${want.length} of 120 shown`, WAIT.timeout);
    const after1 = await page.evaluate((code) => ({
      top: document.querySelector(`#grid .card[data-code="${code}"]`).getBoundingClientRect().top,
      hash: location.hash, sort: document.getElementById("sort").value, lmax: document.getElementById("lmax").value,
    }), anchor.code);
    assert.deepEqual(after1, { top: anchor.top, hash: "#" + fragment, sort: "dimension-desc", lmax: "-0.1" },
      "the card at the top stays where it was, and the state with it");
    const order = [...want].sort((a, b) => b.dimension - a.dimension || a.order - b.order);
    const newest = order.find((f) => f.position === 0 && f.seq >= 50);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.type("#q", newest.code);
    await h.waitForCount(page, `1 of 120 shown`);
    await page.click(`#grid .card[data-code="${newest.code}"]`);
    await page.waitForSelector("#view[open]");

    // One source ends: still live. The other ends: the run has ended, and
    // the view is still open on its find.
    h.makeGallery("rewrite", dir, "--source", 1, "--finds", 55, "--ended");
    await page.waitForFunction(() => /1 ended/.test(document.getElementById("run-status").textContent), WAIT);
    assert.equal((await status(page)).state, "live");
    h.makeGallery("rewrite", dir, "--source", 0, "--finds", 75, "--ended");
    await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "ended", WAIT);
    assert.equal((await status(page)).text, "Run ended: 130 finds from 2 sources.");
    assert.equal(await page.$eval("#view-code", (e) => e.textContent), newest.code);
    assert.equal(await page.$eval("#view-pos", (e) => e.textContent), "1 of 1");
    await h.waitForCount(page, "1 of 130 shown");

    // Once every source has ended the page stops reading them.
    const readsAtEnd = reads.length;
    await new Promise((r) => setTimeout(r, 7000));
    assert.equal(reads.length, readsAtEnd, "no reads after the end");
    assert.equal(await page.$$eval("script[data-file]", (s) => s.length), 0, "the data scripts' elements are gone");
    h.assertQuiet(page);
    await page.close();
  });

  test("a source not there is waited for without complaint, and read when it comes", { timeout: 120000 }, async () => {
    const dir = h.newGallery(30, 3, "--missing", 1);
    dirs.push(dir);
    const missing = h.sourceFiles(1, 3).script;
    const page = await h.openPage(browser, 1280, 1600);     // room for every card
    await page.goto(h.galleryUrl(dir));
    await h.waitForCount(page, "20 of 20 shown");
    await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "waiting");
    assert.match((await status(page)).text, /^Waiting, 2 ended, 1 not there yet/);
    const listed = await page.$$eval("#sources li", (lis) => lis.map((li) => li.textContent.split(",")[0]));
    assert.deepEqual(listed.map((t) => t.replace(/:.*$/, "")), ["catalogue-0-of-3", missing, "catalogue-2-of-3"]);
    assert.match(listed[1], /not there yet$/);

    h.makeGallery("rewrite", dir, "--source", 1, "--finds", 10, "--ended");
    await h.waitForCount(page, "30 of 30 shown", WAIT.timeout);
    await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "ended");
    const cards = await h.cardsShown(page);
    assert.deepEqual(cards.map((c) => c.code), h.expectedFinds(dir, 3).map((f) => f.code));
    h.assertQuiet(page, [missing]);
    assert.equal(page.log.errors.length, 0);
    await page.close();
  });

  test("a gallery whose only data script is not there yet says it waits", async () => {
    const dir = h.newGallery(5, 1, "--missing", 0);
    dirs.push(dir);
    const page = await h.openPage(browser);
    await page.goto(h.galleryUrl(dir));
    await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "waiting");
    assert.equal((await status(page)).text, "Waiting for the run's data (gallery-data.js).");
    assert.equal(await h.countText(page), "0 of 0 shown");
    assert.equal(await page.$eval("#empty", (e) => e.hidden ? "" : e.textContent), "No finds yet.");
    h.assertQuiet(page, ["gallery-data.js"]);
    await page.close();
  });
});
