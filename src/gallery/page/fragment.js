// The view's state (sort, filters, open find) and its form in the URL
// fragment, so that a link or a reload brings the same view back:
//
//   #sort=dimension-desc&dmin=1.2&dmax=1.8&lmin=-0.5&lmax=0&q=wong&family=f3a1&find=aFISIIAWONGAR
//
// Every key may be left out; what is at its default (by worth, best first,
// no filter, every family folded, no find open) is left out when the page
// writes the fragment. `family` is the family whose similar finds are
// shown after its best one (selection.js).
// Unknown keys and values that do not parse are ignored. The sorts are the
// sortable fields' (columns.js), the ranges the filtered fields'.
import { FILTER_FIELDS, SORT_FIELDS, rangeKeys } from "./columns.js";

export const SORTS = ["found-asc", "found-desc", ...SORT_FIELDS.flatMap((f) => [`${f.key}-asc`, `${f.key}-desc`])];

export const RANGE_KEYS = FILTER_FIELDS.flatMap(rangeKeys);

// The page opens with the finds a person would hang on a wall first.
export const DEFAULT_SORT = SORTS.includes("worth-desc") ? "worth-desc" : "found-asc";

function defaultViewState() {
  const state = { sort: DEFAULT_SORT, q: "", family: null, find: null };
  for (const key of RANGE_KEYS) state[key] = null;
  return state;
}

// A finite number from text, else null ("" and "abc" are no bound).
export function parseBound(text) {
  if (text === null || text === undefined || String(text).trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

// The state a fragment ("#..." or "") stands for.
export function parseFragment(hash) {
  const state = defaultViewState();
  const params = new URLSearchParams(String(hash).replace(/^#/, ""));
  const sort = params.get("sort");
  if (SORTS.includes(sort)) state.sort = sort;
  for (const key of RANGE_KEYS) state[key] = parseBound(params.get(key));
  state.q = (params.get("q") || "").trim();
  state.family = params.get("family") || null;
  state.find = params.get("find") || null;
  return state;
}

// The fragment for a state, without the "#" ("" for the default view).
export function fragmentOf(state) {
  const parts = [];
  const put = (key, value) => parts.push(key + "=" + encodeURIComponent(value));
  if (state.sort !== DEFAULT_SORT) put("sort", state.sort);
  for (const key of RANGE_KEYS) if (state[key] !== null) put(key, String(state[key]));
  if (state.q) put("q", state.q);
  if (state.family) put("family", state.family);
  if (state.find) put("find", state.find);
  return parts.join("&");
}

export function sameViewState(a, b) {
  return fragmentOf(a) === fragmentOf(b);
}

// Whether two states pick and order the same finds (the open find aside).
export function sameSelection(a, b) {
  return fragmentOf({ ...a, find: null }) === fragmentOf({ ...b, find: null });
}
