// Which finds the grid shows, and in what order: the filters of the view's
// state (the ranges of the filtered fields, both ends included; a piece of
// the code, any case), then its sort. Ties keep the order found.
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

// The finds to show, from `finds` (in the order found) and the view's state.
export function selectFinds(finds, state) {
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
