// The page's wiring: the view's state (fragment.js) drives the toolbar, the
// grid, the plots and the large view; new data from the sources redraw them
// without losing the state, the scroll position or the focus.
//
// Keys: on a card, Enter opens it, arrows / Home / End move between cards;
// in the large view, Left / Right step through the finds shown and Esc goes
// back to the grid; "/" goes to the code filter; "s" on a card shows or
// folds the similar finds of its family.
import { HISTOGRAM_FIELDS, buildHistograms, buildToolbar, fieldName, rangeKeys } from "./columns.js";
import { formatClock, formatCount } from "./format.js";
import { DEFAULT_SORT, RANGE_KEYS, SORTS, fragmentOf, parseBound, parseFragment, sameSelection, sameViewState } from "./fragment.js";
import { selectFinds } from "./selection.js";
import { GallerySources } from "./sources.js";
import { FindGrid } from "./grid.js";
import { drawFunnel, drawHistogram } from "./plots.js";
import { FindView } from "./view.js";

(function startGallery() {
  const $ = (id) => document.getElementById(id);
  const files = IFS_GALLERY_SOURCES.length ? IFS_GALLERY_SOURCES : ["gallery-data.js"];
  buildToolbar($("sort"), $("sort-field"));
  buildHistograms($("funnel-figure"));
  const controls = { sort: $("sort"), q: $("q") };
  for (const key of RANGE_KEYS) controls[key] = $(key);
  const toolbar = $("toolbar");

  let state = parseFragment(location.hash);
  let shown = [];              // the finds the grid shows, in its order
  let scrollToRestore = history.state && Number.isFinite(history.state.scrollY) ? history.state.scrollY : null;
  let inputTimer = 0;
  let scrollTimer = 0;
  history.scrollRestoration = "manual";

  const grid = new FindGrid($("grid"), {
    hrefOf: (find) => "#" + fragmentOf({ ...state, find: find.code }),
    onOpen: (find) => openFind(find),
    topInset: () => toolbar.offsetHeight,
    onFamily: (find) => toggleFamily(find),
    onMissing: (find) => sources.readAgain(find),
  });
  const view = new FindView($("view"), { onStep: step, onClose: closeView });
  const sources = new GallerySources(files, dataChanged);

  // ---- The fragment ----

  function writeFragment(push) {
    const fragment = fragmentOf(state);
    const url = fragment ? "#" + fragment : location.pathname + location.search;
    if (push) history.pushState({ opened: true }, "", url);
    else history.replaceState(history.state, "", url);
  }

  window.addEventListener("hashchange", () => {
    const next = parseFragment(location.hash);
    if (sameViewState(next, state)) return;
    const selectionChanged = !sameSelection(next, state);
    state = next;
    showControls();
    if (selectionChanged) reselect();
    if (state.find) openByCode(state.find);
    else if (view.isOpen) leaveView();
  });

  // ---- Toolbar ----

  function showControls() {
    controls.sort.value = state.sort;
    for (const key of RANGE_KEYS) {
      if (parseBound(controls[key].value) !== state[key]) controls[key].value = state[key] === null ? "" : String(state[key]);
    }
    if (controls.q.value.trim() !== state.q) controls.q.value = state.q;
  }

  function readControls() {
    state.sort = SORTS.includes(controls.sort.value) ? controls.sort.value : DEFAULT_SORT;
    for (const key of RANGE_KEYS) state[key] = parseBound(controls[key].value);
    state.q = controls.q.value.trim();
  }

  function controlsChanged() {
    clearTimeout(inputTimer);
    readControls();
    writeFragment(false);
    reselect();
    grid.scrollToStart();
  }

  toolbar.addEventListener("submit", (event) => event.preventDefault());
  controls.sort.addEventListener("change", controlsChanged);
  for (const key of [...RANGE_KEYS, "q"]) {
    controls[key].addEventListener("input", () => {
      clearTimeout(inputTimer);
      inputTimer = setTimeout(controlsChanged, 150);
    });
    controls[key].addEventListener("change", controlsChanged);
  }
  $("clear").addEventListener("click", () => {
    for (const key of [...RANGE_KEYS, "q"]) controls[key].value = "";
    controlsChanged();
  });

  // ---- Drawing ----

  // Picks the finds to show anew; `keepPlace` for new data (the find at the
  // top of the viewport stays there).
  function reselect(keepPlace) {
    const selection = selectFinds(sources.finds, state);
    shown = selection.shown;
    grid.setFinds(shown, keepPlace, selection);
    const held = sources.finds.length, total = sources.total();
    const folded = selection.passing - shown.length;
    $("count").textContent = `${formatCount(selection.passing)} of ${formatCount(held)}` +
      (total > held ? ` kept finds shown; ${formatCount(total)} finds in all` : " shown") +
      (folded > 0 ? `; ${formatCount(folded)} similar ones folded into their family's card` : "");
    const empty = $("empty");
    empty.hidden = shown.length > 0 || sources.status().pending > 0;
    empty.textContent = total === 0 ? "No finds yet." : held === 0 ? "No find has kept its pictures." :
      "No find passes the filters.";
    for (const f of HISTOGRAM_FIELDS) {
      const range = f.filter ? rangeKeys(f).map((key) => state[key]) : [null, null];
      drawHistogram($(`hist-${f.key}`), fieldName(f), sources.allValues(f.key), finite(shown, f.key), range);
    }
    if (view.isOpen) showInView(view.find);
    updateTitle();
  }

  function finite(finds, field) {
    const values = [];
    for (const find of finds) if (Number.isFinite(find.values[field])) values.push(find.values[field]);
    return values;
  }

  function updateTitle() {
    const base = `ifs-search gallery (${formatCount(sources.total())} finds)`;
    document.title = view.isOpen ? `${view.find.code} – ${base}` : base;
  }

  function showStatus() {
    const st = sources.status();
    const line = $("run-status");
    let kind, text;
    if (st.allEnded) {
      kind = "ended";
      text = `Run ended: ${formatCount(sources.total())} finds` + (st.listed > 1 ? ` from ${st.listed} sources.` : ".");
      const short = sources.stoppedShort();
      if (short.length) {
        text += " Stopped short of its --count: " + short.map((s) =>
          `${s.source} ${formatCount(s.finds)} of ${formatCount(s.count)}` + (s.by ? ` (ended by a ${s.by})` : ""))
          .join(", ") + ".";
      }
    } else if (st.live + st.ended === 0) {
      kind = st.pending ? "loading" : "waiting";
      text = st.pending ? "Loading…" : `Waiting for the run's data (${files.join(", ")}).`;
    } else {
      kind = st.live ? "live" : "waiting";
      text = (st.live ? `Live: ${st.live} of ${st.listed} running` : "Waiting") +
        (st.ended ? `, ${st.ended} ended` : "") +
        (st.missing ? `, ${st.missing} not there yet` : "") +
        (st.lastRead ? `; read at ${formatClock(st.lastRead)}.` : ".");
    }
    line.dataset.state = kind;
    line.textContent = text;
    showSources();
  }

  function showSources() {
    const items = sources.entries.map((entry) => {
      const li = document.createElement("li");
      const run = entry.data ? entry.data.run : {};
      const state = document.createElement("span");
      state.className = "state-" + entry.state;
      state.textContent = { pending: "loading", missing: "not there yet", invalid: "not a data script",
        live: "running", ended: "ended" }[entry.state];
      li.append(`${entry.data ? entry.data.source : entry.file}: `, state);
      if (entry.data) {
        const count = entry.data.index ? Number(entry.data.index.count) || 0 : entry.data.finds.length;
        const keep = run.keep && typeof run.keep === "object" ?
          `, pictures kept for the best ${formatCount(run.keep.count)} by ${run.keep.by}` : "";
        li.append(`, ${formatCount(count)} finds${keep}, seed ${run.seed}` +
          (run.shard ? `, shard ${run.shard}` : "") +
          (Array.isArray(run.streams) ? `, streams ${run.streams.join(" ")}` : "") + " ");
        if (run.command) {
          const code = document.createElement("code");
          code.textContent = run.command;
          li.append(code);
        }
      }
      return li;
    });
    $("sources").replaceChildren(...items);
  }

  // ---- New data ----

  function dataChanged(findsChanged) {
    if (findsChanged) {
      // Until a reload's scroll position is back, new finds do not move it.
      reselect(scrollToRestore === null);
      drawFunnel($("funnel"), sources.summary());
      if (state.find && !view.isOpen) openByCode(state.find);
    } else {
      $("empty").hidden = shown.length > 0 || sources.status().pending > 0;
    }
    restoreScroll();
    showStatus();
    if (state.find && !view.isOpen && sources.status().allEnded) {
      state.find = null;         // asked for, but no source has it
      writeFragment(false);
    }
  }

  // The scroll position the page had before a reload, as far as the finds
  // read so far reach; settled once every source has answered.
  function restoreScroll() {
    if (scrollToRestore === null) return;
    const room = document.documentElement.scrollHeight - window.innerHeight;
    window.scrollTo(window.scrollX, Math.min(scrollToRestore, room));
    if (sources.status().pending === 0) scrollToRestore = null;
  }

  window.addEventListener("scroll", () => {
    clearTimeout(scrollTimer);
    scrollTimer = setTimeout(() => {
      if (!view.isOpen) history.replaceState({ ...history.state, scrollY: window.scrollY }, "");
    }, 250);
  }, { passive: true });

  // ---- The large view ----

  function showInView(find) {
    const position = grid.indexOfKey.has(find.key) ? grid.indexOfKey.get(find.key) : -1;
    const neighbours = [shown[position - 1], shown[position + 1]].filter((f) => f && position >= 0);
    view.show(find, position, shown.length, neighbours, position >= 0 ? shown[position + 1] || null : null);
    updateTitle();
  }

  function openFind(find) {
    state.find = find.code;
    writeFragment(true);
    showInView(find);
  }

  function openByCode(code) {
    const find = shown.find((f) => f.code === code) || sources.finds.find((f) => f.code === code);
    if (!find) return;
    // A find folded into its family's card: the family opens.
    const family = find.record.family;
    if (!grid.indexOfKey.has(find.key) && typeof family === "string" && family && state.family !== family) {
      state.family = family;
      writeFragment(false);
      reselect();
      if (!grid.indexOfKey.has(find.key)) {
        state.family = null;   // the filters leave it out anyway
        writeFragment(false);
        reselect();
      }
    }
    showInView(find);
  }

  // Shows the similar finds of a find's family after its first, or folds
  // them again; the family's first card gets the focus.
  function toggleFamily(find) {
    const family = find.record.family;
    state.family = state.family === family ? null : family;
    writeFragment(false);
    reselect(true);
    const head = shown.find((f) => f.record.family === family);
    grid.focusKey(head ? head.key : find.key);
  }

  function step(delta) {
    if (!view.isOpen || shown.length === 0) return;
    const position = grid.indexOfKey.has(view.find.key) ? grid.indexOfKey.get(view.find.key) : -1;
    const target = position < 0 ? (delta > 0 ? 0 : shown.length - 1) :
      Math.max(0, Math.min(shown.length - 1, position + delta));
    if (target === position) return;
    state.find = shown[target].code;
    writeFragment(false);
    showInView(shown[target]);
  }

  // Esc or the button: back to the grid, where the find's card gets the
  // focus (scrolled to only if out of sight, else the scroll stays).
  function closeView() {
    if (!view.isOpen) return;
    const opened = history.state && history.state.opened;
    state.find = null;
    leaveView();
    if (opened) history.back();
    else writeFragment(false);
  }

  function leaveView() {
    const key = view.find.key;
    view.close();
    updateTitle();
    if (!grid.focusKey(key)) $("grid").focus({ preventScroll: true });
  }

  // ---- Keys ----

  document.addEventListener("keydown", (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (view.isOpen) {
      const actions = { Escape: closeView, ArrowLeft: () => step(-1), ArrowRight: () => step(1) };
      if (event.key in actions) {
        event.preventDefault();
        actions[event.key]();
      }
    } else if (event.key === "/" && !event.target.closest("input, select, textarea")) {
      event.preventDefault();
      controls.q.focus();
      controls.q.select();
    }
  });

  // ---- Start ----

  showControls();
  reselect(false);
  drawFunnel($("funnel"), sources.summary());
  showStatus();
  sources.start();
})();
