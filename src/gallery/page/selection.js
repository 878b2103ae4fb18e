// Which finds the grid shows, and in what order: the filters of the view's
// state (the ranges of the filtered fields, both ends included; a piece of
// the code, any case), then its sort (ties keep the order found), then one
// card per family: the finds of one family (the same shape turned,
// mirrored, scaled, moved or recoloured: the record's `family`) are folded
// into the first of them in that order, which tells how many similar ones
// it holds; the family of the state's `family` shows them all, right after
// it. A find without a family is a family of its own.
import { FILTER_FIELDS, rangeKeys } from "./columns.js";

function passesRange(value, min, max) {
  if (min === null && max === null) return true;
  if (!Number.isFinite(value)) return false;
  return (min === null || value >= min) && (max === null || value <= max);
}

// Whether a find passes the filters of `state`.
function passesFilters(find, state, needle) {
  for (const f of FILTER_FIELDS) {
    const [min, max] = rangeKeys(f);
    if (!passesRange(find.values[f.key], state[min], state[max])) return false;
  }
  return needle === "" || find.codeLower.includes(needle);
}

// Numbers first, in the order asked for; a find without the number last.
function compareBy(field, descending) {
  const sign = descending ? -1 : 1;
  return (a, b) => {
    const x = a.values[field], y = b.values[field];
    const xok = Number.isFinite(x), yok = Number.isFinite(y);
    if (xok && yok && x !== y) return sign * (x - y);
    if (xok !== yok) return xok ? -1 : 1;
    return a.order - b.order;
  };
}

function familyOf(find) {
  const family = find.record.family;
  return typeof family === "string" && family !== "" ? family : null;
}

// The finds to show, from `finds` (in the order found) and the view's state:
// `shown`, the cards in their order; `passing`, how many finds pass the
// filters; `similar`, for the first find of each family of several, the key
// of that find and how many others of its family pass; `members`, the keys
// of the others shown after it (the open family's), and `openHead`, the key
// of its first find (null: every family folded).
export function selectFinds(finds, state) {
  const sorted = sortedFinds(finds, state);
  const heads = new Map();   // family -> its first find
  const similar = new Map();
  for (const find of sorted) {
    const family = familyOf(find);
    if (family === null) continue;
    const head = heads.get(family);
    if (!head) heads.set(family, find);
    else similar.set(head.key, (similar.get(head.key) || 0) + 1);
  }
  const shown = sorted.filter((find) => familyOf(find) === null || heads.get(familyOf(find)) === find);
  const members = new Set();
  const head = state.family === null ? undefined : heads.get(state.family);
  if (head) {
    const rest = sorted.filter((find) => find !== head && familyOf(find) === state.family);
    shown.splice(shown.indexOf(head) + 1, 0, ...rest);
    for (const find of rest) members.add(find.key);
  }
  return { shown, passing: sorted.length, similar, members, openHead: head ? head.key : null };
}

// The finds that pass the filters, in the order of the sort.
function sortedFinds(finds, state) {
  const needle = state.q.toLowerCase();
  const shown = finds.filter((find) => passesFilters(find, state, needle));
  const at = state.sort.lastIndexOf("-");
  const field = state.sort.slice(0, at);
  const descending = state.sort.slice(at + 1) === "desc";
  if (field === "found") {
    if (descending) shown.reverse();
  } else {
    shown.sort(compareBy(field, descending));
  }
  return shown;
}
