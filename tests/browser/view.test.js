// The large view of one find and the keys, in headless Chromium: what it
// shows against the catalogue (the film to the next find shown too), Enter / arrows / Esc, the focus and scroll
// it gives back, the keys of the grid, and the copy buttons through the
// browser's own clipboard.
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const h = require("./harness");

const FINDS = 90;
const SOURCES = 2;

// What the view should say of each field of a record: the measured
// numbers to 4 figures (1.300, -0.3167, 0.009902), counts in full.
function expectedRows(find) {
  const group = (n) => (n >= 10000 ? n.toLocaleString("en-US") : String(n));
  const figures = (x) => (x === 0 ? "0" : x.toPrecision(4));
  // A rounded number keeps its full value as the cell's title.
  const real = (label, x) => [label, figures(x), figures(x) === String(x) ? "" : String(x)];
  return [
    ["Code", find.code, ""],
    real("Correlation dimension", find.dimension),
    real("Lyapunov exponent", find.lyapunov),
    real("Coverage", find.coverage),
    real("Spread", find.spread),
    real("Balance of the maps", find.balance),
    ["Candidate", group(find.candidate), ""],
    ["Iterations", group(find.iterations), ""],
    ["Seed", String(find.seed), ""],
    ["Random stream", String(find.stream), ""],
    ["Job", String(find.job), ""],
    ["PCX file", find.file === "" ? "–" : find.file, ""],
    ["PNG", find.png, ""],
    ["Thumbnail", find.thumb, ""],
    ["Source", `catalogue-${find.position}-of-${SOURCES} (shard ${find.position}/${SOURCES})`, ""],
    ["Found", `#${find.order + 1}`, ""],
  ];
}

async function viewed(page) {
  return page.evaluate(() => ({
    open: document.getElementById("view").open,
    code: document.getElementById("view-code").textContent,
    pos: document.getElementById("view-pos").textContent,
  }));
}

async function waitForViewed(page, code) {
  await page.waitForFunction((c) => document.getElementById("view").open &&
    document.getElementById("view-code").textContent === c, {}, code);
}

async function focusedCode(page) {
  return page.evaluate(() => document.activeElement && document.activeElement.dataset.code);
}

describe("the large view and the keys", () => {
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
    await page.waitForFunction(() => / of \d+ shown$/.test(document.getElementById("count").textContent) &&
      document.getElementById("run-status").dataset.state === "ended");
    return page;
  }

  test("a click shows the full picture with sharp pixels, every field, the two commands and the film", async () => {
    const page = await open();
    for (const [find, next] of [[finds[0], finds[1]], [finds[7], finds[8]]]) {
      await page.click(`#grid .card[data-code="${find.code}"]`);
      await waitForViewed(page, find.code);
      await page.waitForFunction(() => document.getElementById("view-img").complete);
      const shown = await page.evaluate(() => {
        const img = document.getElementById("view-img");
        return {
          src: img.getAttribute("src"), natural: [img.naturalWidth, img.naturalHeight],
          rendering: getComputedStyle(img).imageRendering, alt: img.alt,
          rows: [...document.querySelectorAll("#view-fields tr")].map((tr) => [tr.querySelector("th").textContent,
            tr.querySelector("td").textContent, tr.querySelector("td").title]),
          inspect: document.getElementById("cmd-inspect").textContent,
          render: document.getElementById("cmd-render").textContent,
          film: document.getElementById("view-film").hidden ? null : document.getElementById("cmd-film").textContent,
        };
      });
      assert.deepEqual(shown, {
        src: find.png, natural: [800, 600], rendering: "pixelated", alt: `Attractor ${find.code}, the full 800 × 600 screen`,
        rows: expectedRows(find),
        inspect: `ifs-search inspect ${find.code} --seed ${find.seed} --stream ${find.stream}`,
        render: `ifs-search render ${find.code} --from . -o posters/${find.code}.png`,
        film: `ifs-search film ${find.code} ${next.code} --from . -o films/${find.code}-${next.code}.mp4`,
      });
      await page.click("#view-close");
      await page.waitForSelector("#view:not([open])");
    }
    h.assertQuiet(page);
    await page.close();
  });

  test("Enter opens the focused card, arrows step in the order shown, Esc gives the focus back", async () => {
    const page = await open("sort=dimension-desc");
    const order = [...finds].sort((a, b) => b.dimension - a.dimension || a.order - b.order);
    await page.evaluate(() => window.scrollTo(0, 300));
    const scrolled = await page.evaluate(() => window.scrollY);
    await page.focus(`#grid .card[data-code="${order[6].code}"]`);
    await page.keyboard.press("Enter");
    await waitForViewed(page, order[6].code);
    assert.equal((await viewed(page)).pos, `7 of ${FINDS}`);
    assert.equal(await page.evaluate(() => document.title.startsWith(document.getElementById("view-code").textContent)), true);

    const filmFrom = (i) =>
      `ifs-search film ${order[i].code} ${order[i + 1].code} --from . -o films/${order[i].code}-${order[i + 1].code}.mp4`;
    assert.equal(await page.$eval("#cmd-film", (e) => e.textContent), filmFrom(6), "the film to the next in the order shown");
    const steps = [["ArrowRight", 7], ["ArrowRight", 8], ["ArrowLeft", 7], ["ArrowLeft", 6]];
    for (const [key, index] of steps) {
      await page.keyboard.press(key);
      await waitForViewed(page, order[index].code);
      assert.equal((await viewed(page)).pos, `${index + 1} of ${FINDS}`, key);
      assert.equal(await page.$eval("#cmd-film", (e) => e.textContent), filmFrom(index), key);
      assert.equal(await page.evaluate(() => location.hash), `#sort=dimension-desc&find=${order[index].code}`);
    }
    await page.keyboard.press("Escape");
    await page.waitForSelector("#view:not([open])");
    assert.equal(await focusedCode(page), order[6].code, "the card of the find last shown has the focus");
    assert.equal(await page.evaluate(() => window.scrollY), scrolled, "the grid has not moved");
    assert.equal(await page.evaluate(() => location.hash), "#sort=dimension-desc");
    h.assertQuiet(page);
    await page.close();
  });

  test("stepping ends at the first and the last find; Esc scrolls to a card out of sight", async () => {
    const page = await open();
    await page.click(`#grid .card[data-code="${finds[0].code}"]`);
    await waitForViewed(page, finds[0].code);
    assert.equal(await page.$eval("#view-prev", (b) => b.disabled), true);
    await page.keyboard.press("ArrowLeft");
    assert.equal((await viewed(page)).code, finds[0].code, "nothing before the first");
    for (let i = 1; i < FINDS; i++) {
      await page.keyboard.press("ArrowRight");
      await waitForViewed(page, finds[i].code);
    }
    await page.keyboard.press("ArrowRight");
    assert.equal((await viewed(page)).code, finds[FINDS - 1].code, "nothing after the last");
    assert.equal(await page.$eval("#view-next", (b) => b.disabled), true);
    assert.equal(await page.$eval("#view-film", (e) => e.hidden), true, "no film from the last: no find follows it");
    await page.keyboard.press("Escape");
    await page.waitForSelector("#view:not([open])");
    assert.equal(await focusedCode(page), finds[FINDS - 1].code);
    const rect = await page.evaluate(() => {
      const r = document.activeElement.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, toolbar: document.getElementById("toolbar").getBoundingClientRect().bottom };
    });
    assert.ok(rect.top >= rect.toolbar && rect.bottom <= 900, `the card is in sight (${JSON.stringify(rect)})`);
    h.assertQuiet(page);
    await page.close();
  });

  test("the browser's Back closes a view opened from the grid", async () => {
    const page = await open();
    await page.click(`#grid .card[data-code="${finds[3].code}"]`);
    await waitForViewed(page, finds[3].code);
    await page.evaluate(() => history.back());
    await page.waitForSelector("#view:not([open])");
    assert.equal(await page.evaluate(() => location.hash), "");
    assert.equal(await focusedCode(page), finds[3].code);
    h.assertQuiet(page);
    await page.close();
  });

  test("the grid's keys: Tab reaches the cards, arrows, Home and End move between them", async () => {
    const page = await open();
    await page.focus("#clear");
    await page.keyboard.press("Tab");
    assert.equal(await focusedCode(page), finds[0].code, "Tab goes from the toolbar to the first card");
    await page.keyboard.press("Tab");
    assert.equal(await focusedCode(page), finds[1].code, "and on to the second");
    const cols = (await h.cardsShown(page)).filter((card, i, all) => card.y === all[0].y).length;
    const keys = [["ArrowRight", 2], ["ArrowDown", 2 + cols], ["ArrowLeft", 1 + cols], ["ArrowUp", 1],
      ["End", FINDS - 1], ["ArrowUp", FINDS - 1 - cols], ["Home", 0]];
    for (const [key, index] of keys) {
      await page.keyboard.press(key);
      assert.equal(await focusedCode(page), finds[index].code, key);
    }
    await page.keyboard.press("/");
    assert.equal(await page.evaluate(() => document.activeElement.id), "q", "/ goes to the code filter");
    h.assertQuiet(page);
    await page.close();
  });

  // The clipboard is read back by pasting it, as a user would.
  async function pasted(page) {
    return page.evaluate(async () => {
      const area = document.createElement("textarea");
      area.id = "paste-here";
      document.getElementById("view").appendChild(area);
      area.focus();
    }).then(async () => {
      await page.keyboard.down("Control");
      await page.keyboard.press("KeyV", { commands: ["Paste"] });
      await page.keyboard.up("Control");
      return page.evaluate(() => {
        const area = document.getElementById("paste-here");
        const text = area.value;
        area.remove();
        return text;
      });
    });
  }

  for (const [name, clipboard] of [["the clipboard", true], ["the copy command when there is no clipboard", false]]) {
    test(`the copy buttons put the commands on the clipboard through ${name}`, async () => {
      const page = await h.openPage(browser);
      if (!clipboard) await page.evaluateOnNewDocument(() => Object.defineProperty(navigator, "clipboard", { value: undefined }));
      await page.goto(h.galleryUrl(dir, `find=${finds[5].code}`));
      await waitForViewed(page, finds[5].code);
      for (const id of ["cmd-inspect", "cmd-render", "cmd-film"]) {
        const want = await page.$eval(`#${id}`, (e) => e.textContent);
        await page.click(`button[data-copy="${id}"]`);
        await page.waitForFunction((t) => document.getElementById("copy-status").textContent === "Copied: " + t, {}, want);
        assert.equal(await pasted(page), want, id);
      }
      h.assertQuiet(page);
      await page.close();
    });
  }
});
