// The grid of cards. Only the rows near the viewport are in the document
// (ten thousand cards with their images would make every change slow): the
// grid's height stands for all rows, and each card is placed at its row and
// column. Cards are links to their find's view, so Enter and a click open
// it and a middle click opens it in a new tab; arrows, Home and End move the
// focus from card to card. The first card of a family of similar finds
// says how many more it holds ("4 similar"): a click there, or "s" on the
// card, shows them after it, and again folds them.
import { CARD_FIELDS, element, fieldName } from "./columns.js";
import { formatFixed } from "./format.js";

const OVERSCAN_ROWS = 2;   // rows kept above and below the viewport

export class FindGrid {
  // `hrefOf(find)`: the link of a card; `onOpen(find)`: a card was chosen;
  // `topInset()`: how much of the viewport's top the sticky toolbar covers;
  // `onFamily(find)`: the similar finds of a card were asked for, or to fold;
  // `onMissing(find)`: a card's picture is not there (its find no longer
  // kept, most likely: its source is read again, and the card goes).
  constructor(element, { hrefOf, onOpen, topInset, onFamily, onMissing }) {
    this.el = element;
    this.hrefOf = hrefOf;
    this.onOpen = onOpen;
    this.onMissing = onMissing;
    this.topInset = topInset;
    this.onFamily = onFamily;
    this.finds = [];
    this.similar = new Map();      // key -> how many similar finds its card holds
    this.members = new Set();      // keys of the open family's finds shown after its first
    this.openHead = null;          // the key of that first one
    this.indexOfKey = new Map();
    this.cards = new Map();        // key -> card element in the document
    this.cols = 1;
    const css = getComputedStyle(document.documentElement);
    this.cardW = parseFloat(css.getPropertyValue("--card-w")) || 218;
    this.cardH = parseFloat(css.getPropertyValue("--card-h")) || 216;
    this.gap = parseFloat(css.getPropertyValue("--gap")) || 12;
    this.left = 0;
    this.frame = 0;

    element.addEventListener("click", (event) => this.clicked(event));
    element.addEventListener("keydown", (event) => this.keyed(event));
    window.addEventListener("scroll", () => this.requestRender(), { passive: true });
    new ResizeObserver(() => { this.layout(); this.render(); }).observe(element);
  }

  get pitchY() { return this.cardH + this.gap; }

  // Shows `finds` in their order. With `keepPlace` the find at the top of
  // the viewport stays where it is (new finds arriving while one looks).
  // `families`: the similar finds each card holds, the open family's finds
  // and the first of them (selectFinds' `similar`, `members`, `openHead`).
  setFinds(finds, keepPlace, families = {}) {
    const anchor = keepPlace ? this.anchor() : null;
    this.finds = finds;
    this.similar = families.similar || new Map();
    this.members = families.members || new Set();
    this.openHead = families.openHead || null;
    this.indexOfKey = new Map(finds.map((find, i) => [find.key, i]));
    this.layout();
    if (anchor && this.indexOfKey.has(anchor.key)) {
      const row = Math.floor(this.indexOfKey.get(anchor.key) / this.cols);
      const y = this.gridTop() + row * this.pitchY - anchor.offset;
      if (Math.abs(y - window.scrollY) >= 1) window.scrollTo(window.scrollX, y);
    }
    this.render();
  }

  // The first find of the first row whose top is in sight, below the
  // toolbar (a row partly under it is not the one the eye is on), and how
  // far below the viewport's top its row starts; none above the grid.
  anchor() {
    const top = window.scrollY + this.topInset() - this.gridTop();
    if (top <= 0 || this.finds.length === 0) return null;
    const row = Math.ceil(top / this.pitchY);
    const index = Math.min(row * this.cols, this.finds.length - 1);
    return { key: this.finds[index].key, offset: this.gridTop() + row * this.pitchY - window.scrollY };
  }

  gridTop() { return this.el.getBoundingClientRect().top + window.scrollY; }

  // Columns for the grid's width, and the height for all rows.
  layout() {
    const width = this.el.clientWidth;
    const pitchX = this.cardW + this.gap;
    this.cols = Math.max(1, Math.floor((width + this.gap) / pitchX));
    this.left = Math.max(0, Math.floor((width - (this.cols * pitchX - this.gap)) / 2));
    const rows = Math.ceil(this.finds.length / this.cols);
    this.el.style.height = Math.max(0, rows * this.pitchY - this.gap) + "px";
  }

  // The first scroll position that puts the grid's top under the toolbar.
  scrollToStart() {
    const y = this.gridTop() - this.topInset() - this.gap;
    if (window.scrollY > y) window.scrollTo(window.scrollX, Math.max(0, y));
  }

  requestRender() {
    if (!this.frame) this.frame = requestAnimationFrame(() => { this.frame = 0; this.render(); });
  }

  // Puts in the document the cards of the rows near the viewport, in the
  // order shown (so Tab goes from card to card), and takes out the others;
  // a card that has the focus stays.
  render() {
    const n = this.finds.length;
    const viewTop = -this.el.getBoundingClientRect().top;
    const fromRow = Math.max(0, Math.floor(viewTop / this.pitchY) - OVERSCAN_ROWS);
    const toRow = Math.max(OVERSCAN_ROWS, Math.floor((viewTop + window.innerHeight) / this.pitchY) + OVERSCAN_ROWS);
    const first = Math.min(n, fromRow * this.cols);
    const last = Math.min(n, (toRow + 1) * this.cols);   // one past

    const wanted = [];
    for (let i = first; i < last; i++) wanted.push(i);
    const active = document.activeElement;
    const activeKey = active && active.parentNode === this.el ? active.dataset.key : null;
    const activeIndex = activeKey ? this.indexOfKey.get(activeKey) : undefined;
    if (activeIndex !== undefined && (activeIndex < first || activeIndex >= last)) {
      if (activeIndex < first) wanted.unshift(activeIndex); else wanted.push(activeIndex);
    }

    const keep = new Set(wanted.map((i) => this.finds[i].key));
    for (const [key, card] of this.cards) {
      if (!keep.has(key)) { card.remove(); this.cards.delete(key); }
    }
    let next = this.el.firstChild;
    for (const i of wanted) {
      const find = this.finds[i];
      let card = this.cards.get(find.key);
      if (!card) {
        card = this.makeCard(find);
        this.cards.set(find.key, card);
      }
      this.place(card, find, i);
      if (card === next) next = next.nextSibling; else this.el.insertBefore(card, next);
    }
    if (activeKey) {
      const card = this.cards.get(activeKey);
      if (card && document.activeElement !== card) card.focus({ preventScroll: true });
      else if (!card) this.el.focus({ preventScroll: true });
    }
  }

  makeCard(find) {
    const rec = find.record;
    const card = document.createElement("a");
    card.className = "card";
    card.dataset.key = find.key;
    card.dataset.code = find.code;
    card.dataset.label = [find.code, ...CARD_FIELDS.map((f) =>
      `${fieldName(f)} ${formatFixed(find.values[f.key], 4)}`)].join(", ");
    const img = document.createElement("img");
    img.loading = "lazy";
    img.decoding = "async";
    img.width = 200;
    img.height = 150;
    img.alt = `Attractor ${find.code}`;
    img.addEventListener("error", () => {
      img.classList.add("broken");
      if (this.onMissing) this.onMissing(find);
    }, { once: true });
    img.src = rec.thumb || `thumbs/${find.code}.png`;
    const code = document.createElement("span");
    code.className = "code mono";
    code.textContent = find.code;
    const nums = document.createElement("span");
    nums.className = "nums";
    nums.append(...CARD_FIELDS.map((f) => labelled(`${f.card} `, f.key, formatFixed(find.values[f.key], 3), f.label)));
    const similar = document.createElement("span");
    similar.className = "similar";
    similar.hidden = true;
    const seq = document.createElement("span");
    seq.className = "seq";
    card.append(img, code, nums, similar, seq);
    return card;
  }

  // Where a card goes for the i-th find shown, its link and its number.
  place(card, find, i) {
    const x = this.left + (i % this.cols) * (this.cardW + this.gap);
    const y = Math.floor(i / this.cols) * this.pitchY;
    const transform = `translate(${x}px, ${y}px)`;
    if (card.style.transform !== transform) card.style.transform = transform;
    const href = this.hrefOf(find);
    if (card.getAttribute("href") !== href) card.setAttribute("href", href);
    const seq = "#" + (find.order + 1);
    if (card.lastChild.textContent !== seq) card.lastChild.textContent = seq;
    // Its family: how many similar finds it holds, folded or shown after it.
    const count = this.similar.get(find.key) || 0;
    const open = count > 0 && find.key === this.openHead;
    const text = count === 0 ? "" : `${open ? "−" : "+"}${count} similar`;
    const badge = card.querySelector(".similar");
    if (badge.textContent !== text) badge.textContent = text;
    badge.hidden = count === 0;
    badge.title = count === 0 ? "" : open ? "Fold the similar finds (s)" : "Show the similar finds after this one (s)";
    card.classList.toggle("member", this.members.has(find.key));
    card.classList.toggle("family-open", open);
    const label = card.dataset.label + (count ? `, ${count} similar ${open ? "shown after it" : "folded"}` : "") +
      (this.members.has(find.key) ? ", similar to the one before" : "");
    if (card.getAttribute("aria-label") !== label) card.setAttribute("aria-label", label);
  }

  clicked(event) {
    const card = event.target.closest(".card");
    if (!card || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    const index = this.indexOfKey.get(card.dataset.key);
    if (index === undefined) return;
    event.preventDefault();
    if (event.target.closest(".similar")) this.onFamily(this.finds[index]);
    else this.onOpen(this.finds[index]);
  }

  keyed(event) {
    const card = event.target.closest(".card");
    if (!card || event.altKey || event.ctrlKey || event.metaKey) return;
    const index = this.indexOfKey.get(card.dataset.key);
    if (index === undefined) return;
    const steps = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -this.cols, ArrowDown: this.cols };
    let target;
    if (event.key in steps) target = index + steps[event.key];
    else if (event.key === "Home") target = 0;
    else if (event.key === "End") target = this.finds.length - 1;
    else if (event.key === "s" && (this.similar.has(card.dataset.key) || this.members.has(card.dataset.key))) {
      event.preventDefault();
      this.onFamily(this.finds[index]);
      return;
    } else return;
    event.preventDefault();
    this.focusIndex(Math.max(0, Math.min(this.finds.length - 1, target)));
  }

  // Scrolls the card of the key's find into view (no further than needed)
  // and gives it the focus. False when the find is not shown.
  focusKey(key) {
    const index = this.indexOfKey.get(key);
    if (index === undefined) return false;
    this.focusIndex(index);
    return true;
  }

  focusIndex(index) {
    const top = this.gridTop() + Math.floor(index / this.cols) * this.pitchY;
    const viewTop = window.scrollY + this.topInset() + this.gap;
    const viewBottom = window.scrollY + window.innerHeight - this.gap;
    if (top < viewTop) window.scrollTo(window.scrollX, top - this.topInset() - this.gap);
    else if (top + this.cardH > viewBottom) window.scrollTo(window.scrollX, top + this.cardH + this.gap - window.innerHeight);
    this.render();
    const card = this.cards.get(this.finds[index].key);
    if (card) card.focus({ preventScroll: true });
  }
}

// "<label><b>value</b>" with a title, for the numbers on a card; the value
// says its field in data-field.
function labelled(label, key, value, title) {
  const span = document.createElement("span");
  span.title = title;
  const b = document.createElement("b");
  b.dataset.field = key;
  b.textContent = value;
  span.append(label, b);
  return span;
}
