// The gallery that ifs-search itself writes, in headless Chromium: a seeded
// run's cards against its catalogue, the large view and the command it
// shows (run, it repeats the find), a screenshot of the thumbnails, and a
// run still going whose finds appear on the open page until it is stopped
// short of its count, which the page says.
// The program is $IFS_SEARCH (ctest sets it); without it these are skipped.
"use strict";

const { describe, test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync, spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const h = require("./harness");

const BINARY = process.env.IFS_SEARCH;

// The cards the page opens with: the finds by worth, best first (ties in
// the order found), the first of each family standing for it.
function byWorth(finds) {
  const seen = new Set();
  return [...finds].sort((a, b) => b.worth - a.worth || a.order - b.order).filter((f) => {
    if (!f.family) return true;
    if (seen.has(f.family)) return false;
    seen.add(f.family);
    return true;
  });
}

function search(dir, ...args) {
  execFileSync(BINARY, ["--headless", "--quiet", "--gallery", "--output", dir, ...args.map(String)],
    { stdio: ["ignore", "ignore", "pipe"] });
}

// A search writing its gallery into `dir` as the page reads it: the child,
// how it exited (a promise) and what it has said on stderr so far.
function liveSearch(dir, ...args) {
  const child = spawn(BINARY, ["--headless", "--quiet", "--gallery", "--output", dir, ...args.map(String)],
    { stdio: ["ignore", "ignore", "pipe"] });
  let said = "";
  child.stderr.on("data", (chunk) => { said += chunk; });
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return { child, exited, stderr: () => said };
}

// Waits (10 s at most) for the live search to write its page.
async function pageWritten(dir) {
  for (let i = 0; i < 100 && !fs.existsSync(path.join(dir, "index.html")); i++) {
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function shownCount(page) {
  const m = /^([\d,]+) of ([\d,]+) shown(;.*)?$/.exec(await h.countText(page));
  return m ? Number(m[2].replace(/,/g, "")) : -1;
}

describe("the gallery of a real search", { skip: BINARY ? false : "IFS_SEARCH is not set" }, () => {
  let browser;
  const dirs = [];

  before(async () => { browser = await h.launchBrowser(); });
  after(async () => {
    await h.closeBrowser(browser);
    for (const dir of dirs) fs.rmSync(dir, { recursive: true, force: true });
  });

  test("a seeded run: its cards, its large view and the command that repeats a find", { timeout: 120000 }, async () => {
    const dir = h.tempDir("ifs-gallery-run-");
    dirs.push(dir);
    search(dir, "--seed", 17, "--jobs", 2, "--count", 24);
    const finds = h.expectedFinds(dir, 1);
    assert.equal(finds.length, 24);
    const page = await h.openPage(browser, 1280, 1800);
    await page.goto(h.galleryUrl(dir));
    const order = byWorth(finds);
    await h.waitForCount(page, "24 of 24 shown" +
      (order.length < 24 ? `; ${24 - order.length} similar ones folded into their family's card` : ""));
    await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "ended");
    assert.equal(await page.$eval("#run-status", (e) => e.textContent), "Run ended: 24 finds.");

    // A card per family, by worth, each with its own thumbnail and its
    // worth, coverage and spread.
    assert.ok(finds.every((f) => f.worth >= 0 && f.worth <= 1 && f.family), "every find has a worth and a family");
    await page.waitForFunction((n) => {
      const imgs = [...document.querySelectorAll("#grid .card img")];
      return imgs.length === n && imgs.every((img) => img.complete && img.naturalWidth === 200);
    }, {}, order.length);
    const cards = await h.cardsShown(page);
    assert.deepEqual(cards.map((c) => [c.code, c.fields, c.thumb]),
      order.map((f) => [f.code, { worth: f.worth.toFixed(3), coverage: f.coverage.toFixed(3), spread: f.spread.toFixed(3) },
        `thumbs/${f.code}.png`]));
    const regions = await page.$$eval("#grid .card img", (imgs) => imgs
      .map((img) => ({ rect: img.getBoundingClientRect(), src: img.getAttribute("src") }))
      .filter(({ rect }) => rect.bottom < innerHeight && rect.top >= 0)
      .map(({ rect, src }) => ({ x: Math.round(rect.x), y: Math.round(rect.y), w: 200, h: 150, image: src })));
    const shotDir = h.tempDir("ifs-gallery-shot-");
    dirs.push(shotDir);
    const shot = path.join(shotDir, "grid.png");
    await page.screenshot({ path: shot });
    for (const region of regions) region.image = path.join(dir, region.image);
    const measured = JSON.parse(execFileSync("/usr/bin/python3", [path.join(__dirname, "compare_regions.py"), shot],
      { input: JSON.stringify(regions) }));
    assert.ok(measured.length >= 10, `${measured.length} thumbnails in the screenshot`);
    measured.forEach((m, i) => {
      assert.ok(m.lit > 0.003, `thumbnail ${i} is not blank (${JSON.stringify(m)})`);
      assert.ok(m.diff < 3, `thumbnail ${i} is its find's (${JSON.stringify(m)})`);
    });

    // The large view: the full screen, the find's numbers, and the inspect
    // command, which run repeats the find.
    const find = order[5];
    await page.click(`#grid .card[data-code="${find.code}"]`);
    await page.waitForFunction((c) => document.getElementById("view").open &&
      document.getElementById("view-code").textContent === c, {}, find.code);
    await page.waitForFunction(() => document.getElementById("view-img").complete &&
      document.getElementById("view-img").naturalWidth === 800);
    const shown = await page.evaluate(() => ({
      rows: Object.fromEntries([...document.querySelectorAll("#view-fields tr")]
        .map((tr) => [tr.querySelector("th").textContent, tr.querySelector("td").textContent])),
      inspect: document.getElementById("cmd-inspect").textContent,
      render: document.getElementById("cmd-render").textContent,
      src: document.getElementById("view-img").getAttribute("src"),
    }));
    assert.equal(shown.src, `${find.code}.png`);
    assert.equal(shown.rows["Lyapunov exponent"], find.lyapunov.toPrecision(4));
    assert.equal(shown.rows["Worth"], find.worth.toPrecision(4));
    assert.equal(shown.rows["Seed"], "17");
    // The page names the program as it was run (its path here), so the command runs as shown.
    assert.equal(shown.inspect, `${BINARY} inspect ${find.code} --seed 17 --stream ${find.stream}`);
    const [, ...args] = shown.inspect.split(" ");
    const repeated = JSON.parse(execFileSync(BINARY, [...args, "--json"], { encoding: "utf8" }));
    assert.deepEqual([repeated.verdict, repeated.candidate, repeated.lyapunov, repeated.dimension],
      ["accepted", find.candidate, find.lyapunov, find.dimension]);

    // The render command, run as shown in the gallery's folder, writes the
    // poster beside the gallery's pictures; a rebuild leaves both alone.
    assert.equal(shown.render, `${BINARY} render ${find.code} --from . -o posters/${find.code}.png`);
    const screen = fs.readFileSync(path.join(dir, `${find.code}.png`));
    const [, ...renderArgs] = shown.render.split(" ");
    execFileSync(BINARY, [...renderArgs, "--size", "320x240", "--points", "200000"], { cwd: dir, stdio: "ignore" });
    const poster = fs.readFileSync(path.join(dir, "posters", `${find.code}.png`));
    execFileSync(BINARY, ["gallery", dir], { stdio: "ignore" });
    assert.ok(fs.readFileSync(path.join(dir, "posters", `${find.code}.png`)).equals(poster), "the poster is untouched");
    assert.ok(fs.readFileSync(path.join(dir, `${find.code}.png`)).equals(screen), "the gallery's picture is its own");

    await page.keyboard.press("ArrowRight");
    await page.waitForFunction((c) => document.getElementById("view-code").textContent === c, {}, order[6].code);
    assert.equal(await page.evaluate(() => location.hash), `#find=${order[6].code}`);
    await page.keyboard.press("Escape");
    await page.waitForSelector("#view:not([open])");
    h.assertQuiet(page);
    await page.close();
  });

  // A seed is any 64-bit number: one above 2^53 is no double, and the page
  // must show and repeat it to the digit.
  test("seeds 0, 2^53 + 1 and 2^64 - 1 go from the search through the page's repeat command", { timeout: 120000 },
    async () => {
      const page = await h.openPage(browser, 1280, 900);
      for (const seed of ["0", "9007199254740993", "18446744073709551615"]) {
        const dir = h.tempDir("ifs-gallery-seed-");
        dirs.push(dir);
        search(dir, "--seed", seed, "--count", 1);
        const line = fs.readFileSync(path.join(dir, "catalogue.jsonl"), "utf8");
        assert.match(line, new RegExp(`"seed":${seed},`), "the catalogue has the seed as a number, in full");
        const find = JSON.parse(line);
        await page.goto(h.galleryUrl(dir, `find=${find.code}`));
        await page.waitForFunction((c) => document.getElementById("view").open &&
          document.getElementById("view-code").textContent === c, {}, find.code);
        const shown = await page.evaluate(() => ({
          rows: Object.fromEntries([...document.querySelectorAll("#view-fields tr")]
            .map((tr) => [tr.querySelector("th").textContent, tr.querySelector("td").textContent])),
          inspect: document.getElementById("cmd-inspect").textContent,
        }));
        const grouped = seed.length >= 5 ? BigInt(seed).toLocaleString("en-US") : seed;
        assert.equal(shown.rows["Seed"], grouped, `seed ${seed} in the large view`);
        assert.equal(shown.inspect, `${BINARY} inspect ${find.code} --seed ${seed} --stream 0`);
        const [, ...args] = shown.inspect.split(" ");
        const output = execFileSync(BINARY, [...args, "--json"], { encoding: "utf8" });
        const repeated = JSON.parse(output);
        assert.deepEqual([repeated.verdict, repeated.candidate, repeated.lyapunov, repeated.dimension],
          ["accepted", find.candidate, find.lyapunov, find.dimension], `seed ${seed} repeated`);
        assert.match(output, new RegExp(`"seed":${seed}[,}]`));
      }
      h.assertQuiet(page);
      await page.close();
    });

  test("a run whose kept set turns over: no card stays without its picture", { timeout: 180000 }, async () => {
    const dir = h.tempDir("ifs-gallery-turnover-");
    dirs.push(dir);
    // Twelve kept of the many it finds: every read of its index drops some.
    const { child, exited, stderr } = liveSearch(dir, "--seed", 29, "--jobs", 2, "--keep", 12);
    try {
      await pageWritten(dir);
      const page = await h.openPage(browser, 1280, 1400);   // room for every card
      let reads = 0;
      page.on("requestfinished", (req) => { if (/gallery-data\.js\?t=/.test(req.url())) reads += 1; });
      await page.goto(h.galleryUrl(dir));
      const brokenCards = () => page.$$eval("#grid .card", (cards) => cards
        .filter((c) => { const img = c.querySelector("img"); return img.complete && img.naturalWidth === 0; })
        .map((c) => c.dataset.key));
      let shown = 0;
      for (let round = 0; round < 6; round++) {
        const until = reads + 1;
        while (reads < until) await new Promise((r) => setTimeout(r, 50));
        shown += (await page.$$eval("#grid .card img", (imgs) => imgs.filter((i) => i.naturalWidth === 200))).length;
        // A picture that went is the find's that fell out: its card goes at the next read.
        for (const key of await brokenCards()) {
          await page.waitForFunction((k) => ![...document.querySelectorAll("#grid .card")].some((c) =>
            c.dataset.key === k && c.querySelector("img").naturalWidth === 0), { timeout: 20000 }, key);
        }
      }
      assert.ok(shown > 0, "cards with their pictures were shown");
      child.kill("SIGTERM");
      assert.deepEqual(await exited, { code: 143, signal: null }, stderr());
      await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "ended",
        { timeout: 20000 });
      await page.waitForFunction(() => [...document.querySelectorAll("#grid .card img")].every((img) => img.complete),
        { timeout: 20000 });
      assert.deepEqual(await brokenCards(), [], "no card of the ended run is without its picture");
      assert.equal((await page.$$("#grid .card")).length, 12);
      await page.close();
    } finally {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    }
  });

  test("a run that goes on: its finds appear on the open page, and its end is told", { timeout: 180000 }, async () => {
    const dir = h.tempDir("ifs-gallery-live-");
    dirs.push(dir);
    // About one find a second: each accepted candidate runs 201,001 iterations.
    const { child, exited, stderr } = liveSearch(dir, "--seed", 23, "--rate", 300000, "--count", 100000);
    try {
      await pageWritten(dir);
      const page = await h.openPage(browser);
      await page.goto(h.galleryUrl(dir, "sort=dimension-desc"));
      await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "live",
        { timeout: 20000 });
      await page.waitForFunction(() => /^([1-9][\d,]*) of \1 shown(;.*)?$/.test(document.getElementById("count").textContent),
        { timeout: 30000 });
      const first = await shownCount(page);
      // More finds come without a reload, the sort kept.
      await page.waitForFunction((n) => {
        const m = /^([\d,]+) of ([\d,]+) shown(;.*)?$/.exec(document.getElementById("count").textContent);
        return m && Number(m[2].replace(/,/g, "")) > n;
      }, { timeout: 30000 }, first);
      assert.equal(await page.$eval("#sort", (e) => e.value), "dimension-desc");
      assert.equal((await page.$eval("#run-status", (e) => e.dataset.state)), "live");

      child.kill("SIGTERM");
      const end = await exited;
      assert.deepEqual(end, { code: 143, signal: null }, stderr());
      await page.waitForFunction(() => document.getElementById("run-status").dataset.state === "ended",
        { timeout: 20000 });
      const finds = h.expectedFinds(dir, 1);
      assert.ok(finds.length > first);
      // (Similar finds folded into their family's card, if any, are told after it.)
      await page.waitForFunction((t) => document.getElementById("count").textContent.replace(/;.*/, "") === t,
        {}, `${finds.length} of ${finds.length} shown`);
      // Ended by the signal, short of its --count, which the page says.
      assert.equal(await page.$eval("#run-status", (e) => e.textContent), `Run ended: ${finds.length} finds. ` +
        `Stopped short of its --count: catalogue ${finds.length} of 100,000 (ended by a signal).`);
      const data = h.readDataScript(dir, "gallery-data.js");
      assert.equal(data.run.ended, true);
      assert.equal(data.run.ended_by, "signal");
      // The page's data carry the seed as a string of digits; every find
      // of a run of fewer than --keep finds keeps its pictures.
      assert.deepEqual(h.pageRecords(dir, "gallery-data.js"), finds.map(({ seq, position, order, ...record }) =>
        ({ ...record, seed: String(record.seed) })));
      h.assertQuiet(page);
      await page.close();
    } finally {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    }
  });
});
