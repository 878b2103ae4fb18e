// What the page does with the fields of a find and the counts of a run,
// as the program declares them (fields.js, written by the build): the
// numbers it reads from each find, the sorts, the range filters (each with
// its keys in the fragment, "dmin" and "dmax" for filter "d"), the
// histograms and the numbers on a card; and the toolbar's and the plots'
// controls made from them. A field added to the program's declaration
// shows up here without an edit.
import { FIND_FIELDS } from "./fields.js";

export const SORT_FIELDS = FIND_FIELDS.filter((f) => f.sort);
export const FILTER_FIELDS = FIND_FIELDS.filter((f) => f.filter);
export const HISTOGRAM_FIELDS = FIND_FIELDS.filter((f) => f.histogram);
export const CARD_FIELDS = FIND_FIELDS.filter((f) => f.card);
// The numbers every find carries for the sorts, filters, plots and cards.
const NUMBER_FIELDS = FIND_FIELDS.filter((f) => f.sort || f.filter || f.histogram || f.card);

// A field's name in a sentence, and in the toolbar.
export function fieldName(field) { return field.name || field.label.toLowerCase(); }
function fieldShort(field) { return field.short || field.label; }

// The keys of a filter's range in the view's state and the fragment.
export function rangeKeys(field) { return [field.filter + "min", field.filter + "max"]; }

// {key: number, or NaN where the record has none} for NUMBER_FIELDS.
export function numbersOf(record) {
  const values = {};
  for (const f of NUMBER_FIELDS) values[f.key] = typeof record[f.key] === "number" ? record[f.key] : NaN;
  return values;
}

export function element(tag, attributes, ...children) {
  const el = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) el.setAttribute(name, value);
  el.append(...children);
  return el;
}

// The sort's options and a range filter for each filtered field, into the
// toolbar: `select` is the sort's, `after` the element the ranges follow.
export function buildToolbar(select, after) {
  const option = (value, text) => element("option", { value }, text);
  select.replaceChildren(option("found-asc", "Order found"), option("found-desc", "Order found, latest first"),
    ...SORT_FIELDS.flatMap((f) => [option(`${f.key}-asc`, `${fieldShort(f)}, low to high`),
      option(`${f.key}-desc`, `${fieldShort(f)}, high to low`)]));
  const groups = FILTER_FIELDS.map((f) => {
    const [min, max] = rangeKeys(f);
    const input = (id, placeholder, end) => element("input", { id, type: "number", step: "any", inputmode: "decimal",
      placeholder, "aria-label": `${f.label} ${end}` });
    return element("div", { class: "field", role: "group", "aria-labelledby": `${f.filter}-label` },
      element("span", { id: `${f.filter}-label` }, fieldShort(f)),
      element("span", { class: "range" }, input(min, "from", "from"), element("span", { "aria-hidden": "true" }, "–"),
        input(max, "to", "to")));
  });
  after.after(...groups);
}

// A figure with a histogram for each field that has one, before `before`.
export function buildHistograms(before) {
  before.before(...HISTOGRAM_FIELDS.map((f) => {
    // The parser puts the <svg> in its own namespace.
    const holder = document.createElement("div");
    holder.innerHTML = '<svg class="hist" viewBox="0 0 320 150" role="img"></svg>';
    const svg = holder.firstChild;
    svg.id = `hist-${f.key}`;
    return element("figure", {}, element("figcaption", {}, `${f.label} `,
      element("small", {}, "(all finds; shown ones bright)")), svg);
  }));
}
