// The levels page: a histogram with draggable black, midtone and white
// handles per channel or for all three, output handles, the toolbox's
// automatic points, and a preview of each change computed by the server on
// a small copy of the picture.  The server holds the pictures; this page
// only ever names them by their number.
'use strict';

(function () {
  var CHANNELS = ['red', 'green', 'blue'];
  var COLOURS = { red: [214, 39, 40], green: [44, 160, 44], blue: [31, 119, 180], all: [70, 70, 78] };
  // Canvas layout in CSS pixels: the plot, the input handles under it, then
  // the output bar and its handles.
  var PAD = 10, PLOT_TOP = 8, PLOT_BOTTOM = 166, INPUT_Y = 168, BAR_TOP = 196, BAR_BOTTOM = 206, OUTPUT_Y = 208;
  var WIDTH = 512, HEIGHT = 236;
  var HANDLE = 7;

  var $ = function (id) { return document.getElementById(id); };
  var canvas = $('histogram');
  var context = canvas.getContext('2d');
  var files = [];
  var current = -1;
  var channel = 'all';
  var perFile = {};    // index -> state, kept while switching pictures
  var state = null;
  var request = { sequence: 0, inFlight: false, pending: false };

  function defaultLevels() {
    return { black: 0, white: 255, gamma: 1, outputBlack: 0, outputWhite: 255 };
  }
  function freshState() {
    var levels = {};
    CHANNELS.forEach(function (c) { levels[c] = defaultLevels(); });
    return { source: 'levels', levels: levels, auto: { mode: 'combined', clipBlack: 0.5, clipWhite: 0.5 },
             before: null, after: null, points: null };
  }

  function say(text, kind) {
    var status = $('status');
    status.textContent = text;
    status.className = kind || '';
  }

  function api(path, body) {
    var options = { credentials: 'same-origin', cache: 'no-store' };
    if (body !== undefined) {
      options.method = 'POST';
      options.headers = { 'Content-Type': 'application/json' };
      options.body = JSON.stringify(body);
    }
    return fetch(path, options).then(function (response) {
      return response.json().catch(function () { return {}; }).then(function (json) {
        if (!response.ok) throw new Error(json.error || ('the server answered ' + response.status));
        return json;
      });
    });
  }

  function recipe() {
    return { source: state.source, levels: state.levels, auto: state.auto };
  }

  // ---- the values a handle stands for --------------------------------------
  // In "all" the handles show the red channel's values, and moving one sets
  // that value in the three channels.
  function shownLevels() {
    return state.levels[channel === 'all' ? 'red' : channel];
  }
  function setLevel(name, value) {
    (channel === 'all' ? CHANNELS : [channel]).forEach(function (c) { state.levels[c][name] = value; });
  }
  // Handles dragged after Auto start from the points it found.
  function toManual() {
    if (state.source !== 'auto') return;
    state.source = 'levels';
    if (state.points) {
      CHANNELS.forEach(function (c) {
        state.levels[c] = { black: state.points[c][0], white: state.points[c][1], gamma: 1, outputBlack: 0,
                            outputWhite: 255 };
      });
    }
  }
  function midtoneShare(gamma) { return Math.pow(0.5, gamma); }
  function gammaOfShare(share) {
    share = Math.min(0.99, Math.max(0.01, share));
    var gamma = Math.log(share) / Math.log(0.5);
    return Math.round(Math.min(10, Math.max(0.1, gamma)) * 100) / 100;
  }

  function xOf(value) { return PAD + (value / 255) * (WIDTH - 2 * PAD); }
  function valueOf(x) { return Math.round(Math.min(255, Math.max(0, (x - PAD) / (WIDTH - 2 * PAD) * 255))); }

  function handles() {
    var l = shownLevels();
    var shown = state.source === 'auto' && state.points ? state.points[channel === 'all' ? 'red' : channel] : null;
    var black = shown ? shown[0] : l.black;
    var white = shown ? shown[1] : l.white;
    var gamma = shown ? 1 : l.gamma;
    return {
      black: { x: xOf(black), y: INPUT_Y, value: black },
      midtone: { x: xOf(black + (white - black) * midtoneShare(gamma)), y: INPUT_Y, value: gamma },
      white: { x: xOf(white), y: INPUT_Y, value: white },
      outputBlack: { x: xOf(l.outputBlack), y: OUTPUT_Y, value: l.outputBlack },
      outputWhite: { x: xOf(l.outputWhite), y: OUTPUT_Y, value: l.outputWhite }
    };
  }

  // ---- drawing ---------------------------------------------------------
  function counts(histogram, c) {
    if (c !== 'all') return histogram[c];
    return histogram.red.map(function (v, i) { return v + histogram.green[i] + histogram.blue[i]; });
  }
  // The largest count away from the two ends, whose spikes (clipped
  // pixels) would flatten everything else.
  function scaleOf(values) {
    var top = 1;
    for (var i = 1; i < 255; i++) top = Math.max(top, values[i]);
    return top;
  }
  function rgba(c, alpha) {
    var rgb = COLOURS[c];
    return 'rgba(' + rgb[0] + ',' + rgb[1] + ',' + rgb[2] + ',' + alpha + ')';
  }
  function plot(values, top, fill, stroke) {
    var height = PLOT_BOTTOM - PLOT_TOP;
    context.beginPath();
    context.moveTo(xOf(0), PLOT_BOTTOM);
    for (var i = 0; i < 256; i++) {
      context.lineTo(xOf(i), PLOT_BOTTOM - Math.min(1, values[i] / top) * height);
    }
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

  function draw() {
    var ratio = window.devicePixelRatio || 1;
    if (canvas.width !== WIDTH * ratio) { canvas.width = WIDTH * ratio; canvas.height = HEIGHT * ratio; }
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, WIDTH, HEIGHT);
    context.strokeStyle = '#e4e4e0';
    [0, 64, 128, 192, 255].forEach(function (v) {
      context.beginPath(); context.moveTo(xOf(v), PLOT_TOP); context.lineTo(xOf(v), PLOT_BOTTOM); context.stroke();
    });
    if (state && state.before) {
      var shownChannels = channel === 'all' ? CHANNELS : [channel];
      var top = Math.max.apply(null, shownChannels.map(function (c) { return scaleOf(state.before[c]); }));
      shownChannels.forEach(function (c) { plot(state.before[c], top, rgba(c, 0.3), rgba(c, 0.8)); });
      if (state.after) {
        // The after histogram counts the preview's pixels, fewer than the
        // picture's: drawn to the same total.
        var after = counts(state.after, channel);
        var before = counts(state.before, channel);
        var sum = function (values) { return values.reduce(function (a, b) { return a + b; }, 0); };
        var share = sum(after) > 0 ? sum(before) / sum(after) : 1;
        plot(after.map(function (v) { return v * share; }), channel === 'all' ? 3 * top : top, null,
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
    if (!state) return;
    var h = handles();
    triangle(h.black.x, h.black.y, '#222226');
    triangle(h.midtone.x, h.midtone.y, '#8c8c92');
    triangle(h.white.x, h.white.y, '#ffffff');
    triangle(h.outputBlack.x, h.outputBlack.y, '#222226');
    triangle(h.outputWhite.x, h.outputWhite.y, '#ffffff');
    // What the handles show, for people who read numbers and for tests.
    canvas.dataset.black = h.black.value;
    canvas.dataset.white = h.white.value;
    canvas.dataset.gamma = h.midtone.value;
    canvas.dataset.draws = String(Number(canvas.dataset.draws || 0) + 1);
  }

  function showFields() {
    var h = handles();
    var l = shownLevels();
    $('black').value = h.black.value;
    $('white').value = h.white.value;
    $('gamma').value = h.midtone.value;
    $('output-black').value = l.outputBlack;
    $('output-white').value = l.outputWhite;
    $('mode').value = state.auto.mode;
    $('clip-black').value = state.auto.clipBlack;
    $('clip-white').value = state.auto.clipWhite;
    $('source').textContent = state.source === 'auto'
      ? 'Automatic points: ' + $('mode').selectedOptions[0].textContent + ', ' + state.auto.clipBlack +
        ' % and ' + state.auto.clipWhite + ' % clipped. Move a handle to set them by hand.'
      : 'Levels set by hand' + (channel === 'all' ? ' (the three channels together)' : ' (' + channel + ')') + '.';
  }

  // ---- the preview -----------------------------------------------------
  function refresh() {
    draw();
    showFields();
    schedulePreview();
  }
  // A preview is the picture itself, with its figures (the histogram after
  // the curves, the points and the curves) in a header.
  function fetchPreview(index) {
    return fetch('/api/files/' + index + '/preview', {
      method: 'POST', credentials: 'same-origin', cache: 'no-store',
      headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(recipe())
    }).then(function (response) {
      if (!response.ok) {
        return response.json().catch(function () { return {}; }).then(function (json) {
          throw new Error(json.error || ('the server answered ' + response.status));
        });
      }
      var figures = JSON.parse(response.headers.get('X-Zuzuviz-Preview'));
      return response.blob().then(function (picture) {
        figures.image = URL.createObjectURL(picture);
        return figures;
      });
    });
  }

  function schedulePreview() {
    $('timing').dataset.pending = 'true';
    if (request.inFlight) { request.pending = true; return; }
    request.inFlight = true;
    request.pending = false;
    var index = current;
    var sequence = ++request.sequence;
    var started = performance.now();
    fetchPreview(index).then(function (answer) {
      if (index !== current || sequence !== request.sequence) return URL.revokeObjectURL(answer.image);
      var elapsed = Math.round(performance.now() - started);
      state.after = answer.histogram;
      state.points = answer.points;
      var shown = $('after').src;
      $('after').src = answer.image;
      if (shown.indexOf('blob:') === 0) URL.revokeObjectURL(shown);
      $('timing').textContent = 'preview in ' + elapsed + ' ms (the server ' + Math.round(answer.milliseconds) + ' ms)';
      // Automatic points: the frame left out of the count, a point on a spike.
      if (answer.warnings && answer.warnings.length) say(answer.warnings.join(' '));
      draw();
      showFields();
    }).catch(function (error) {
      say(error.message, 'bad');
    }).then(function () {
      request.inFlight = false;
      if (request.pending) schedulePreview();
      else $('timing').dataset.pending = 'false';
    });
  }

  // ---- handles ---------------------------------------------------------
  var dragging = null;
  function pointerX(event) {
    var box = canvas.getBoundingClientRect();
    return (event.clientX - box.left) * (WIDTH / box.width);
  }
  function pointerY(event) {
    var box = canvas.getBoundingClientRect();
    return (event.clientY - box.top) * (HEIGHT / box.height);
  }
  function nearestHandle(x, y) {
    var h = handles();
    var names = y >= BAR_TOP - 2 ? ['outputBlack', 'outputWhite'] : ['black', 'midtone', 'white'];
    var best = null;
    names.forEach(function (name) {
      var distance = Math.abs(h[name].x - x);
      if (best === null || distance < best.distance) best = { name: name, distance: distance };
    });
    return best && best.distance <= 3 * HANDLE ? best.name : null;
  }
  function moveHandle(name, x) {
    toManual();
    var l = shownLevels();
    var value = valueOf(x);
    if (name === 'black') setLevel('black', Math.min(value, l.white - 2));
    else if (name === 'white') setLevel('white', Math.max(value, l.black + 2));
    else if (name === 'midtone') setLevel('gamma', gammaOfShare((value - l.black) / (l.white - l.black)));
    else if (name === 'outputBlack') setLevel('outputBlack', value);
    else if (name === 'outputWhite') setLevel('outputWhite', value);
    refresh();
  }
  canvas.addEventListener('pointerdown', function (event) {
    if (!state) return;
    dragging = nearestHandle(pointerX(event), pointerY(event));
    if (dragging) { canvas.setPointerCapture(event.pointerId); event.preventDefault(); }
  });
  canvas.addEventListener('pointermove', function (event) {
    if (dragging) moveHandle(dragging, pointerX(event));
  });
  ['pointerup', 'pointercancel'].forEach(function (type) {
    canvas.addEventListener(type, function () { dragging = null; });
  });

  function numberField(id, apply) {
    $(id).addEventListener('change', function () {
      var value = Number($(id).value);
      if (!isFinite(value)) return showFields();
      toManual();
      apply(value, shownLevels());
      refresh();
    });
  }
  numberField('black', function (v, l) { setLevel('black', Math.round(Math.min(Math.max(v, 0), l.white - 1))); });
  numberField('white', function (v, l) { setLevel('white', Math.round(Math.max(Math.min(v, 255), l.black + 1))); });
  numberField('gamma', function (v) { setLevel('gamma', Math.min(10, Math.max(0.1, v))); });
  numberField('output-black', function (v) { setLevel('outputBlack', Math.round(Math.min(Math.max(v, 0), 255))); });
  numberField('output-white', function (v) { setLevel('outputWhite', Math.round(Math.min(Math.max(v, 0), 255))); });

  // ---- the other controls ------------------------------------------------
  Array.prototype.forEach.call(document.querySelectorAll('[data-channel]'), function (button) {
    button.addEventListener('click', function () {
      channel = button.dataset.channel;
      Array.prototype.forEach.call(document.querySelectorAll('[data-channel]'), function (b) {
        b.classList.toggle('active', b === button);
        b.setAttribute('aria-selected', b === button ? 'true' : 'false');
      });
      draw();
      showFields();
    });
  });

  var stage = $('stage');
  var split = 50;
  function setView(view) {
    stage.className = view;
    $('divider').hidden = view !== 'split';
    $('after').style.clipPath = view === 'split' ? 'inset(0 0 0 ' + split + '%)' : '';
    $('divider').style.left = split + '%';
    Array.prototype.forEach.call(document.querySelectorAll('[data-view]'), function (b) {
      b.classList.toggle('active', b.dataset.view === view);
    });
  }
  Array.prototype.forEach.call(document.querySelectorAll('[data-view]'), function (button) {
    button.addEventListener('click', function () { setView(button.dataset.view); });
  });
  stage.addEventListener('pointermove', function (event) {
    if (stage.className !== 'split' || !(event.buttons & 1)) return;
    var box = stage.getBoundingClientRect();
    split = Math.min(100, Math.max(0, (event.clientX - box.left) / box.width * 100));
    setView('split');
  });

  $('auto').addEventListener('click', function () {
    state.auto = { mode: $('mode').value, clipBlack: Number($('clip-black').value) || 0,
                   clipWhite: Number($('clip-white').value) || 0 };
    state.source = 'auto';
    state.points = null;
    say('');
    refresh();
  });
  $('reset').addEventListener('click', function () {
    var keep = { before: state.before };
    state = perFile[current] = freshState();
    state.before = keep.before;
    say('');
    refresh();
  });

  function saveWith(path, button, words) {
    button.disabled = true;
    say('Saving...');
    api('/api/files/' + current + '/' + path, recipe()).then(function (answer) {
      say('Saved ' + answer.saved.join(' and ') + ' beside the original' + words + '.', 'good');
    }).catch(function (error) {
      say('Not saved: ' + error.message, 'bad');
    }).then(function () { button.disabled = false; });
  }
  $('save').addEventListener('click', function () { saveWith('save', $('save'), ', full size'); });
  $('save-curve').addEventListener('click', function () { saveWith('save-curve', $('save-curve'), ''); });

  // ---- pictures --------------------------------------------------------
  function open(index) {
    current = index;
    var file = files[index];
    state = perFile[index] || (perFile[index] = freshState());
    $('after').removeAttribute('src');
    if (file.error) {
      $('size').textContent = '';
      say(file.name + ': ' + file.error, 'bad');
      return;
    }
    $('size').textContent = file.width + ' \u00d7 ' + file.height + ' pixels, ' + file.bits + ' bits a sample';
    $('before').src = '/api/files/' + index + '/before.jpg';
    say('');
    api('/api/files/' + index + '/histogram').then(function (answer) {
      if (index !== current) return;
      state.before = answer.histogram;
      refresh();
    }).catch(function (error) { say(error.message, 'bad'); });
  }

  $('file').addEventListener('change', function () { open(Number($('file').value)); });

  // The token has done its work once the page is loaded (the server set a
  // cookie): take it out of the address bar and the history.
  if (window.location.search) window.history.replaceState(null, '', window.location.pathname);
  setView('after');
  draw();
  api('/api/files').then(function (answer) {
    files = answer.files;
    files.forEach(function (file, index) {
      var option = document.createElement('option');
      option.value = String(index);
      option.textContent = file.name;
      $('file').appendChild(option);
    });
    $('file').disabled = files.length < 2;
    if (files.length > 0) open(0);
  }).catch(function (error) { say(error.message, 'bad'); });
})();
