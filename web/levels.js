// The levels page: a histogram with black, midtone and white handles and
// output handles, for the three channels together (a master curve over
// each channel's own levels) or one at a time; the toolbox's automatic
// points; pickers, a clipping view, undo; and a preview of every change
// computed by the server on a small copy of the picture, with crops of full
// resolution at 1:1.  The server holds the pictures; this page only ever
// names them by their number.
'use strict';

(function () {
  var CHANNELS = ['red', 'green', 'blue'];
  var COLOURS = { red: [214, 39, 40], green: [44, 160, 44], blue: [31, 119, 180], all: [70, 70, 78] };
  // Canvas layout in CSS pixels: the plot, the input handles under it, then
  // the output bar and its handles.
  var PAD = 10, PLOT_TOP = 8, PLOT_BOTTOM = 166, INPUT_Y = 168, BAR_TOP = 196, BAR_BOTTOM = 206, OUTPUT_Y = 208;
  var WIDTH = 512, HEIGHT = 236;
  var HANDLE = 7;
  var HISTORY_STEPS = 200;
  var NOT_RUNNING = 'the zuzuviz serve process is not running (start it again and reload)';
  var STORAGE_PREFIX = 'zuzuviz-levels:';

  var $ = function (id) { return document.getElementById(id); };
  var all = function (selector) { return Array.prototype.slice.call(document.querySelectorAll(selector)); };
  var canvas = $('histogram');
  var context = canvas.getContext('2d');
  var stage = $('stage');
  var files = [];
  var current = -1;
  var channel = 'all';
  var perFile = {};  // index -> state, kept while switching pictures
  var state = null;

  function clamp(value, low, high) { return Math.min(high, Math.max(low, value)); }
  function round2(value) { return Math.round(value * 100) / 100; }
  function currentFile() { return current >= 0 ? files[current] : null; }
  function editable() { var file = currentFile(); return !!(file && !file.error && state); }
  // Grey, with or without alpha: one channel to edit.
  function isGrey() { var file = currentFile(); return !!(file && file.channels <= 2); }

  function say(text, kind) {
    var status = $('status');
    status.textContent = text;
    status.className = kind || '';
  }

  // ---- the server ------------------------------------------------------
  // A request that never got an answer means the server is gone: every
  // action says so in the same words.
  function send(path, body) {
    var options = { credentials: 'same-origin', cache: 'no-store' };
    if (body !== undefined) {
      options.method = 'POST';
      options.headers = { 'Content-Type': 'application/json' };
      options.body = JSON.stringify(body);
    }
    return fetch(path, options).catch(function () { throw new Error(NOT_RUNNING); });
  }
  function refusal(response) {
    return response.json().catch(function () { return {}; }).then(function (json) {
      throw new Error(json.error || ('the server answered ' + response.status));
    });
  }
  function api(path, body) {
    return send(path, body).then(function (response) {
      if (!response.ok) return refusal(response);
      return response.json();
    });
  }
  // A picture answer: the JPEG as an object URL, and the figures of its
  // header when it has them.
  function pictureAnswer(path, body) {
    return send(path, body).then(function (response) {
      if (!response.ok) return refusal(response);
      var header = response.headers.get('X-Zuzuviz-Preview');
      var figures = header ? JSON.parse(header) : {};
      return response.blob().then(function (blob) {
        figures.image = URL.createObjectURL(blob);
        return figures;
      }, function () { throw new Error(NOT_RUNNING); });
    });
  }

  // ---- levels, layers and edits ---------------------------------------
  // An edit is what the user has set: the channels' own levels (or the
  // automatic points in their place) and the master levels over them.
  function identity() { return { black: 0, white: 255, gamma: 1, outputBlack: 0, outputWhite: 255 }; }
  function isIdentity(l) {
    return l.black === 0 && l.white === 255 && l.gamma === 1 && l.outputBlack === 0 && l.outputWhite === 255;
  }
  var WHITE_BALANCES = ['none', 'auto', 'grey-world', 'white-patch'];
  var GAMMAS = ['two-ramp', 'auto'];
  function freshAuto() {
    return { mode: 'combined', clipBlack: 0.5, clipWhite: 0.5, whiteBalance: 'none', gamma: 'two-ramp' };
  }
  function freshEdit() {
    return { source: 'levels', levels: { red: identity(), green: identity(), blue: identity() }, master: identity(),
             auto: freshAuto() };
  }
  // Auto's settings as an older page kept them: without white balance or
  // gamma, which were then none and the two ramps.
  function completeAuto(auto) {
    if (auto && auto.whiteBalance === undefined) auto.whiteBalance = 'none';
    if (auto && auto.gamma === undefined) auto.gamma = 'two-ramp';
    return auto;
  }
  function copy(value) { return JSON.parse(JSON.stringify(value)); }
  function same(a, b) { return JSON.stringify(a) === JSON.stringify(b); }
  function freshState() {
    return { edit: freshEdit(),
             form: { mode: 'combined', clipBlack: '0.5', clipWhite: '0.5', whiteBalance: 'none', gamma: 'two-ramp' },
             undo: [], redo: [], gesture: null, notice: '',
             before: null, after: null, points: null, pointsFor: null, curves: null, clipped: null,
             answerRecipe: null, beforePixels: null, afterPixels: null };
  }

  function recipe(edit) {
    var sent = { source: edit.source, levels: edit.levels, auto: edit.auto };
    if (!isIdentity(edit.master)) sent.master = edit.master;
    return sent;
  }
  function autoKey(auto) { return JSON.stringify(auto); }
  // The points Auto found at the edit's settings, once the server said.
  function autoPoints() {
    return state.points && state.pointsFor === autoKey(state.edit.auto) ? state.points : null;
  }
  function levelsOfPoints(pair) {
    if (!(pair[0] < pair[1])) return identity();
    return { black: pair[0], white: pair[1], gamma: 1, outputBlack: 0, outputWhite: 255 };
  }
  // The levels a channel's own layer stands for (Auto's as levels at its
  // points), or null while Auto's points are not known yet.
  function channelLayer(c) {
    var edit = state.edit;
    if (edit.source !== 'auto') return edit.levels[c];
    var points = autoPoints();
    return points ? levelsOfPoints(points[c]) : null;
  }
  function shownLayer() {
    if (!state) return identity();
    return (channel === 'all' ? state.edit.master : channelLayer(channel)) || identity();
  }
  function luminanceAuto(edit) { return edit.source === 'auto' && edit.auto.mode === 'luminance'; }

  // The channels' own layer as levels: Auto's curves become levels at its
  // points.  False while the points are not known.
  function channelsAsLevels(edit) {
    if (edit.source !== 'auto') return true;
    var points = autoPoints();
    if (!points) return false;
    if (edit.auto.mode === 'luminance') {
      state.notice = 'Luminance Auto became channel levels at its points: brightness is no longer kept.';
    } else if (edit.auto.whiteBalance !== 'none' || edit.auto.gamma === 'auto') {
      state.notice = 'Auto became channel levels at its points: its ' +
        (edit.auto.whiteBalance !== 'none' ? 'white balance' + (edit.auto.gamma === 'auto' ? ' and gamma are' : ' is')
                                           : 'gamma is') + ' no longer applied.';
    }
    CHANNELS.forEach(function (c) { edit.levels[c] = levelsOfPoints(points[c]); });
    edit.source = 'levels';
    return true;
  }
  // The layer an edit of the shown handles changes, made editable first.
  // A master edit goes over Auto's curves and keeps them, except over
  // luminance Auto, which is no per-channel curve a master can follow.
  function editableLayer(edit) {
    if (channel !== 'all' || luminanceAuto(edit)) {
      if (!channelsAsLevels(edit)) return null;
    }
    return channel === 'all' ? edit.master : edit.levels[channel];
  }

  // Every change of an edit goes through here: one step of history for
  // each gesture (a whole drag is one), kept across reloads, then shown.
  function change(gesture, apply) {
    if (!editable()) return false;
    var before = copy(state.edit);
    var notice = state.notice;
    if (apply(state.edit) === false || same(before, state.edit)) {
      state.edit = before;
      state.notice = notice;
      return false;
    }
    if (!gesture || gesture !== state.gesture) {
      state.undo.push(before);
      if (state.undo.length > HISTORY_STEPS) state.undo.shift();
      state.redo = [];
    }
    state.gesture = gesture || null;
    edited();
    return true;
  }
  function edited() {
    remember();
    refresh();
  }
  function undo() {
    if (!editable() || state.undo.length === 0) return;
    state.redo.push(copy(state.edit));
    state.edit = state.undo.pop();
    state.gesture = null;
    state.notice = '';
    edited();
  }
  function redo() {
    if (!editable() || state.redo.length === 0) return;
    state.undo.push(copy(state.edit));
    state.edit = state.redo.pop();
    state.gesture = null;
    edited();
  }

  // ---- edits kept across reloads --------------------------------------
  function storageKey(file) {
    return STORAGE_PREFIX + [file.name, file.width + 'x' + file.height, file.bits, file.channels,
                             file.bytes || '', file.modified || ''].join(':');
  }
  function validLevels(l) {
    return !!l && ['black', 'white', 'gamma', 'outputBlack', 'outputWhite'].every(function (name) {
      return typeof l[name] === 'number' && isFinite(l[name]);
    }) && l.black >= 0 && l.black < l.white && l.white <= 255 && l.gamma >= 0.1 && l.gamma <= 10 &&
      l.outputBlack >= 0 && l.outputBlack <= 255 && l.outputWhite >= 0 && l.outputWhite <= 255;
  }
  function validEdit(edit) {
    return !!edit && (edit.source === 'levels' || edit.source === 'auto') && !!edit.levels &&
      CHANNELS.every(function (c) { return validLevels(edit.levels[c]); }) && validLevels(edit.master) &&
      !!edit.auto && ['combined', 'per-channel', 'luminance'].indexOf(edit.auto.mode) >= 0 &&
      validClip(edit.auto.clipBlack) && validClip(edit.auto.clipWhite) &&
      WHITE_BALANCES.indexOf(edit.auto.whiteBalance) >= 0 && GAMMAS.indexOf(edit.auto.gamma) >= 0;
  }
  function validClip(value) { return typeof value === 'number' && value >= 0 && value <= 50; }
  function remember() {
    var file = currentFile();
    if (!file || !state) return;
    try {
      window.localStorage.setItem(storageKey(file), JSON.stringify({ edit: state.edit, form: state.form }));
    } catch (ignored) {
      // A browser that keeps nothing: the edits last as long as the page.
    }
  }
  function recall(file, into) {
    try {
      var kept = JSON.parse(window.localStorage.getItem(storageKey(file)) || 'null');
      if (kept && kept.edit) completeAuto(kept.edit.auto);
      if (kept && validEdit(kept.edit)) into.edit = kept.edit;
      if (kept && kept.form && ['combined', 'per-channel', 'luminance'].indexOf(kept.form.mode) >= 0) {
        completeAuto(kept.form);
        into.form = { mode: kept.form.mode, clipBlack: String(kept.form.clipBlack),
                      clipWhite: String(kept.form.clipWhite),
                      whiteBalance: WHITE_BALANCES.indexOf(kept.form.whiteBalance) >= 0 ? kept.form.whiteBalance : 'none',
                      gamma: kept.form.gamma === 'auto' ? 'auto' : 'two-ramp' };
      }
    } catch (ignored) {
      // Nothing kept, or something this page did not write.
    }
  }

  // ---- the handles -----------------------------------------------------
  function midtoneShare(gamma) { return Math.pow(0.5, gamma); }
  function gammaOfShare(share) {
    share = clamp(share, 0.01, 0.99);
    return round2(clamp(Math.log(share) / Math.log(0.5), 0.1, 10));
  }
  function midtonePosition(l) { return l.black + (l.white - l.black) * midtoneShare(l.gamma); }
  function xOf(value) { return PAD + (value / 255) * (WIDTH - 2 * PAD); }
  function valueOf(x) { return clamp((x - PAD) / (WIDTH - 2 * PAD) * 255, 0, 255); }

  var HANDLE_NAMES = ['black', 'midtone', 'white', 'outputBlack', 'outputWhite'];
  function handles() {
    var l = shownLayer();
    return {
      black: { x: xOf(l.black), y: INPUT_Y, now: l.black, min: 0, max: l.white - 1 },
      midtone: { x: xOf(midtonePosition(l)), y: INPUT_Y, now: midtonePosition(l), min: l.black, max: l.white,
                 text: 'gamma ' + l.gamma.toFixed(2) },
      white: { x: xOf(l.white), y: INPUT_Y, now: l.white, min: l.black + 1, max: 255 },
      outputBlack: { x: xOf(l.outputBlack), y: OUTPUT_Y, now: l.outputBlack, min: 0, max: 255 },
      outputWhite: { x: xOf(l.outputWhite), y: OUTPUT_Y, now: l.outputWhite, min: 0, max: 255 }
    };
  }

  // Moves a handle to a level (fractional while dragging the midtone).
  function setHandle(name, value, gesture) {
    return change(gesture, function (edit) {
      var l = editableLayer(edit);
      if (!l) return false;
      var level = Math.round(clamp(value, 0, 255));
      if (name === 'black') l.black = Math.min(level, l.white - 1);
      else if (name === 'white') l.white = Math.max(level, l.black + 1);
      else if (name === 'midtone') l.gamma = gammaOfShare((value - l.black) / (l.white - l.black));
      else l[name] = level;
      return true;
    });
  }
  // A key on a handle: a level at a time (ten with Shift); the midtone
  // steps its position, or its gamma by 0.01 where a level rounds away.
  function stepHandle(name, delta) {
    var l = shownLayer();
    if (name !== 'midtone') return setHandle(name, handles()[name].now + delta);
    var gamma = gammaOfShare((midtonePosition(l) + delta - l.black) / (l.white - l.black));
    if (gamma === l.gamma) gamma = round2(clamp(l.gamma - (delta > 0 ? 0.01 : -0.01), 0.1, 10));
    return setLevel('gamma', gamma, null);
  }
  function setLevel(name, value, gesture) {
    return change(gesture, function (edit) {
      var l = editableLayer(edit);
      if (!l) return false;
      l[name] = value;
      return true;
    });
  }

  // ---- drawing ---------------------------------------------------------
  function counts(histogram, c) {
    if (c !== 'all') return histogram[c];
    return histogram.red.map(function (v, i) { return v + histogram.green[i] + histogram.blue[i]; });
  }
  // The largest count away from the two ends, whose spikes (clipped
  // pixels) would flatten everything else; on a log scale, the largest.
  function scaleOf(values, log) {
    var top = 1;
    for (var i = log ? 0 : 1; i < (log ? 256 : 255); i++) top = Math.max(top, values[i]);
    return top;
  }
  function rgba(c, alpha) {
    var rgb = COLOURS[c];
    return 'rgba(' + rgb[0] + ',' + rgb[1] + ',' + rgb[2] + ',' + alpha + ')';
  }
  function plot(values, top, log, fill, stroke) {
    var height = PLOT_BOTTOM - PLOT_TOP;
    var scale = log ? function (v) { return Math.log(1 + v) / Math.log(1 + top); } : function (v) { return v / top; };
    context.beginPath();
    context.moveTo(xOf(0), PLOT_BOTTOM);
    for (var i = 0; i < 256; i++) context.lineTo(xOf(i), PLOT_BOTTOM - Math.min(1, scale(values[i])) * height);
    context.lineTo(xOf(255), PLOT_BOTTOM);
    if (fill) { context.fillStyle = fill; context.fill(); }
    if (stroke) { context.strokeStyle = stroke; context.lineWidth = 1; context.stroke(); }
  }
  function triangle(x, y, fill) {
    context.beginPath();
    context.moveTo(x, y);
    context.lineTo(x - HANDLE, y + 2 * HANDLE);
    context.lineTo(x + HANDLE, y + 2 * HANDLE);
    context.closePath();
    context.fillStyle = fill;
    context.fill();
    context.strokeStyle = '#222226';
    context.lineWidth = 1;
    context.stroke();
  }
  // Each channel's own points, as small marks under the plot of All.
  function channelMarks() {
    CHANNELS.forEach(function (c, i) {
      var l = channelLayer(c);
      if (!l) return;
      context.fillStyle = rgba(c, 1);
      [l.black, l.white].forEach(function (value) {
        context.fillRect(xOf(value) - 1, PLOT_BOTTOM - 10 - 4 * i, 3, 4);
      });
    });
  }

  function draw() {
    var ratio = window.devicePixelRatio || 1;
    if (canvas.width !== WIDTH * ratio) { canvas.width = WIDTH * ratio; canvas.height = HEIGHT * ratio; }
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, WIDTH, HEIGHT);
    context.strokeStyle = '#e4e4e0';
    [0, 64, 128, 192, 255].forEach(function (v) {
      context.beginPath(); context.moveTo(xOf(v), PLOT_TOP); context.lineTo(xOf(v), PLOT_BOTTOM); context.stroke();
    });
    var log = $('log-histogram').checked;
    if (state && state.before) {
      var shownChannels = channel === 'all' ? CHANNELS : [channel];
      var top = Math.max.apply(null, shownChannels.map(function (c) { return scaleOf(state.before[c], log); }));
      shownChannels.forEach(function (c) { plot(state.before[c], top, log, rgba(c, 0.3), rgba(c, 0.8)); });
      if (state.after) {
        // The after histogram counts the preview's pixels, fewer than the
        // picture's: drawn to the same total.
        var after = counts(state.after, channel);
        var before = counts(state.before, channel);
        var sum = function (values) { return values.reduce(function (a, b) { return a + b; }, 0); };
        var share = sum(after) > 0 ? sum(before) / sum(after) : 1;
        plot(after.map(function (v) { return v * share; }), channel === 'all' ? 3 * top : top, log, null,
             'rgba(34,34,38,0.85)');
      }
    }
    context.strokeStyle = '#c4c4c0';
    context.strokeRect(xOf(0), PLOT_TOP, xOf(255) - xOf(0), PLOT_BOTTOM - PLOT_TOP);
    // The output bar: black to white across the output range.
    var gradient = context.createLinearGradient(xOf(0), 0, xOf(255), 0);
    gradient.addColorStop(0, '#000');
    gradient.addColorStop(1, '#fff');
    context.fillStyle = gradient;
    context.fillRect(xOf(0), BAR_TOP, xOf(255) - xOf(0), BAR_BOTTOM - BAR_TOP);
    context.strokeRect(xOf(0), BAR_TOP, xOf(255) - xOf(0), BAR_BOTTOM - BAR_TOP);
    if (editable() && channel === 'all' && !isGrey()) channelMarks();
    var h = handles();
    if (editable()) {
      triangle(h.black.x, h.black.y, '#222226');
      triangle(h.midtone.x, h.midtone.y, '#8c8c92');
      triangle(h.white.x, h.white.y, '#ffffff');
      triangle(h.outputBlack.x, h.outputBlack.y, '#222226');
      triangle(h.outputWhite.x, h.outputWhite.y, '#ffffff');
    }
    showSliders(h);
    canvas.dataset.draws = String(Number(canvas.dataset.draws || 0) + 1);
  }

  function showSliders(h) {
    all('[role=slider]').forEach(function (slider) {
      var handle = h[slider.dataset.handle];
      slider.style.left = (handle.x / WIDTH * 100) + '%';
      slider.style.top = ((handle.y - 1) / HEIGHT * 100) + '%';
      slider.setAttribute('aria-valuenow', String(round2(handle.now)));
      slider.setAttribute('aria-valuemin', String(round2(handle.min)));
      slider.setAttribute('aria-valuemax', String(round2(handle.max)));
      if (handle.text) slider.setAttribute('aria-valuetext', handle.text);
      slider.setAttribute('aria-disabled', editable() ? 'false' : 'true');
      slider.tabIndex = editable() ? 0 : -1;
    });
  }

  // ---- fields ----------------------------------------------------------
  var LEVEL_FIELDS = ['black', 'gamma', 'white', 'output-black', 'output-white'];
  function fieldProblem(id, value) {
    var l = shownLayer();
    var label = { black: 'Black', gamma: 'Gamma', white: 'White', 'output-black': 'Output black',
                  'output-white': 'Output white', 'clip-black': 'Clip dark end', 'clip-white': 'Clip light end' }[id];
    var range = id === 'black' ? [0, l.white - 1] : id === 'white' ? [l.black + 1, 255] : id === 'gamma' ? [0.1, 10]
              : id.indexOf('clip') === 0 ? [0, 50] : [0, 255];
    if (value === '' || !isFinite(Number(value)) || Number(value) < range[0] || Number(value) > range[1]) {
      return label + ' must be a number from ' + round2(range[0]) + ' to ' + round2(range[1]) +
        (id.indexOf('clip') === 0 ? ' %' : '');
    }
    return null;
  }
  function markField(id) {
    var problem = fieldProblem(id, $(id).value.trim());
    $(id).setAttribute('aria-invalid', problem ? 'true' : 'false');
    return problem;
  }
  function showFields() {
    var l = shownLayer();
    var values = { black: l.black, gamma: l.gamma, white: l.white, 'output-black': l.outputBlack,
                   'output-white': l.outputWhite };
    LEVEL_FIELDS.forEach(function (id) {
      var field = $(id);
      field.disabled = !editable();
      // What the user is typing stays until it is taken or refused: a
      // preview coming in meanwhile does not write over it.
      if (field.dataset.typing === 'true' && document.activeElement === field) return;
      field.value = String(round2(values[id]));
      field.setAttribute('aria-invalid', 'false');
    });
    if (!state) return;
    $('mode').value = state.form.mode;
    $('white-balance').value = state.form.whiteBalance;
    $('auto-gamma').checked = state.form.gamma === 'auto';
    ['clip-black', 'clip-white'].forEach(function (id) {
      var field = $(id);
      var value = state.form[id === 'clip-black' ? 'clipBlack' : 'clipWhite'];
      if (document.activeElement !== field) field.value = value;
      markField(id);
    });
    $('undo').disabled = !editable() || state.undo.length === 0;
    $('redo').disabled = !editable() || state.redo.length === 0;
    $('source').textContent = describe();
  }

  function pointsText() {
    return CHANNELS.map(function (c) {
      var l = channelLayer(c);
      return l ? c + ' ' + round2(l.black) + '\u2013' + round2(l.white) : c + ' \u2026';
    }).join(', ');
  }
  function describe() {
    if (!editable()) return '';
    var edit = state.edit;
    var parts = [];
    if (state.notice) parts.push(state.notice);
    if (edit.source === 'auto') {
      var mode = $('mode').querySelector('option[value="' + edit.auto.mode + '"]').textContent;
      var balance = $('white-balance').querySelector('option[value="' + edit.auto.whiteBalance + '"]').textContent;
      parts.push('Automatic points (' + mode + ', ' + edit.auto.clipBlack + ' % and ' + edit.auto.clipWhite +
                 ' % clipped' + (edit.auto.whiteBalance !== 'none' ? ', white balance ' + balance : '') +
                 (edit.auto.gamma === 'auto' ? ', auto gamma' : '') + '): ' + (isGrey() ? 'grey ' + pointsText().split(', ')[0].split(' ')[1] : pointsText()) +
                 '.');
      parts.push(edit.auto.mode === 'luminance'
        ? 'An edit turns them into channel levels at these points (brightness is then no longer kept).'
        : 'An All edit goes over them and keeps them; a channel edit turns them into levels.');
    } else if (!isGrey()) {
      parts.push('Channel levels: ' + pointsText() + '.');
    }
    if (!isIdentity(edit.master)) {
      var m = edit.master;
      parts.push((isGrey() ? 'Grey' : 'All') + ' levels' + (edit.source === 'auto' || !isGrey() ? ' on top' : '') + ': ' +
                 round2(m.black) + '\u2013' + round2(m.white) + ', gamma ' + m.gamma.toFixed(2) + ', output ' +
                 round2(m.outputBlack) + '\u2013' + round2(m.outputWhite) + '.');
    }
    return parts.join(' ');
  }

  LEVEL_FIELDS.forEach(function (id) {
    var field = $(id);
    field.addEventListener('input', function () {
      field.dataset.typing = 'true';
      markField(id);
    });
    field.addEventListener('blur', function () { field.dataset.typing = 'false'; });
    field.addEventListener('change', function () {
      var problem = markField(id);
      // A refused value stays in the field, marked, to be put right.
      if (problem) { say(problem, 'bad'); return; }
      field.dataset.typing = 'false';
      var value = Number(field.value.trim());
      var name = field.dataset.name;
      if (name !== 'gamma') value = round2(value);
      say('');
      if (!setLevel(name, value, null)) showFields();
    });
  });
  ['clip-black', 'clip-white'].forEach(function (id) {
    $(id).addEventListener('input', function () {
      var problem = markField(id);
      if (!problem && state) {
        state.form[id === 'clip-black' ? 'clipBlack' : 'clipWhite'] = $(id).value.trim();
        remember();
      }
    });
    $(id).addEventListener('change', function () {
      var problem = markField(id);
      if (problem) say(problem, 'bad');
    });
  });
  $('mode').addEventListener('change', function () {
    if (!state) return;
    state.form.mode = $('mode').value;
    remember();
  });
  $('white-balance').addEventListener('change', function () {
    if (!state) return;
    state.form.whiteBalance = $('white-balance').value;
    remember();
  });
  $('auto-gamma').addEventListener('change', function () {
    if (!state) return;
    state.form.gamma = $('auto-gamma').checked ? 'auto' : 'two-ramp';
    remember();
  });

  // ---- the preview -----------------------------------------------------
  function refresh() {
    draw();
    showFields();
    schedulePreview();
    scheduleCrop('after');
  }

  var preview = { inFlight: false, pending: false, failed: false };
  function schedulePreview() {
    if (!editable()) return;
    $('timing').dataset.pending = 'true';
    if (preview.inFlight) { preview.pending = true; return; }
    preview.inFlight = true;
    preview.pending = false;
    var index = current;
    var sent = recipe(state.edit);
    var started = performance.now();
    pictureAnswer('/api/files/' + index + '/preview', sent).then(function (answer) {
      var kept = perFile[index];
      if (index !== current || !kept) return URL.revokeObjectURL(answer.image);
      kept.after = answer.histogram;
      kept.curves = answer.curves;
      kept.clipped = answer.clipped || null;
      kept.answerRecipe = sent;
      if (sent.source === 'auto') { kept.points = answer.points; kept.pointsFor = autoKey(sent.auto); }
      kept.afterPixels = null;
      var shown = $('after').src;
      $('after').src = answer.image;
      if (shown.indexOf('blob:') === 0) URL.revokeObjectURL(shown);
      $('timing').textContent = 'preview in ' + Math.round(performance.now() - started) + ' ms (the server ' +
        Math.round(answer.milliseconds) + ' ms)';
      if (preview.failed) { preview.failed = false; say(''); }
      // Automatic points: a point on a spike (the frame left out of the
      // count has its own line).
      showWarnings(sent.source === 'auto' ? (answer.warnings || []) : []);
      draw();
      showFields();
    }).catch(function (error) {
      preview.failed = true;
      say(error.message, 'bad');
    }).then(function () {
      preview.inFlight = false;
      if (preview.pending) schedulePreview();
      else $('timing').dataset.pending = 'false';
    });
  }

  function showWarnings(warnings) {
    var file = currentFile();
    var spikes = warnings.filter(function (line) { return !file || line !== file.frame; });
    $('auto-warnings').textContent = spikes.map(function (line) {
      return line.charAt(0).toUpperCase() + line.slice(1) + '.';
    }).join(' ');
    $('auto-warnings').hidden = spikes.length === 0;
  }

  // ---- the viewer ------------------------------------------------------
  // The picture fits the space beside (or, on narrow windows, above) the
  // levels; at 1:1 a picture pixel is a CSS pixel and the server sends
  // crops of the visible area at full resolution over the scaled preview.
  var view = { mode: 'after', zoom: 'fit', split: 50, panX: 0, panY: 0, width: 0, height: 0, shownWidth: 0,
               shownHeight: 0 };

  function spaceForPicture() {
    var narrow = window.matchMedia('(max-width: 900px)').matches;
    var width = Math.max(120, $('viewer').clientWidth - 2);
    var top = stage.getBoundingClientRect().top + window.scrollY;
    var height = window.innerHeight - top - 16;
    if (narrow) height = Math.min(Math.max(height, window.innerHeight * 0.45), window.innerHeight * 0.65);
    return { width: width, height: Math.max(160, height) };
  }

  function layout() {
    var file = currentFile();
    if (!file || file.error) { stage.hidden = true; return; }
    stage.hidden = false;
    var space = spaceForPicture();
    if (view.zoom === 'fit') {
      var scale = Math.min(space.width / file.width, space.height / file.height, 1);
      view.shownWidth = Math.max(1, Math.round(file.width * scale));
      view.shownHeight = Math.max(1, Math.round(file.height * scale));
      view.width = view.shownWidth;
      view.height = view.shownHeight;
      view.panX = view.panY = 0;
    } else {
      view.shownWidth = file.width;
      view.shownHeight = file.height;
      view.width = Math.min(file.width, Math.floor(space.width));
      view.height = Math.min(file.height, Math.floor(space.height));
      view.panX = clamp(Math.round(view.panX), 0, file.width - view.width);
      view.panY = clamp(Math.round(view.panY), 0, file.height - view.height);
    }
    stage.style.width = view.width + 'px';
    stage.style.height = view.height + 'px';
    all('.layer').forEach(function (layer) {
      layer.style.width = view.shownWidth + 'px';
      layer.style.height = view.shownHeight + 'px';
      layer.style.transform = 'translate(' + (-view.panX) + 'px, ' + (-view.panY) + 'px)';
    });
    stage.className = view.mode + (view.zoom === 'actual' ? ' actual' : '') + (picker ? ' picking' : '');
    showSplit();
  }

  function showSplit() {
    var split = view.mode === 'split';
    $('divider').hidden = !split;
    $('after-pane').style.clipPath = split ? 'inset(0 0 0 ' + view.split + '%)' : '';
    $('divider').style.left = view.split + '%';
    $('divider').setAttribute('aria-valuenow', String(Math.round(view.split)));
  }

  function setView(mode) {
    view.mode = mode;
    all('[data-view]').forEach(function (b) { b.setAttribute('aria-pressed', String(b.dataset.view === mode)); });
    layout();
    scheduleCrop('before');
  }
  function setZoom(zoom) {
    var file = currentFile();
    if (zoom === 'actual' && view.zoom !== 'actual' && file) {
      // Opens on the middle of the picture.
      var space = spaceForPicture();
      view.panX = (file.width - Math.min(file.width, space.width)) / 2;
      view.panY = (file.height - Math.min(file.height, space.height)) / 2;
    }
    view.zoom = zoom;
    all('[data-zoom]').forEach(function (b) { b.setAttribute('aria-pressed', String(b.dataset.zoom === zoom)); });
    if (zoom === 'fit') forgetCrops();
    layout();
    scheduleCrop('before');
    scheduleCrop('after');
  }
  all('[data-view]').forEach(function (button) {
    button.addEventListener('click', function () { setView(button.dataset.view); });
  });
  all('[data-zoom]').forEach(function (button) {
    button.addEventListener('click', function () { setZoom(button.dataset.zoom); });
  });
  window.addEventListener('resize', function () {
    layout();
    scheduleCrop('before');
    scheduleCrop('after');
  });

  // Full resolution crops at 1:1, one request of each kind at a time.
  var crops = {
    before: { image: $('before-crop'), key: null, inFlight: false, pending: false },
    after: { image: $('after-crop'), key: null, inFlight: false, pending: false }
  };
  function forgetCrops() {
    ['before', 'after'].forEach(function (kind) {
      var crop = crops[kind];
      crop.key = null;
      crop.image.hidden = true;
      crop.pixels = null;
    });
  }
  function visibleArea() {
    return { x: view.panX, y: view.panY, width: view.width, height: view.height };
  }
  function scheduleCrop(kind) {
    if (view.zoom !== 'actual' || !editable()) return;
    if ((kind === 'before' && view.mode === 'after') || (kind === 'after' && view.mode === 'before')) return;
    var crop = crops[kind];
    if (crop.inFlight) { crop.pending = true; return; }
    var area = visibleArea();
    var body = { area: area };
    if (kind === 'after') body.recipe = recipe(state.edit);
    var key = current + ':' + JSON.stringify(body);
    if (key === crop.key) return;
    crop.inFlight = true;
    crop.pending = false;
    var index = current;
    stage.dataset[kind + 'Crop'] = 'pending';
    pictureAnswer('/api/files/' + index + '/crop', body).then(function (answer) {
      if (index !== current || view.zoom !== 'actual') return URL.revokeObjectURL(answer.image);
      var image = crop.image;
      var old = image.src;
      image.onload = function () { stage.dataset[kind + 'Crop'] = key; };
      image.src = answer.image;
      if (old.indexOf('blob:') === 0) URL.revokeObjectURL(old);
      image.style.left = area.x + 'px';
      image.style.top = area.y + 'px';
      image.style.width = area.width + 'px';
      image.style.height = area.height + 'px';
      image.hidden = false;
      crop.key = key;
      crop.area = area;
      crop.pixels = null;
    }).catch(function (error) {
      say(error.message, 'bad');
    }).then(function () {
      crop.inFlight = false;
      if (crop.pending) scheduleCrop(kind);
    });
  }

  // Dragging: the split divider anywhere on the picture in Split at Fit
  // (and on the divider itself at 1:1); panning elsewhere at 1:1; a click
  // with a picker picks.
  var gesture = null;
  function layerPoint(event) {
    var box = stage.querySelector('#after-pane .layer').getBoundingClientRect();
    var file = currentFile();
    return { x: (event.clientX - box.left) / box.width * file.width,
             y: (event.clientY - box.top) / box.height * file.height };
  }
  function moveSplit(event) {
    var box = stage.getBoundingClientRect();
    view.split = clamp((event.clientX - box.left) / box.width * 100, 0, 100);
    showSplit();
  }
  stage.addEventListener('dragstart', function (event) { event.preventDefault(); });
  stage.addEventListener('pointerdown', function (event) {
    if (!editable() || event.button !== 0) return;
    var onDivider = event.target === $('divider');
    var kind = picker && !onDivider ? 'pick'
             : view.mode === 'split' && (onDivider || view.zoom === 'fit') ? 'split'
             : view.zoom === 'actual' ? 'pan' : null;
    if (!kind) return;
    event.preventDefault();
    stage.setPointerCapture(event.pointerId);
    gesture = { kind: kind, x: event.clientX, y: event.clientY, panX: view.panX, panY: view.panY };
    if (kind === 'split') moveSplit(event);
    if (kind === 'pan') stage.classList.add('panning');
  });
  stage.addEventListener('pointermove', function (event) {
    if (!gesture) return;
    if (gesture.kind === 'split') moveSplit(event);
    if (gesture.kind === 'pan') {
      view.panX = gesture.panX - (event.clientX - gesture.x);
      view.panY = gesture.panY - (event.clientY - gesture.y);
      layout();
      scheduleCrop('before');
      scheduleCrop('after');
    }
  });
  function endGesture(event) {
    if (!gesture) return;
    var ended = gesture;
    gesture = null;
    stage.classList.remove('panning');
    if (ended.kind === 'pick' && event.type === 'pointerup') pick(layerPoint(event));
  }
  stage.addEventListener('pointerup', endGesture);
  stage.addEventListener('pointercancel', endGesture);
  stage.addEventListener('wheel', function (event) {
    if (view.zoom !== 'actual') return;
    event.preventDefault();
    view.panX += event.deltaX;
    view.panY += event.deltaY;
    layout();
    scheduleCrop('before');
    scheduleCrop('after');
  }, { passive: false });
  stage.addEventListener('keydown', function (event) {
    if (event.target !== stage || view.zoom !== 'actual') return;
    var step = event.shiftKey ? 200 : 40;
    var moves = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
    if (!moves[event.key]) return;
    event.preventDefault();
    view.panX += moves[event.key][0];
    view.panY += moves[event.key][1];
    layout();
    scheduleCrop('before');
    scheduleCrop('after');
  });
  $('divider').addEventListener('keydown', function (event) {
    var step = event.shiftKey ? 10 : 1;
    var to = { ArrowLeft: view.split - step, ArrowRight: view.split + step, Home: 0, End: 100 }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    view.split = clamp(to, 0, 100);
    showSplit();
  });

  // ---- pixels: picking and the clipping view ----------------------------
  function pixelsOf(image) {
    if (!image.naturalWidth) return null;
    var scratch = document.createElement('canvas');
    scratch.width = image.naturalWidth;
    scratch.height = image.naturalHeight;
    var drawing = scratch.getContext('2d', { willReadFrequently: true });
    drawing.drawImage(image, 0, 0);
    return drawing.getImageData(0, 0, scratch.width, scratch.height);
  }
  function beforePixels() {
    if (!state.beforePixels) state.beforePixels = pixelsOf($('before'));
    return state.beforePixels;
  }
  // The mean of a size x size square of the picture as it was, around a
  // point in picture pixels: from the full resolution crop where it
  // covers the point, else from the preview.
  function sampleAt(point, size) {
    var file = currentFile();
    var crop = crops.before;
    var pixels, x, y;
    if (view.zoom === 'actual' && crop.key && !crop.image.hidden && point.x >= crop.area.x &&
        point.y >= crop.area.y && point.x < crop.area.x + crop.area.width && point.y < crop.area.y + crop.area.height) {
      if (!crop.pixels) crop.pixels = pixelsOf(crop.image);
      pixels = crop.pixels;
      x = Math.floor(point.x - crop.area.x);
      y = Math.floor(point.y - crop.area.y);
    } else {
      pixels = beforePixels();
      if (!pixels) return null;
      x = Math.floor(point.x * pixels.width / file.width);
      y = Math.floor(point.y * pixels.height / file.height);
    }
    if (!pixels) return null;
    var sums = [0, 0, 0], n = 0, half = (size - 1) / 2;
    for (var dy = -half; dy <= half; dy++) {
      for (var dx = -half; dx <= half; dx++) {
        var px = clamp(x + dx, 0, pixels.width - 1), py = clamp(y + dy, 0, pixels.height - 1);
        var at = (py * pixels.width + px) * 4;
        sums[0] += pixels.data[at]; sums[1] += pixels.data[at + 1]; sums[2] += pixels.data[at + 2];
        n++;
      }
    }
    return sums.map(function (s) { return s / n; });
  }

  var picker = null;
  function setPicker(kind) {
    picker = kind;
    all('[data-pick]').forEach(function (b) { b.setAttribute('aria-pressed', String(b.dataset.pick === kind)); });
    stage.classList.toggle('picking', !!kind);
  }
  all('[data-pick]').forEach(function (button) {
    button.addEventListener('click', function () { setPicker(picker === button.dataset.pick ? null : button.dataset.pick); });
  });

  // A channel's levels as a function of a level (before the master).
  function levelsAt(l, value) {
    var share = clamp((value - l.black) / (l.white - l.black), 0, 1);
    return l.outputBlack + (l.outputWhite - l.outputBlack) * Math.pow(share, 1 / l.gamma);
  }
  function pick(point) {
    var sample = sampleAt(point, Number($('sample').value));
    if (!sample) return;
    var grey = isGrey();
    var kind = picker;
    var words = 'Picked ' + sample.map(function (v) { return Math.round(v); }).join(', ');
    var done = change('pick', function (edit) {
      if (grey) {
        // One channel: the pickers set the grey levels.
        var value = Math.round((sample[0] + sample[1] + sample[2]) / 3);
        if (kind === 'black') edit.master.black = Math.min(value, edit.master.white - 1);
        if (kind === 'white') edit.master.white = Math.max(value, edit.master.black + 1);
        return kind !== 'grey';
      }
      if (!channelsAsLevels(edit)) return false;
      var targets = kind === 'grey' || channel === 'all' ? CHANNELS : [channel];
      if (kind === 'black' || kind === 'white') {
        targets.forEach(function (c) {
          var l = edit.levels[c], v = Math.round(sample[CHANNELS.indexOf(c)]);
          if (kind === 'black') l.black = Math.min(v, l.white - 1);
          else l.white = Math.max(v, l.black + 1);
        });
        return true;
      }
      return neutralise(edit, sample);
    });
    if (done) say(words + (kind === 'grey' ? ': made neutral.' : ' as the ' + kind + ' point.'), 'good');
    else if (kind === 'grey') say('That pixel cannot be made neutral: it is black or white in a channel.', 'bad');
  }
  // Per-channel gains that bring the sampled colour to the mean of its
  // three channels: a lower input white lifts a channel, a lower output
  // white lowers one.
  function neutralise(edit, sample) {
    var outputs = CHANNELS.map(function (c, i) { return levelsAt(edit.levels[c], sample[i]); });
    var target = (outputs[0] + outputs[1] + outputs[2]) / 3;
    return CHANNELS.every(function (c, i) {
      var l = edit.levels[c], v = sample[i];
      var share = (v - l.black) / (l.white - l.black);
      if (!(share > 0 && share < 1) || !(l.outputWhite > l.outputBlack)) return false;
      if (outputs[i] < target) {
        var wanted = Math.pow((target - l.outputBlack) / (l.outputWhite - l.outputBlack), l.gamma);
        l.white = round2(clamp(l.black + (v - l.black) / wanted, l.black + 1, 255));
      } else {
        l.outputWhite = round2(clamp(l.outputBlack + (target - l.outputBlack) / Math.pow(share, 1 / l.gamma), 0, 255));
      }
      return true;
    });
  }

  // Pixels the curves send to 0 or to the top in any channel: marked in
  // the colours of the channels clipped (to white: red, yellow... white;
  // to black: their complements), the rest dimmed.  From the preview's
  // pixels before the curves and the curves themselves, or for luminance
  // curves, which are no per-channel table, from the preview after them.
  var overlay = $('clipping-overlay');
  function updateClipping() {
    var on = $('show-clipping').checked && editable();
    overlay.hidden = !on;
    $('clipping').hidden = !on;
    if (!on || !state.curves || !state.answerRecipe) return;
    var luminance = luminanceAuto(state.answerRecipe);
    var pixels;
    if (luminance) {
      if (!state.afterPixels) state.afterPixels = pixelsOf($('after'));
      pixels = state.afterPixels;
    } else {
      pixels = beforePixels();
    }
    if (!pixels) return;
    var tables = luminance ? null : [state.curves.red, state.curves.green, state.curves.blue];
    overlay.width = pixels.width;
    overlay.height = pixels.height;
    var drawing = overlay.getContext('2d');
    var marks = drawing.createImageData(pixels.width, pixels.height);
    var source = pixels.data, target = marks.data;
    var low = 0, high = 0, total = pixels.width * pixels.height;
    for (var at = 0; at < source.length; at += 4) {
      var r = source[at], g = source[at + 1], b = source[at + 2];
      if (tables) { r = tables[0][r]; g = tables[1][g]; b = tables[2][b]; }
      var top = (r >= 255 ? 1 : 0) | (g >= 255 ? 2 : 0) | (b >= 255 ? 4 : 0);
      var bottom = (r <= 0 ? 1 : 0) | (g <= 0 ? 2 : 0) | (b <= 0 ? 4 : 0);
      if (top) {
        high++;
        target[at] = top & 1 ? 255 : 0; target[at + 1] = top & 2 ? 255 : 0; target[at + 2] = top & 4 ? 255 : 0;
        target[at + 3] = 255;
      } else if (bottom) {
        low++;
        target[at] = bottom & 1 ? 0 : 255; target[at + 1] = bottom & 2 ? 0 : 255; target[at + 2] = bottom & 4 ? 0 : 255;
        target[at + 3] = 255;
      } else {
        target[at] = target[at + 1] = target[at + 2] = 128;
        target[at + 3] = 150;
      }
    }
    drawing.putImageData(marks, 0, 0);
    var figures = state.clipped || { black: low, white: high, pixels: total };
    var share = function (n) {
      var percent = n / Math.max(1, figures.pixels) * 100;
      return (percent > 0 && percent < 0.05 ? 'under 0.1' : percent.toFixed(1)) + ' %';
    };
    $('clipping').textContent = share(figures.black) + ' clipped to black, ' + share(figures.white) + ' to white' +
      (isGrey() ? '' : ' (marked in the colours of the channels clipped to white, their opposites to black)');
    overlay.dataset.black = String(figures.black);
    overlay.dataset.white = String(figures.white);
  }
  $('show-clipping').addEventListener('change', updateClipping);
  $('after').addEventListener('load', function () { if (state) { state.afterPixels = null; updateClipping(); } });
  $('before').addEventListener('load', function () { if (state) { state.beforePixels = null; updateClipping(); } });

  // ---- handles by pointer and by key ------------------------------------
  var dragging = null;
  var drags = 0;
  function canvasPoint(event) {
    var box = canvas.getBoundingClientRect();
    return { x: (event.clientX - box.left) * (WIDTH / box.width), y: (event.clientY - box.top) * (HEIGHT / box.height) };
  }
  function nearestHandle(point) {
    var h = handles();
    var names = point.y >= BAR_TOP - 2 ? ['outputBlack', 'outputWhite'] : ['black', 'midtone', 'white'];
    var best = null;
    names.forEach(function (name) {
      var distance = Math.abs(h[name].x - point.x);
      if (best === null || distance < best.distance) best = { name: name, distance: distance };
    });
    return best && best.distance <= 3 * HANDLE ? best.name : null;
  }
  function slider(name) { return document.querySelector('[role=slider][data-handle=' + name + ']'); }
  canvas.addEventListener('pointerdown', function (event) {
    if (!editable()) return;
    var name = nearestHandle(canvasPoint(event));
    if (!name) return;
    dragging = { name: name, gesture: 'drag' + (++drags) };
    canvas.setPointerCapture(event.pointerId);
    event.preventDefault();
    slider(name).focus({ preventScroll: true });
  });
  canvas.addEventListener('pointermove', function (event) {
    if (dragging) setHandle(dragging.name, valueOf(canvasPoint(event).x), dragging.gesture);
  });
  ['pointerup', 'pointercancel'].forEach(function (type) {
    canvas.addEventListener(type, function () { dragging = null; });
  });
  all('[role=slider]').forEach(function (element) {
    element.addEventListener('keydown', function (event) {
      var name = element.dataset.handle;
      var step = event.shiftKey ? 10 : 1;
      var h = handles()[name];
      var delta = { ArrowLeft: -step, ArrowDown: -step, ArrowRight: step, ArrowUp: step, PageDown: -10, PageUp: 10 }[event.key];
      if (delta !== undefined) {
        event.preventDefault();
        stepHandle(name, delta);
      } else if ((event.key === 'Home' || event.key === 'End') && name !== 'midtone') {
        event.preventDefault();
        setHandle(name, event.key === 'Home' ? h.min : h.max);
      }
    });
  });

  // ---- channel tabs ------------------------------------------------------
  function visibleTabs() { return all('[role=tab]').filter(function (tab) { return !tab.hidden; }); }
  function selectChannel(name, focus) {
    channel = name;
    visibleTabs().concat(all('[role=tab][hidden]')).forEach(function (tab) {
      var selected = tab.dataset.channel === name;
      tab.setAttribute('aria-selected', String(selected));
      tab.tabIndex = selected ? 0 : -1;
      if (selected && focus) tab.focus();
    });
    $('channel-panel').setAttribute('aria-labelledby', 'tab-' + name);
    draw();
    showFields();
  }
  all('[role=tab]').forEach(function (tab) {
    tab.addEventListener('click', function () { selectChannel(tab.dataset.channel, false); });
    tab.addEventListener('keydown', function (event) {
      var tabs = visibleTabs();
      var at = tabs.indexOf(tab);
      var to = { ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: tabs.length - 1 }[event.key];
      if (to === undefined) return;
      event.preventDefault();
      selectChannel(tabs[(to + tabs.length) % tabs.length].dataset.channel, true);
    });
  });

  // ---- the other controls ------------------------------------------------
  $('log-histogram').addEventListener('change', draw);
  $('auto').addEventListener('click', function () {
    var problem = markField('clip-black') || markField('clip-white');
    if (problem) { say('No Auto: ' + problem, 'bad'); return; }
    var settings = { mode: $('mode').value, clipBlack: Number($('clip-black').value.trim()),
                     clipWhite: Number($('clip-white').value.trim()), whiteBalance: $('white-balance').value,
                     gamma: $('auto-gamma').checked ? 'auto' : 'two-ramp' };
    state.form = { mode: settings.mode, clipBlack: String(settings.clipBlack), clipWhite: String(settings.clipWhite),
                   whiteBalance: settings.whiteBalance, gamma: settings.gamma };
    say('');
    var changed = change(null, function (edit) {
      state.notice = '';
      edit.source = 'auto';
      edit.auto = settings;
      edit.master = identity();
    });
    if (!changed) remember();
  });
  $('reset').addEventListener('click', function () {
    say('');
    change(null, function (edit) {
      var fresh = freshEdit();
      state.notice = '';
      Object.keys(fresh).forEach(function (key) { edit[key] = fresh[key]; });
    });
  });
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  document.addEventListener('keydown', function (event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    var target = event.target;
    // Fields keep the browser's own undo of what is typed in them.
    if (target.tagName === 'SELECT' || (target.tagName === 'INPUT' && target.type !== 'checkbox')) return;
    var key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) { event.preventDefault(); undo(); }
    else if ((key === 'z' && event.shiftKey) || key === 'y') { event.preventDefault(); redo(); }
  });
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape' && picker) setPicker(null);
  });

  function saveWith(path, button, words) {
    if (!editable()) return;
    button.disabled = true;
    say('Saving\u2026');
    api('/api/files/' + current + '/' + path, recipe(state.edit)).then(function (answer) {
      say('Saved ' + answer.saved.join(' and ') + ' beside the original' + words + '.', 'good');
    }).catch(function (error) {
      say('Not saved: ' + error.message, 'bad');
    }).then(function () { button.disabled = false; });
  }
  $('save').addEventListener('click', function () { saveWith('save', $('save'), ', full size'); });
  $('save-curve').addEventListener('click', function () { saveWith('save-curve', $('save-curve'), ''); });
  $('apply-all').addEventListener('click', function () {
    if (!editable()) return;
    var button = $('apply-all');
    button.disabled = true;
    say('Saving every picture\u2026');
    api('/api/files/' + current + '/apply-to-all', recipe(state.edit)).then(function (answer) {
      var saved = answer.results.filter(function (r) { return r.saved; });
      var failed = answer.results.filter(function (r) { return !r.saved; });
      say('Saved ' + saved.length + ' of ' + answer.results.length + ': ' +
          saved.map(function (r) { return r.saved; }).join(', ') +
          (failed.length ? '. Not saved: ' + failed.map(function (r) { return r.name + ' (' + r.error + ')'; })
            .join('; ') : '') + '.', failed.length ? 'bad' : 'good');
    }).catch(function (error) {
      say('Not saved: ' + error.message, 'bad');
    }).then(function () { button.disabled = false; });
  });

  // Load curve: the levels of a curve file from Save curve, read here.
  $('load-curve').addEventListener('click', function () { if (editable()) $('curve-file').click(); });
  $('curve-file').addEventListener('change', function () {
    var chosen = $('curve-file').files[0];
    $('curve-file').value = '';
    if (!chosen) return;
    chosen.text().then(function (text) {
      var loaded = curveFileEdit(text);
      if (typeof loaded === 'string') { say(chosen.name + ' not loaded: ' + loaded, 'bad'); return; }
      var changed = change(null, function (edit) {
        state.notice = loaded.notice ? 'Loaded ' + chosen.name + ': ' + loaded.notice : '';
        Object.keys(loaded.edit).forEach(function (key) { edit[key] = loaded.edit[key]; });
      });
      say((changed ? 'Loaded ' : 'Already set as in ') + chosen.name + '.', 'good');
    }, function () { say(chosen.name + ' could not be read', 'bad'); });
  });
  // The edit a curve file stands for, or why it cannot be edited here.
  function curveFileEdit(text) {
    var json;
    try { json = JSON.parse(text); } catch (error) { return 'it is not JSON'; }
    if (!json || json.format !== 'zuzuviz-curves') return 'it is no curve file of Save curve';
    if (json.mode === 'luminance') {
      return 'luminance curves are no levels the page can edit (zuzuviz enhance --curve applies them)';
    }
    var scale = json.bits === 16 ? 257 : 1;
    var edit = freshEdit();
    var notice = '';
    var fromFile = function (l) {
      return { black: l.input_black, white: l.input_white, gamma: l.gamma, outputBlack: l.output_black,
               outputWhite: l.output_white };
    };
    if (json.origin === 'levels' && Array.isArray(json.levels) && json.levels.length === 3) {
      CHANNELS.forEach(function (c, i) { edit.levels[c] = fromFile(json.levels[i] || {}); });
    } else if (json.origin === 'enhance' && json.channels && json.options) {
      // Automatic points of another picture, taken as levels at them.
      CHANNELS.forEach(function (c) {
        var entry = json.channels[c] || {};
        edit.levels[c] = levelsOfPoints([round2(entry.black / scale), round2(entry.white / scale)]);
        edit.levels[c].outputBlack = json.options.output_black;
        edit.levels[c].outputWhite = json.options.output_white;
        if (json.options.gamma > 0) edit.levels[c].gamma = json.options.gamma;
      });
      notice = 'its automatic points as levels.';
    } else {
      return 'its curves were not made from levels or Auto (zuzuviz enhance --curve applies them)';
    }
    if (json.master) edit.master = fromFile(json.master);
    if (!CHANNELS.every(function (c) { return validLevels(edit.levels[c]); }) || !validLevels(edit.master)) {
      return 'its levels are out of range';
    }
    return { edit: edit, notice: notice };
  }

  // ---- pictures --------------------------------------------------------
  function open(index) {
    current = index;
    var file = files[index];
    if (!perFile[index]) {
      perFile[index] = freshState();
      if (!file.error) recall(file, perFile[index]);
    }
    state = perFile[index];
    $('file').value = String(index);
    window.history.replaceState(null, '', window.location.pathname + '#' + encodeURIComponent(file.name));
    $('after').removeAttribute('src');
    forgetCrops();
    setPicker(null);
    var problem = $('problem');
    $('panel').inert = !!file.error;
    all('[data-pick], [data-zoom], #show-clipping, #sample').forEach(function (control) {
      control.disabled = !!file.error || (control.dataset.pick === 'grey' && isGrey());
    });
    // A grey picture has one channel to edit, and keeps it.
    $('tab-all').textContent = isGrey() ? 'Grey' : 'All';
    ['red', 'green', 'blue'].forEach(function (c) { $('tab-' + c).hidden = isGrey(); });
    selectChannel(isGrey() ? 'all' : channel, false);
    // A frame at the edges: Auto counts the picture inside it.
    $('frame').textContent = file.frame ? 'Auto ' + file.frame + '.' : '';
    $('frame').hidden = !file.frame;
    showWarnings([]);
    if (file.error) {
      $('size').textContent = '';
      problem.textContent = file.name + ' cannot be edited: ' + file.error;
      problem.hidden = false;
      $('timing').textContent = '';
      layout();
      draw();
      showFields();
      return;
    }
    // Damage read past (--accept-damaged) is said, and the picture edited.
    problem.textContent = file.warnings ? file.name + ': ' + file.warnings.join('; ') : '';
    problem.hidden = !file.warnings;
    $('size').textContent = file.width + ' \u00d7 ' + file.height + ' pixels, ' + file.bits + ' bits a sample' +
      (isGrey() ? ', grey' : '');
    $('before').src = '/api/files/' + index + '/before.jpg';
    layout();
    say('');
    draw();
    showFields();
    if (state.before) return refresh();
    api('/api/files/' + index + '/histogram').then(function (answer) {
      if (index !== current) return;
      state.before = answer.histogram;
      refresh();
    }).catch(function (error) { say(error.message, 'bad'); });
  }

  $('file').addEventListener('change', function () { open(Number($('file').value)); });

  // The token has done its work once the page is loaded (the server set a
  // cookie): take it out of the address bar and the history.
  if (window.location.search) {
    window.history.replaceState(null, '', window.location.pathname + window.location.hash);
  }
  setView('after');
  draw();
  api('/api/files').then(function (answer) {
    files = answer.files;
    files.forEach(function (file, index) {
      var option = document.createElement('option');
      option.value = String(index);
      option.textContent = file.name + (file.error ? ' (cannot be read)' : '');
      $('file').appendChild(option);
    });
    $('file').disabled = files.length < 2;
    $('apply-all').hidden = files.length < 2;
    var wanted = decodeURIComponent(window.location.hash.slice(1));
    var start = files.findIndex(function (file) { return file.name === wanted; });
    if (files.length > 0) open(start >= 0 ? start : 0);
  }).catch(function (error) { say(error.message, 'bad'); });
})();
