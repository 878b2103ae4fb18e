// The gallery's grid in headless Chromium: its cards against the
// catalogues, the sorts, the filters and the count, the fragment round trip,
// the plots, and a screenshot decoded by Pillow.
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness");

const FINDS = 150;
const SOURCES = 2;

// The finds in the order a sort shows them (ties in the order found).
function sorted(finds, sort) {
  const [field, direction] = sort.split("-");
  const sign = direction === "desc" ? -1 : 1;
  if (field === "found") return sign > 0 ? [...finds] : [...finds].reverse();
  return [...finds].sort((a, b) => sign * (a[field] - b[field]) || a.order - b.order);
}

// Every card of the grid, gathered by scrolling it through, in its order.
async function allCards(page) {
  const seen = new Map();
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  for (let y = 0; y < height + 900; y += 600) {
    await page.evaluate((top) => window.scrollTo(0, top), y);
    await h.waitForCovered(page);
    const cards = await h.cardsShown(page);
    for (const card of cards) seen.set(`${card.y}:${card.x}`, card);
  }
  await page.evaluate(() => window.scrollTo(0, 0));
  return [...seen.values()].sort((a, b) => a.y - b.y || a.x - b.x);
}

describe("the grid", () => {
  let browser, dir, finds;

  before(async () => {
    dir = h.newGallery(FINDS, SOURCES);
    finds = h.expectedFinds(dir, SOURCES);
    browser = await h.launchBrowser();
  });
  after(async () => {
    await h.closeBrowser(browser);
    fs.rmSync(dir, { recursive: true, force: true });
  });

  async function open(fragment = "") {
    const page = await h.openPage(browser);
    await page.goto(h.galleryUrl(dir, fragment));
    await h.waitForCount(page, `${FINDS} of ${FINDS} shown`);
    return page;
  }

  test("shows every find of both sources once, in the order found, with its code and numbers", async () => {
    const page = await h.openPage(browser);
    await page.goto(h.galleryUrl(dir));
    await h.waitForCount(page, `${FINDS} of ${FINDS} shown`);
    const inDocument = (await h.cardsShown(page)).length;
    assert.ok(inDocument > 0 && inDocument < FINDS / 2, `only the rows near the viewport are cards (${inDocument})`);
    const cards = await allCards(page);
    assert.equal(cards.length, FINDS);
    cards.forEach((card, i) => {
      const find = finds[i];
      assert.deepEqual(
        { code: card.code, fields: card.fields, seq: card.seq, alt: card.alt, thumb: card.thumb },
        { code: find.code, fields: { worth: "–", coverage: find.coverage.toFixed(3), spread: find.spread.toFixed(3) },
          seq: `#${i + 1}`, alt: `Attractor ${find.code}`, thumb: find.thumb }, `card ${i}`);
    });
    assert.deepEqual(new Set(cards.slice(0, 2).map((c) => finds.find((f) => f.code === c.code).position)),
      new Set([0, 1]), "the sources' finds interleave");
    h.assertQuiet(page);
    await page.close();
  });

  test("sorts by order found, dimension, Lyapunov exponent and the measures of form, both ways", async () => {
    const page = await open();
    for (const sort of ["dimension-asc", "dimension-desc", "lyapunov-asc", "lyapunov-desc", "coverage-desc",
      "spread-asc", "spread-desc", "balance-asc", "found-desc", "found-asc"]) {
      await page.select("#sort", sort);
      const want = sorted(finds, sort).map((f) => f.code);
      const cards = await allCards(page);
      assert.deepEqual(cards.map((c) => c.code), want, sort);
      const hash = await page.evaluate(() => location.hash);
      assert.equal(hash, sort === "worth-desc" ? "" : `#sort=${sort}`, `fragment after ${sort}`);
    }
    h.assertQuiet(page);
    await page.close();
  });

  test("filters by ranges (both ends included) and by a piece of the code in any case", async () => {
    const page = await open();
    const byDim = sorted(finds, "dimension-asc");
    const byLyap = sorted(finds, "lyapunov-asc");
    const byBalance = sorted(finds, "balance-asc");
    const code = finds[17].code;
    const cases = [
      { name: "dimension from a find's own", fields: { dmin: byDim[40].dimension },
        keep: (f) => f.dimension >= byDim[40].dimension },
      { name: "dimension up to a find's own", fields: { dmax: byDim[99].dimension },
        keep: (f) => f.dimension <= byDim[99].dimension },
      { name: "Lyapunov between two finds'", fields: { lmin: byLyap[30].lyapunov, lmax: byLyap[60].lyapunov },
        keep: (f) => f.lyapunov >= byLyap[30].lyapunov && f.lyapunov <= byLyap[60].lyapunov },
      { name: "code piece in lower case", fields: { q: code.slice(3, 7).toLowerCase() },
        keep: (f) => f.code.toLowerCase().includes(code.slice(3, 7).toLowerCase()) },
      { name: "spread from a quarter, coverage up to a half", fields: { smin: 0.25, cmax: 0.5 },
        keep: (f) => f.spread >= 0.25 && f.coverage <= 0.5 },
      { name: "balance between two finds'", fields: { bmin: byBalance[20].balance, bmax: byBalance[80].balance },
        keep: (f) => f.balance >= byBalance[20].balance && f.balance <= byBalance[80].balance },
      { name: "all at once", fields: { dmin: 1.3, dmax: 1.9, lmax: -0.2, q: "b" },
        keep: (f) => f.dimension >= 1.3 && f.dimension <= 1.9 && f.lyapunov <= -0.2 && f.code.toLowerCase().includes("b") },
      { name: "nothing passes", fields: { q: "zzzzzz" }, keep: () => false },
    ];
    for (const { name, fields, keep } of cases) {
      await page.click("#clear");
      await h.waitForCount(page, `${FINDS} of ${FINDS} shown`);
      for (const [field, value] of Object.entries(fields)) await h.typeInto(page, `#${field}`, value);
      const want = finds.filter(keep);
      await h.waitForCount(page, `${want.length} of ${FINDS} shown`);
      const cards = await allCards(page);
      assert.deepEqual(cards.map((c) => c.code), want.map((f) => f.code), name);
      assert.equal(await page.$eval("#empty", (e) => e.hidden), want.length > 0, `${name}: the empty note`);
      // The histograms: all finds in their bars, the filtered ones bright.
      for (const id of ["hist-dimension", "hist-lyapunov", "hist-coverage", "hist-spread", "hist-balance"]) {
        const totals = await page.$$eval(`#${id} title`, (titles) => titles.reduce((sum, t) => {
          const m = / (\d+) shown of (\d+)$/.exec(t.textContent);
          return [sum[0] + Number(m[1]), sum[1] + Number(m[2])];
        }, [0, 0]));
        assert.deepEqual(totals, [want.length, FINDS], `${name}: ${id}`);
      }
    }
    h.assertQuiet(page);
    await page.close();
  });

  test("the funnel adds up the summaries of all sources", async () => {
    const page = await open();
    const runs = [0, 1].map((i) => h.readDataScript(dir, h.sourceFiles(i, SOURCES).script).run.summary);
    const sum = (get) => runs.reduce((total, s) => total + get(s), 0);
    const want = {
      candidates: sum((s) => s.candidates), accepted: sum((s) => s.accepted),
      escaped: sum((s) => s.rejected.escaped), dimension: sum((s) => s.rejected.dimension),
      Lyapunov: sum((s) => s.rejected.lyapunov), both: sum((s) => s.rejected.both),
      degenerate: sum((s) => s.rejected.degenerate), picks: sum((s) => s.rejected.picks),
    };
    const rows = await page.$$eval("#funnel g", (gs) => Object.fromEntries(gs.map((g) =>
      [g.dataset.row, Number(g.querySelector(".value").textContent.split(" ")[0].replace(/,/g, ""))])));
    assert.deepEqual(rows, want);
    await page.close();
  });

  test("the fragment holds sort, filters and the open find, and a reload brings them back", async () => {
    const page = await open();
    await page.select("#sort", "lyapunov-desc");
    await h.typeInto(page, "#dmin", "1.2");
    await h.typeInto(page, "#q", "A");
    const want = sorted(finds, "lyapunov-desc").filter((f) => f.dimension >= 1.2 && f.code.toLowerCase().includes("a"));
    await h.waitForCount(page, `${want.length} of ${FINDS} shown`);
    const third = (await h.cardsShown(page))[2].code;
    await (await page.$(`#grid .card[data-code="${third}"]`)).click();
    await page.waitForSelector("#view[open]");
    assert.equal(await page.evaluate(() => location.hash), `#sort=lyapunov-desc&dmin=1.2&q=A&find=${third}`);

    await page.reload();
    await page.waitForSelector("#view[open]");
    assert.equal(await page.$eval("#view-code", (e) => e.textContent), third);
    assert.equal(await page.$eval("#view-pos", (e) => e.textContent), `3 of ${want.length}`);
    assert.deepEqual(await page.evaluate(() => ["sort", "dmin", "dmax", "q"].map((id) => document.getElementById(id).value)),
      ["lyapunov-desc", "1.2", "", "A"]);
    await h.waitForCount(page, `${want.length} of ${FINDS} shown`);

    await page.keyboard.press("Escape");
    await page.waitForSelector("#view:not([open])");
    assert.equal(await page.evaluate(() => location.hash), "#sort=lyapunov-desc&dmin=1.2&q=A");
    await page.reload();
    await h.waitForCount(page, `${want.length} of ${FINDS} shown`);
    assert.equal(await page.$("#view[open]"), null);
    h.assertQuiet(page);
    await page.close();
  });

  test("a link with values that do not parse opens the plain grid", async () => {
    const page = await h.openPage(browser);
    await page.goto(h.galleryUrl(dir, "sort=sideways&dmin=abc&lmax=&find=aNOSUCHCODEXX"));
    await h.waitForCount(page, `${FINDS} of ${FINDS} shown`);
    assert.equal(await page.$eval("#sort", (e) => e.value), "worth-desc");
    assert.equal(await page.$("#view[open]"), null);
    // The run has ended and no source has that find: the fragment drops it.
    await page.waitForFunction(() => location.hash === "");
    h.assertQuiet(page);
    await page.close();
  });

  test("a reload keeps the scroll position", async () => {
    const page = await open();
    await page.evaluate(() => window.scrollTo(0, 2100));
    await new Promise((r) => setTimeout(r, 600));
    await page.reload();
    await h.waitForCount(page, `${FINDS} of ${FINDS} shown`);
    await page.waitForFunction(() => Math.abs(window.scrollY - 2100) < 2, { timeout: 5000 });
    h.assertQuiet(page);
    await page.close();
  });

  test("a screenshot shows each card's own thumbnail", async () => {
    const page = await open();
    await page.waitForFunction(() => {
      const imgs = [...document.querySelectorAll("#grid .card img")].filter((img) => img.getBoundingClientRect().bottom < innerHeight);
      return imgs.length >= 5 && imgs.every((img) => img.complete && img.naturalWidth === 200);
    });
    const regions = await page.$$eval("#grid .card img", (imgs) => imgs
      .map((img) => ({ rect: img.getBoundingClientRect(), src: img.getAttribute("src") }))
      .filter(({ rect }) => rect.bottom < innerHeight && rect.top >= 0)
      .map(({ rect, src }) => ({ x: Math.round(rect.x), y: Math.round(rect.y), w: 200, h: 150, image: src })));
    const shot = path.join(h.tempDir("ifs-gallery-shot-"), "grid.png");
    await page.screenshot({ path: shot });
    for (const region of regions) region.image = path.join(dir, region.image);
    const measured = JSON.parse(execFileSync("/usr/bin/python3", [path.join(__dirname, "compare_regions.py"), shot],
      { input: JSON.stringify(regions) }));
    assert.ok(measured.length >= 5);
    measured.forEach((m, i) => {
      assert.ok(m.lit > 0.003 && m.colours > 20, `thumbnail ${i} is not blank (${JSON.stringify(m)})`);
      assert.ok(m.diff < 3, `thumbnail ${i} is its find's picture (${JSON.stringify(m)})`);
    });
    fs.rmSync(path.dirname(shot), { recursive: true, force: true });
    h.assertQuiet(page);
    await page.close();
  });
});
