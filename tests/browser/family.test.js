// The page as a run of this version leaves it, every find with a worth and
// a family, in headless Chromium: it opens sorted by worth with the plots
// folded; one card per family, the best of it, says "+N similar" and opens
// the rest right after it (a click, or "s"), in the fragment as `family`;
// a link to a folded find opens its family; the filters and the other
// sorts choose which of a family stands for it.
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const h = require("./harness");

const FINDS = 120;
const FAMILIES = 15;

// The finds in the order of a field, best first (ties in the order found).
function byField(finds, field, sign = -1) {
  return [...finds].sort((a, b) => sign * (a[field] - b[field]) || a.order - b.order);
}

// What the grid shows of `sorted` finds: the first of each family, with how
// many others it holds; the `open` family's others right after it.
function familyCards(sorted, open = null) {
  const size = new Map();
  for (const f of sorted) size.set(f.family, (size.get(f.family) || 0) + 1);
  const cards = [];
  const seen = new Set();
  for (const f of sorted) {
    if (seen.has(f.family)) continue;
    seen.add(f.family);
    const n = size.get(f.family) - 1;
    cards.push({ code: f.code, similar: n ? `${f.family === open ? "−" : "+"}${n} similar` : "", member: false });
    if (f.family === open) {
      for (const g of sorted) {
        if (g !== f && g.family === open) cards.push({ code: g.code, similar: "", member: true });
      }
    }
  }
  return cards;
}

async function cards(page) {
  return (await h.cardsShown(page)).map(({ code, similar, member }) => ({ code, similar, member }));
}

// Waits until the page has read its data (the gallery's run has ended).
async function ended(page) {
  await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "ended");
}

async function waitForHash(page, hash) {
  await page.waitForFunction((want) => location.hash === want, {}, hash);
}

describe("families and worth on the page", () => {
  let browser, dir, finds;

  before(async () => {
    dir = h.newGallery(FINDS, 1, "--families", FAMILIES);
    finds = h.expectedFinds(dir, 1);
    browser = await h.launchBrowser();
  });
  after(async () => {
    await h.closeBrowser(browser);
    fs.rmSync(dir, { recursive: true, force: true });
  });

  // The page at `fragment`, in a viewport tall enough for every card.
  async function open(fragment = "") {
    const page = await h.openPage(browser, 1280, 6000);
    await page.goto(h.galleryUrl(dir, fragment));
    await ended(page);
    await h.waitForCovered(page);
    return page;
  }

  test("opens by worth, best first, with the plots folded and one card per family", async () => {
    assert.ok(finds.every((f) => typeof f.worth === "number" && f.family), "every find has a worth and a family");
    const page = await open();
    const want = familyCards(byField(finds, "worth"));
    assert.ok(want.length < FINDS && want.some((c) => c.similar), "the data have families of several finds");
    assert.equal(await h.countText(page), `${FINDS} of ${FINDS} shown; ${FINDS - want.length} similar ones folded into their family's card`);
    assert.equal(await page.$eval("#sort", (e) => e.value), "worth-desc");
    assert.equal(await page.$eval("#plots", (e) => e.open), false, "the plots are folded");
    assert.equal(await page.evaluate(() => location.hash), "");
    assert.deepEqual(await cards(page), want);
    // A card shows worth, coverage and spread.
    const first = (await h.cardsShown(page))[0];
    const best = finds.find((f) => f.code === first.code);
    assert.deepEqual(first.fields, { worth: best.worth.toFixed(3), coverage: best.coverage.toFixed(3),
      spread: best.spread.toFixed(3) });
    const label = await page.$eval("#grid .card", (e) => e.getAttribute("aria-label"));
    assert.match(label, new RegExp(`^${best.code}, worth \\(the score of its picture\\) ${best.worth.toFixed(4)}, `));
    // The plots open on a click, drawn.
    await page.click("#plots summary");
    assert.equal(await page.$eval("#plots", (e) => e.open), true);
    assert.match(await page.$eval("#hist-worth", (svg) => svg.getAttribute("aria-label")), /^Histogram of worth/);
    h.assertQuiet(page);
    await page.close();
  });

  test("\"N similar\" opens the rest of the family after its card, and folds it again; so does \"s\"", async () => {
    const page = await open();
    const sorted = byField(finds, "worth");
    const folded = familyCards(sorted);
    // A family of several, not the first card.
    const index = folded.findIndex((c, i) => i > 0 && c.similar);
    const head = sorted.find((f) => f.code === folded[index].code);
    const family = head.family;

    await page.click(`#grid .card[data-code="${head.code}"] .similar`);
    await waitForHash(page, `#family=${family}`);
    await h.waitForCovered(page);
    assert.equal(await page.$eval("#view", (e) => e.open), false, "the click opens the family, not the find");
    const opened = familyCards(sorted, family);
    assert.deepEqual(await cards(page), opened);
    const others = opened.filter((c) => c.member).length;
    assert.ok(others >= 1);
    assert.equal(await h.countText(page),
      `${FINDS} of ${FINDS} shown; ${FINDS - opened.length} similar ones folded into their family's card`);
    assert.equal(await page.evaluate(() => document.activeElement.dataset.code), head.code, "the family's card keeps the focus");

    // "s" on it folds the family again, and again opens it.
    await page.keyboard.press("s");
    await waitForHash(page, "");
    assert.deepEqual(await cards(page), folded);
    await page.keyboard.press("s");
    await waitForHash(page, `#family=${family}`);
    assert.deepEqual(await cards(page), opened);

    // A reload brings the open family back; its last card steps back to the first.
    await page.reload();
    await ended(page);
    await h.waitForCovered(page);
    assert.deepEqual(await cards(page), opened);
    await page.click(`#grid .card[data-code="${head.code}"] .similar`);
    await waitForHash(page, "");
    assert.deepEqual(await cards(page), folded);
    h.assertQuiet(page);
    await page.close();
  });

  test("a link to a folded find opens its family and the find", async () => {
    const sorted = byField(finds, "worth");
    const folded = familyCards(sorted);
    const member = sorted.find((f) => !folded.some((c) => c.code === f.code));
    const page = await open(`find=${member.code}`);
    await page.waitForFunction((c) => document.getElementById("view").open &&
      document.getElementById("view-code").textContent === c, {}, member.code);
    assert.equal(await page.evaluate(() => location.hash), `#family=${member.family}&find=${member.code}`);
    const opened = familyCards(sorted, member.family);
    const position = opened.findIndex((c) => c.code === member.code);
    assert.equal(await page.$eval("#view-pos", (e) => e.textContent), `${position + 1} of ${opened.length}`);
    assert.equal(await page.$eval("#view-note", (e) => e.hidden), true, "no note that the filters leave it out");
    // The large view rounds to 4 figures.
    const worth = await page.$$eval("#view-fields tr", (trs) => trs.map((tr) => [tr.querySelector("th").textContent,
      tr.querySelector("td").textContent]).find(([label]) => label === "Worth"));
    assert.deepEqual(worth, ["Worth", member.worth === 0 ? "0" : member.worth.toPrecision(4)]);
    h.assertQuiet(page);
    await page.close();
  });

  test("the filters and the sort choose the find that stands for its family", async () => {
    // By dimension: each family's card is its find of the highest dimension.
    let page = await open("sort=dimension-desc");
    assert.deepEqual(await cards(page), familyCards(byField(finds, "dimension")));
    await page.close();
    // Worth from 0.5 on: only those finds, the best of each family first.
    page = await open("wmin=0.5");
    const passing = byField(finds.filter((f) => f.worth >= 0.5), "worth");
    const want = familyCards(passing);
    await h.waitForCount(page, `${passing.length} of ${FINDS} shown` +
      (passing.length > want.length ? `; ${passing.length - want.length} similar ones folded into their family's card` : ""));
    assert.deepEqual(await cards(page), want);
    h.assertQuiet(page);
    await page.close();
  });
});
