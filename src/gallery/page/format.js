// How the page writes numbers, records and the commands that reproduce a find.
import { FILM_FOLDER, FIND_FIELDS, POSTER_FOLDER } from "./fields.js";

// A number for a card: fixed decimals, ASCII minus, "–" for none.
export function formatFixed(value, decimals) {
  return Number.isFinite(value) ? value.toFixed(decimals) : "–";
}

// A count with thousands separators (1,234,567).
export function formatCount(value) {
  return Number.isFinite(value) ? Math.round(value).toLocaleString("en-US") : "–";
}

// Digits grouped by thousands (1,234,567), for whole numbers carried as
// text (a seed of 64 bits, which a double cannot hold).
function groupDigits(digits) {
  return digits.replace(/\B(?=(\d{3})+$)/g, ",");
}

// A measured number to the 4 figures it means (1.300, -0.3167, 0.009902);
// from 10,000 on, to the whole number, grouped.
export function formatFigures(value) {
  if (!Number.isFinite(value)) return "–";
  if (value === 0) return "0";
  return Math.abs(value) >= 10000 ? formatCount(value) : value.toPrecision(4);
}

// A record's value for the large view: a measured number (a real) to 4
// figures, whole numbers of five or more digits grouped, a seed too (the
// data carry it as a string of digits), other numbers as the program wrote
// them.
function formatValue(value, kind) {
  if (kind === "seed" && typeof value === "string" && /^\d+$/.test(value)) {
    return value.length >= 5 ? groupDigits(value) : value;
  }
  if (kind === "real" && typeof value === "number") return formatFigures(value);
  if (typeof value === "number") {
    if (Number.isInteger(value) && Math.abs(value) >= 10000) return formatCount(value);
    return String(value);
  }
  if (value === "" || value === null || value === undefined) return "–";
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

// [label, text, full] rows for every field of a record: the program's
// fields in the order of the large view (FIND_FIELDS), then any others under
// their own names; `full` is a number rounded to 4 figures as the catalogue
// has it, else "".
export function recordRows(record) {
  const rows = [];
  const named = new Set();
  for (const field of FIND_FIELDS) {
    named.add(field.key);
    if (!(field.key in record)) continue;
    const value = record[field.key];
    const text = formatValue(value, field.kind);
    const rounded = field.kind === "real" && typeof value === "number" && text !== String(value);
    rows.push([field.label, text, rounded ? String(value) : ""]);
  }
  for (const key of Object.keys(record)) {
    if (!named.has(key)) rows.push([key, formatValue(record[key]), ""]);
  }
  return rows;
}

// A seed as the data give it: a string of digits, or a number (the data
// scripts of older versions, exact only up to 2^53). "" when neither.
function seedText(value) {
  if (typeof value === "string" && /^\d+$/.test(value)) return value;
  if (Number.isInteger(value) && value >= 0) return String(value);
  return "";
}

// The commands that reproduce a find: the search's own run of it, and a
// poster of it, each run by the program as it can be run (run.program: its
// installed name, or the path it was run by; older data have none, and ran
// it by its name). The program gives the inspect command as a template in
// run.inspect ("ifs-search inspect {code} --seed {seed} --stream {stream}"
// and the run's picks), which gets the find's own code, seed (else its
// run's) and stream; older data give the picks alone, in run.inspect_args.
// With `next`, the find shown after it, also the film from one to the
// other. Both are run in the gallery's folder and take the finds' own
// numbers from it (--from .), as the page shows them.
export function reproduceCommands(find, next = null) {
  const rec = find.record;
  const run = find.run;
  const program = typeof run.program === "string" && run.program ? run.program : "ifs-search";
  const template = typeof run.inspect === "string" ? run.inspect :
    `${program} inspect {code} --seed {seed} --stream {stream}` +
    (typeof run.inspect_args === "string" ? run.inspect_args : "");
  const values = { code: rec.code, seed: seedText(rec.seed) || seedText(run.seed), stream: rec.stream };
  return {
    inspect: template.replace(/\{(code|seed|stream)\}/g, (all, key) => String(values[key])),
    render: `${program} render ${rec.code} --from . -o ${POSTER_FOLDER}/${rec.code}.png`,
    film: next ? `${program} film ${rec.code} ${next.code} --from . -o ${FILM_FOLDER}/${rec.code}-${next.code}.mp4` : "",
  };
}

// "12:03:04" for a Date.
export function formatClock(date) {
  return date.toLocaleTimeString("en-GB", { hour12: false });
}
