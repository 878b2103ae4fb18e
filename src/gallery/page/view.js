// The large view of one find: the full screen image with sharp pixels,
// every field of its record, the two commands that reproduce it and the
// film from it to the next find shown, each with a copy button. The page's keys drive it (main.js): Left and Right
// step through the finds shown, Esc goes back to the grid.
import { element } from "./columns.js";
import { formatCount, recordRows, reproduceCommands } from "./format.js";

export class FindView {
  // `onStep(delta)`: Previous (-1) or Next (+1); `onClose()`: back to the grid.
  constructor(dialog, { onStep, onClose }) {
    this.dialog = dialog;
    this.find = null;
    const $ = (id) => document.getElementById(id);
    this.img = $("view-img");
    this.code = $("view-code");
    this.note = $("view-note");
    this.fields = $("view-fields");
    this.pos = $("view-pos");
    this.prev = $("view-prev");
    this.next = $("view-next");
    this.copyStatus = $("copy-status");
    this.inspect = $("cmd-inspect");
    this.renderCmd = $("cmd-render");
    this.filmCmd = $("cmd-film");
    this.film = $("view-film");
    this.copyTimer = 0;

    this.prev.addEventListener("click", () => onStep(-1));
    this.next.addEventListener("click", () => onStep(1));
    $("view-close").addEventListener("click", () => onClose());
    // Esc is taken at keydown (main.js); this is for a close the browser
    // makes by itself.
    dialog.addEventListener("cancel", (event) => { event.preventDefault(); onClose(); });
    dialog.addEventListener("close", () => { if (this.find) onClose(); });
    dialog.addEventListener("click", (event) => {
      const button = event.target.closest("button[data-copy]");
      if (button) this.copy(document.getElementById(button.dataset.copy));
    });
    this.img.addEventListener("error", () => {
      if (this.img.getAttribute("src")) this.showNote("The image file is not there.");
    });
  }

  get isOpen() { return this.find !== null; }

  // Shows `find`, the `position`-th (from 0; -1: not among them) of `count`
  // finds shown; `neighbours` are the finds a step away, read ahead, and
  // `next` the one shown after it (null for the last).
  show(find, position, count, neighbours, next = null) {
    const rec = find.record;
    const changed = !this.find || this.find.key !== find.key;
    this.find = find;
    if (changed) {
      this.code.textContent = find.code;
      this.img.alt = `Attractor ${find.code}, the full 800 × 600 screen`;
      this.img.style.backgroundImage = rec.thumb ? `url("${encodeURI(rec.thumb)}")` : "";
      this.img.src = rec.png || `${find.code}.png`;
      this.fillFields(find);
      const commands = reproduceCommands(find);
      this.inspect.textContent = commands.inspect;
      this.renderCmd.textContent = commands.render;
      this.copyStatus.textContent = "";
      this.note.hidden = true;
      for (const other of neighbours) new Image().src = other.record.png || `${other.code}.png`;
    }
    // The next find shown changes with the sort and the filters.
    const film = reproduceCommands(find, next).film;
    this.filmCmd.textContent = film;
    this.film.hidden = !film;
    if (position < 0) this.showNote("The filters leave this find out.");
    else if (this.note.textContent.startsWith("The filters")) this.note.hidden = true;
    this.pos.textContent = position < 0 ? `– of ${formatCount(count)}` :
      `${formatCount(position + 1)} of ${formatCount(count)}`;
    this.prev.disabled = position === 0 || count === 0;
    this.next.disabled = position === count - 1 || count === 0;
    if (!this.dialog.open) {
      this.dialog.showModal();
      document.getElementById("view-close").focus();
    }
  }

  fillFields(find) {
    const rows = recordRows(find.record);
    rows.push(["Source", find.source + (find.run.shard ? ` (shard ${find.run.shard})` : ""), ""]);
    rows.push(["Found", `#${find.order + 1}`, ""]);
    this.fields.replaceChildren(...rows.map(([label, text, full]) => {
      const tr = document.createElement("tr");
      const th = document.createElement("th");
      th.scope = "row";
      th.textContent = label;
      const td = document.createElement("td");
      td.textContent = text;
      if (full) td.title = full;   // the number in full, as the catalogue has it
      tr.append(th, td);
      return tr;
    }));
  }

  showNote(text) {
    this.note.textContent = text;
    this.note.hidden = false;
  }

  close() {
    this.find = null;
    if (this.dialog.open) this.dialog.close();
    this.img.removeAttribute("src");
  }

  async copy(element) {
    const text = element.textContent;
    const done = await copyText(text, this.dialog);
    if (!done) {
      // Leave it selected, for the keyboard's own copy.
      const range = document.createRange();
      range.selectNodeContents(element);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    }
    this.copyStatus.textContent = done ? "Copied: " + text : "Selected: press Ctrl+C to copy.";
    clearTimeout(this.copyTimer);
    this.copyTimer = setTimeout(() => { this.copyStatus.textContent = ""; }, 4000);
  }
}

// Puts `text` on the clipboard: the asynchronous clipboard where the browser
// allows it, else a selected text area and the copy command (which works on
// file:// pages too). `host` must not be inert (the open dialog is the only
// part of the page that is not). Whether it worked.
async function copyText(text, host) {
  if (navigator.clipboard && navigator.clipboard.writeText) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (refused) {
      // Not allowed here: fall back.
    }
  }
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.cssText = "position:fixed;top:0;left:0;width:1px;height:1px;opacity:0;";
  host.appendChild(area);
  const before = document.activeElement;
  area.select();
  let done = false;
  try {
    done = document.execCommand("copy");
  } catch (refused) {
    done = false;
  }
  area.remove();
  if (before && before.focus) before.focus({ preventScroll: true });
  return done;
}
