// How the page writes numbers, records and the commands that reproduce a find.
"use strict";

// A number for a card: fixed decimals, ASCII minus, "–" for none.
function formatFixed(value, decimals) {
  return Number.isFinite(value) ? value.toFixed(decimals) : "–";
}

// A count with thousands separators (1,234,567).
function formatCount(value) {
  return Number.isFinite(value) ? Math.round(value).toLocaleString("en-US") : "–";
}

// A record's value as it stands in the catalogue: numbers in full (as the
// program wrote them), whole numbers of five or more digits grouped.
function formatValue(value) {
  if (typeof value === "number") {
    if (Number.isInteger(value) && Math.abs(value) >= 10000) return formatCount(value);
    return String(value);
  }
  if (value === "" || value === null || value === undefined) return "–";
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}

// The record's fields in the order the large view lists them, with their
// labels; fields not named here follow under their own names.
const RECORD_FIELDS = [
  ["code", "Code"],
  ["dimension", "Correlation dimension"],
  ["lyapunov", "Lyapunov exponent"],
  ["candidate", "Candidate"],
  ["iterations", "Iterations"],
  ["seed", "Seed"],
  ["stream", "Random stream"],
  ["job", "Job"],
  ["file", "PCX file"],
  ["png", "PNG"],
  ["thumb", "Thumbnail"],
];

// [label, text] rows for every field of a record.
function recordRows(record) {
  const rows = [];
  const named = new Set();
  for (const [key, label] of RECORD_FIELDS) {
    named.add(key);
    if (key in record) rows.push([label, formatValue(record[key])]);
  }
  for (const key of Object.keys(record)) {
    if (!named.has(key)) rows.push([key, formatValue(record[key])]);
  }
  return rows;
}

// The commands that reproduce a find: the search's own run of it, and a
// poster of it. The seed is the find's, else its run's; a run with picks
// gives them in run.inspect_args (" --min-dimension X --max-lyapunov Y"),
// which inspect needs to play its stream again.
function reproduceCommands(find) {
  const rec = find.record;
  const seed = Number.isFinite(rec.seed) ? rec.seed : find.run.seed;
  const picks = typeof find.run.inspect_args === "string" ? find.run.inspect_args : "";
  return {
    inspect: `ifs-search inspect ${rec.code} --seed ${seed} --stream ${rec.stream}${picks}`,
    render: `ifs-search render ${rec.code} -o ${rec.code}.png`,
  };
}

// "12:03:04" for a Date.
function formatClock(date) {
  return date.toLocaleTimeString("en-GB", { hour12: false });
}
