// The plots above the grid, as inline SVG: histograms of the finds'
// numbers (HISTOGRAM_FIELDS: every find of the run in grey, kept or not,
// the ones shown bright, the filter's range shaded; the axis spans all
// finds so it stays put while one filters), and the search's funnel from the
// sources' summaries.
import { SUMMARY_FIELDS } from "./fields.js";
import { formatCount } from "./format.js";

const HIST_BINS = 32;
const PLOT_W = 320, PLOT_H = 150;

// A step of 1, 2 or 5 times a power of ten giving about `count` intervals.
function niceStep(span, count) {
  const raw = span / count;
  const magnitude = 10 ** Math.floor(Math.log10(raw));
  const norm = raw / magnitude;
  return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
}

// A domain [lo, hi] on round numbers around the values, and its tick step.
function niceDomain(values) {
  let min = Infinity, max = -Infinity;
  for (const v of values) { if (v < min) min = v; if (v > max) max = v; }
  if (!Number.isFinite(min)) { min = 0; max = 1; }
  if (max - min < 1e-9) { min -= 0.5; max += 0.5; }
  const step = niceStep(max - min, 5);
  return { lo: Math.floor(min / step) * step, hi: Math.ceil(max / step) * step, step };
}

// `weights` (one a value, or none for ones) counted into the bins.
function binCounts(values, lo, hi, weights) {
  const counts = new Array(HIST_BINS).fill(0);
  const width = (hi - lo) / HIST_BINS;
  values.forEach((v, i) => {
    counts[Math.min(HIST_BINS - 1, Math.max(0, Math.floor((v - lo) / width)))] += weights ? weights[i] : 1;
  });
  return counts;
}

// Decimals enough to tell ticks `step` apart.
function tickDecimals(step) {
  return Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
}

// Draws a histogram of `all` ({values, weights}: every find of the run)
// with `shown` (values) over it into `svg`; `range` is the filter's
// [min, max] (either null for open).
export function drawHistogram(svg, name, all, shown, range) {
  const m = { left: 34, right: 8, top: 8, bottom: 22 };
  const w = PLOT_W - m.left - m.right, h = PLOT_H - m.top - m.bottom;
  const { lo, hi, step } = niceDomain(all.values.concat(shown));
  const countsAll = binCounts(all.values, lo, hi, all.weights);
  const countsShown = binCounts(shown, lo, hi);
  const total = countsAll.reduce((a, b) => a + b, 0);
  const peak = Math.max(1, ...countsAll, ...countsShown);
  const x = (v) => m.left + ((v - lo) / (hi - lo)) * w;
  const y = (c) => m.top + h - (c / peak) * h;
  const barW = w / HIST_BINS;
  const decimals = tickDecimals(step);
  const binDecimals = tickDecimals((hi - lo) / HIST_BINS);
  const parts = [];

  if (range[0] !== null || range[1] !== null) {
    const a = Math.max(m.left, x(range[0] === null ? lo : range[0]));
    const b = Math.min(m.left + w, x(range[1] === null ? hi : range[1]));
    if (b > a) parts.push(`<rect class="band" x="${a}" y="${m.top}" width="${b - a}" height="${h}"/>`);
  }
  for (let i = 0; i < HIST_BINS; i++) {
    if (countsAll[i] === 0 && countsShown[i] === 0) continue;
    const from = (lo + i * (hi - lo) / HIST_BINS).toFixed(binDecimals);
    const to = (lo + (i + 1) * (hi - lo) / HIST_BINS).toFixed(binDecimals);
    const bx = m.left + i * barW + 0.5;
    parts.push(`<g><title>${from} to ${to}: ${countsShown[i]} shown of ${countsAll[i]}</title>` +
      (countsAll[i] ? `<rect class="all" x="${bx}" y="${y(countsAll[i])}" width="${barW - 1}" height="${y(0) - y(countsAll[i])}"/>` : "") +
      (countsShown[i] ? `<rect class="shown" x="${bx}" y="${y(countsShown[i])}" width="${barW - 1}" height="${y(0) - y(countsShown[i])}"/>` : "") +
      `</g>`);
  }
  parts.push(`<line class="axis" x1="${m.left}" y1="${y(0)}" x2="${m.left + w}" y2="${y(0)}"/>`);
  for (let t = lo; t <= hi + step / 2; t += step) {
    const label = (Math.abs(t) < step * 1e-6 ? 0 : t).toFixed(decimals);   // no "-0.0"
    parts.push(`<text x="${x(t)}" y="${PLOT_H - 6}" text-anchor="middle">${label}</text>`);
  }
  parts.push(`<text x="${m.left - 4}" y="${m.top + 8}" text-anchor="end">${peak}</text>`,
    `<text x="${m.left - 4}" y="${y(0)}" text-anchor="end">0</text>`);
  svg.innerHTML = parts.join("");
  svg.setAttribute("aria-label", `Histogram of ${name}: ${total} finds from ${lo.toFixed(decimals)} ` +
    `to ${hi.toFixed(decimals)}, ${shown.length} of them shown`);
}

// The funnel: candidates, what each test rejected, what was accepted (the
// counts of SUMMARY_FIELDS with a bar).
export function drawFunnel(svg, summary) {
  const bar = (f) => [f.label, f.rejected ? summary.rejected[f.key] : summary[f.key], f.funnel, f.title];
  const rows = ["total", "rejected", "accepted"].flatMap((role) => SUMMARY_FIELDS.filter((f) => f.funnel === role))
    .map(bar);
  const labelW = 70, valueW = 92, top = 4, pitch = (PLOT_H - top) / rows.length;
  const barMax = PLOT_W - labelW - valueW - 8;
  const total = Math.max(1, summary.candidates);
  const parts = rows.map(([label, value, kind, title], i) => {
    const yy = top + i * pitch;
    const share = value / total;
    const percent = summary.candidates ? ` (${(100 * share).toFixed(share < 0.1 ? 1 : 0)}%)` : "";
    const width = Math.max(value > 0 ? 1 : 0, Math.min(1, share) * barMax);
    return `<g data-row="${label}"><title>${title}: ${formatCount(value)}</title>` +
      `<text x="${labelW - 4}" y="${yy + pitch * 0.68}" text-anchor="end">${label}</text>` +
      `<rect class="bar ${kind}" x="${labelW}" y="${yy + 2}" width="${width}" height="${pitch - 5}"/>` +
      `<text class="value" x="${PLOT_W - 2}" y="${yy + pitch * 0.68}" text-anchor="end">${formatCount(value)}${percent}</text></g>`;
  });
  svg.innerHTML = parts.join("");
  svg.setAttribute("aria-label", `Search funnel over ${summary.sources} sources: ` +
    rows.map(([label, value]) => `${label} ${value}`).join(", "));
}
