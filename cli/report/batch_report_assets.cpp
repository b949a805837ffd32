#include "cli/report/batch_report_assets.h"

namespace zuzuviz::cli {

const char kReportStyle[] = R"CSS(
:root { color-scheme: light; --ink: #222226; --quiet: #64646c; --rule: #d8d8d4; --paper: #fcfcfa; }
* { box-sizing: border-box; }
body { margin: 24px; font: 14px/1.4 "DejaVu Sans", system-ui, sans-serif; color: var(--ink); background: var(--paper); }
h1 { font-size: 22px; margin: 0 0 4px; }
.settings, .summary, #shown { color: var(--quiet); margin: 0 0 4px; }
#controls { display: flex; flex-wrap: wrap; gap: 8px 20px; align-items: center; margin: 16px 0; }
#controls label { color: var(--quiet); }
#controls select, #controls input { font: inherit; margin-left: 6px; }
#controls input { width: 5em; }
table { border-collapse: collapse; width: 100%; }
th { text-align: left; font-weight: bold; color: var(--quiet); border-bottom: 2px solid var(--rule); padding: 6px 8px; }
td { border-bottom: 1px solid var(--rule); padding: 6px 8px; vertical-align: middle; }
td.name { max-width: 22em; overflow-wrap: anywhere; font-weight: bold; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.picture img { display: block; max-width: 160px; max-height: 120px; border: 1px solid var(--rule); background: #ecece9; }
.none { color: var(--quiet); font-style: italic; }
svg.spark { display: block; width: 160px; height: 40px; background: #fff; border: 1px solid var(--rule); }
.channels { display: block; color: var(--quiet); font-size: 12px; }
.red { color: #b3201f; } .green { color: #23802c; } .blue { color: #1b5f91; }
.badge { display: inline-block; padding: 1px 8px; border-radius: 9px; font-weight: bold; background: #e4e4e0; }
.badge.ok { background: #d8eed8; color: #1d5e24; }
.badge.low { background: #fbe7c0; color: #7a4b00; }
.badge.skipped { background: #e4e4e0; color: #505058; }
.badge.failed { background: #f6d2d0; color: #8a1714; }
.badge.cast, .cast-mark { background: #e8dcf4; color: #55307a; }
.cast-mark { display: inline-block; margin-left: 6px; padding: 0 6px; border-radius: 9px; font-size: 12px; font-weight: bold; }
.output { display: block; font-weight: normal; color: var(--quiet); font-size: 12px; }
.reason { display: block; color: var(--quiet); font-size: 12px; margin-top: 2px; }
.error { display: block; color: #8a1714; font-size: 12px; margin-top: 2px; overflow-wrap: anywhere; }
/* On a phone each file is a card: its name across the top, the pictures
   side by side, the figures below, with their headings beside them. */
@media (max-width: 640px) {
  body { margin: 12px; }
  table, tbody, tr, td { display: block; width: 100%; }
  thead { display: none; }
  tr { border-bottom: 2px solid var(--rule); padding: 8px 0; }
  tr[hidden] { display: none; }
  td { border: 0; padding: 3px 0; }
  td.name { max-width: none; }
  td.picture { display: inline-block; width: 49%; vertical-align: top; }
  td.picture img { max-width: 100%; height: auto; }
  svg.spark { width: 100%; max-width: 320px; }
  td.number { text-align: left; white-space: normal; }
  td.number::before { color: var(--quiet); display: inline-block; min-width: 4.5em; }
  td.number:nth-of-type(5)::before { content: "Black"; }
  td.number:nth-of-type(6)::before { content: "White"; }
  td.number:nth-of-type(7)::before { content: "Range"; }
}
)CSS";

const char kReportScript[] = R"JS(
(function () {
  'use strict';
  var body = document.querySelector('#files tbody');
  var rows = Array.prototype.slice.call(body.rows);
  var sort = document.getElementById('sort');
  var verdict = document.getElementById('verdict');
  var maxRange = document.getElementById('max-range');
  var shown = document.getElementById('shown');

  function range(row) {
    var text = row.getAttribute('data-range');
    return text === '' ? null : Number(text);
  }
  function given(a, b) { return Number(a.getAttribute('data-order')) - Number(b.getAttribute('data-order')); }
  function byName(a, b) { return a.getAttribute('data-name').localeCompare(b.getAttribute('data-name')) || given(a, b); }
  // Files without a range go last in either direction.
  function byRange(direction) {
    return function (a, b) {
      var ra = range(a), rb = range(b);
      if (ra === null || rb === null) return (ra === null) - (rb === null) || given(a, b);
      return direction * (ra - rb) || given(a, b);
    };
  }
  var orders = {
    given: given,
    name: byName,
    'range-up': byRange(1),
    'range-down': byRange(-1),
    verdict: function (a, b) {
      return a.getAttribute('data-verdict').localeCompare(b.getAttribute('data-verdict')) || given(a, b);
    }
  };
  function hasOption(select, value) {
    return Array.prototype.some.call(select.options, function (option) { return option.value === value; });
  }
  function limit() {
    var value = parseInt(maxRange.value, 10);
    return isNaN(value) ? null : value;
  }

  function apply() {
    rows.sort(orders[sort.value] || given);
    var most = limit();
    var count = 0;
    rows.forEach(function (row) {
      var r = range(row);
      var visible = (verdict.value === '' || row.getAttribute('data-verdict') === verdict.value) &&
                    (most === null || (r !== null && r <= most));
      row.hidden = !visible;
      if (visible) count += 1;
      body.appendChild(row);
    });
    shown.textContent = count + ' of ' + rows.length + ' shown';
    var state = new URLSearchParams();
    if (sort.value !== 'given') state.set('sort', sort.value);
    if (verdict.value !== '') state.set('verdict', verdict.value);
    if (most !== null) state.set('max', String(most));
    try { history.replaceState(null, '', '#' + state.toString()); } catch (e) { /* a page opened where history is closed */ }
  }

  var saved = new URLSearchParams(location.hash.slice(1));
  if (hasOption(sort, saved.get('sort'))) sort.value = saved.get('sort');
  if (saved.has('verdict') && hasOption(verdict, saved.get('verdict'))) verdict.value = saved.get('verdict');
  if (/^[0-9]{1,3}$/.test(saved.get('max') || '')) maxRange.value = saved.get('max');
  // The controls act at once; there is nothing to submit.
  document.getElementById('controls').addEventListener('submit', function (event) { event.preventDefault(); });
  sort.addEventListener('change', apply);
  verdict.addEventListener('change', apply);
  maxRange.addEventListener('input', apply);
  apply();
})();
)JS";

}  // namespace zuzuviz::cli
