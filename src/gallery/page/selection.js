// Which finds the grid shows, and in what order: the filters of the view's
// state (ranges of dimension and Lyapunov exponent, both ends included; a
// piece of the code, any case), then its sort. Ties keep the order found.
"use strict";

function passesRange(value, min, max) {
  if (min === null && max === null) return true;
  if (!Number.isFinite(value)) return false;
  return (min === null || value >= min) && (max === null || value <= max);
}

// Whether a find passes the filters of `state`.
function passesFilters(find, state, needle) {
  return passesRange(find.dimension, state.dmin, state.dmax) &&
    passesRange(find.lyapunov, state.lmin, state.lmax) &&
    (needle === "" || find.codeLower.includes(needle));
}

// Numbers first, in the order asked for; a find without the number last.
function compareBy(field, descending) {
  const sign = descending ? -1 : 1;
  return (a, b) => {
    const x = a[field], y = b[field];
    const xok = Number.isFinite(x), yok = Number.isFinite(y);
    if (xok && yok && x !== y) return sign * (x - y);
    if (xok !== yok) return xok ? -1 : 1;
    return a.order - b.order;
  };
}

// The finds to show, from `finds` (in the order found) and the view's state.
function selectFinds(finds, state) {
  const needle = state.q.toLowerCase();
  const shown = finds.filter((find) => passesFilters(find, state, needle));
  const [field, direction] = state.sort.split("-");
  const descending = direction === "desc";
  if (field === "found") {
    if (descending) shown.reverse();
  } else {
    shown.sort(compareBy(field, descending));
  }
  return shown;
}
