// The page of a run that keeps the pictures of its best finds only: its
// data in chunks and an index (version 3), read by the page in headless
// Chromium: the kept finds shown, the count of all finds told, the
// histograms of all of them drawn, and, while the run goes on, new chunks
// read once each and finds that fall out gone from the grid.
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const h = require("./harness");

const FINDS = 8000;
const KEPT = 500;

// The kept records, best dimension first (ties in the order found).
function byDimension(records) {
  return records.map((r, i) => ({ ...r, i })).sort((a, b) => b.dimension - a.dimension || a.i - b.i);
}

describe("a gallery that keeps the pictures of its best finds", () => {
  let browser, dir;

  before(async () => {
    dir = h.newGallery(FINDS, 1, "--keep", KEPT, "--running");
    browser = await h.launchBrowser();
  });
  after(async () => {
    await h.closeBrowser(browser);
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test("shows the kept finds from the chunks and the tail, and tells how many finds there are in all", async () => {
    const data = h.readDataScript(dir, "gallery-data.js");
    assert.equal(data.version, 3);
    assert.ok(data.chunks.length >= 1 && data.tail.length > 0, "rows in a chunk and in the tail");
    const kept = h.pageRecords(dir, "gallery-data.js");
    assert.equal(kept.length, KEPT);
    assert.ok(kept.some((r, i) => data.kept[i] < data.first_tail_row), "kept rows in a chunk");
    assert.ok(kept.some((r, i) => data.kept[i] >= data.first_tail_row), "kept rows in the tail");

    const page = await h.openPage(browser);
    await page.goto(h.galleryUrl(dir, "sort=dimension-desc"));
    await h.waitForCount(page, `${KEPT} of ${KEPT} kept finds shown; 8,000 finds in all`);
    const cards = await h.cardsShown(page);
    const expected = byDimension(kept);
    cards.slice(0, 12).forEach((card, i) => {
      assert.deepEqual({ code: card.code, thumb: card.thumb }, { code: expected[i].code, thumb: expected[i].thumb },
        `card ${i}`);
    });
    // The histograms count every find, the kept ones drawn over them.
    const label = await page.$eval("#hist-dimension", (svg) => svg.getAttribute("aria-label"));
    assert.match(label, new RegExp(`^Histogram of correlation dimension: ${FINDS} finds from .*, ${KEPT} of them shown$`));
    assert.equal(await page.evaluate(() => document.title), "ifs-search gallery (8,000 finds)");
    // Every chunk is read once.
    const reads = page.log.requests.filter((url) => /\.c\d{6}\.js/.test(url));
    assert.equal(reads.length, data.chunks.length, reads.join("\n"));
    h.assertQuiet(page);
    await page.close();
  });

  test("while the run goes on, new chunks are read once each, and finds that fall out leave the grid", async () => {
    const page = await h.openPage(browser);
    await page.goto(h.galleryUrl(dir, "sort=dimension-desc"));
    await h.waitForCount(page, `${KEPT} of ${KEPT} kept finds shown; 8,000 finds in all`);
    const before = h.pageRecords(dir, "gallery-data.js");
    const chunksBefore = h.readDataScript(dir, "gallery-data.js").chunks.length;

    h.makeGallery("rewrite", dir, "--source", 0, "--finds", 40000, "--keep", KEPT, "--ended");
    const after = h.pageRecords(dir, "gallery-data.js");
    const data = h.readDataScript(dir, "gallery-data.js");
    assert.ok(data.chunks.length > chunksBefore, "the run wrote more chunks");
    const gone = before.filter((r) => !after.some((a) => a.code === r.code));
    assert.ok(gone.length > 0, "some finds fell out");

    await h.waitForCount(page, `${KEPT} of ${KEPT} kept finds shown; 40,000 finds in all`, 30000);
    await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "ended",
      { timeout: 20000 });
    const cards = await h.cardsShown(page);
    const expected = byDimension(after);
    cards.slice(0, 12).forEach((card, i) => assert.equal(card.code, expected[i].code, `card ${i}`));
    const shownCodes = await page.evaluate(() => [...document.querySelectorAll("#grid .card .code")]
      .map((e) => e.textContent));
    for (const r of gone) assert.ok(!shownCodes.includes(r.code), `${r.code} fell out but is shown`);
    const reads = page.log.requests.filter((url) => /\.c\d{6}\.js/.test(url)).map((url) => url.split("?")[0]);
    assert.equal(new Set(reads).size, reads.length, "a chunk read twice:\n" + reads.join("\n"));
    assert.equal(reads.length, data.chunks.length);
    h.assertQuiet(page);
    await page.close();
  });
});
