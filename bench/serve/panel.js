// The live panel: a canvas per window of the panel, painted with the rectangles of gauges whose
// pixels changed as the bench sends them, the mouse handed to the bench in window pixels, and the
// flight state beside it. One stream per browser: the tabs share it through a shared worker.
'use strict';

const windows = new Map();  // ident -> {info, element, canvas, context, button, loads, ...}
const stats = { latencies: [], log: [], pending: null, errors: [], frameCycles: [], messages: 0,
                pictures: 0, wholes: 0, state: 'connecting', lastMessage: 0 };
window.benchStats = stats;  // read by the browser test

const $ = (id) => document.getElementById(id);
const TOKEN = document.querySelector('meta[name="bench-token"]').content;
let simulation = true;
// The words of the modules' tables for the numbers the page shows, fetched once.
let names = { tokens: {}, events: {}, variables: {} };
const named = (table, number) => (names[table] && names[table][number]) || '';
const withName = (text, table, number) => {
  const name = named(table, number);
  return name ? `${text} ${name}` : text;
};

// Every request of the page carries the bench's token; it is what lets the page act when the
// bench listens beyond this machine.
function request(path, options = {}) {
  const headers = Object.assign({ 'X-Bench-Token': TOKEN }, options.headers || {});
  return fetch(path, Object.assign({}, options, { headers }));
}

function post(path, body) {
  return request(path, { method: 'POST', headers: { 'Content-Type': 'application/json' },
                         body: JSON.stringify(body) })
    .then((r) => r.json().then((j) => { if (!r.ok) throw new Error(j.error || r.status); return j; }))
    .catch((e) => { stats.errors.push(String(e)); log('error: ' + e.message); throw e; });
}

// The event log costs the same however fast events come: lines are kept in memory and a fixed
// number of rows is rewritten once a frame; events are also counted by what they are.
const LOG_ROWS = 14;
const recent = [];  // {text, count}
const counts = new Map();  // text -> {count, cell}
let logDirty = false;

function log(text) {
  stats.log.push(text);
  if (stats.log.length > 5000) stats.log.splice(0, 1000);
  const last = recent[recent.length - 1];
  if (last && last.text === text) {
    ++last.count;
  } else {
    recent.push({ text, count: 1 });
    if (recent.length > LOG_ROWS) recent.shift();
  }
  if (!logDirty) { logDirty = true; requestAnimationFrame(drawLog); }
}

function count(key) {
  let c = counts.get(key);
  if (!c) {
    if (counts.size >= 200) return;
    const row = $('counts').tBodies[0].insertRow();
    const cell = row.insertCell();
    cell.textContent = key;
    cell.title = key;
    c = { count: 0, cell: row.insertCell(), shown: -1 };
    counts.set(key, c);
  }
  ++c.count;
  if (!logDirty) { logDirty = true; requestAnimationFrame(drawLog); }
}

function drawLog() {
  logDirty = false;
  const list = $('log');
  while (list.children.length < LOG_ROWS) list.appendChild(document.createElement('li'));
  for (let i = 0; i < LOG_ROWS; ++i) {
    const r = recent[i];
    const text = r ? (r.count > 1 ? `${r.text} \u00d7${r.count}` : r.text) : '';
    const item = list.children[i];
    if (item.textContent !== text) item.textContent = text;
  }
  for (const c of counts.values()) {
    if (c.shown !== c.count) { c.cell.textContent = String(c.count); c.shown = c.count; }
  }
}

function variant() {
  return { night: $('night').checked ? 1 : 0, hotspots: $('hotspots').checked ? 1 : 0 };
}

function bytes(base64) {
  const text = atob(base64);
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) out[i] = text.charCodeAt(i);
  return out;
}

// Rectangles are painted in the order they came, each message as a whole.
let painting = Promise.resolve();

function paint(message, whole) {
  const rects = message.rects.filter((r) => windows.has(r.ident));
  const decoding = Promise.all(rects.map((r) =>
    createImageBitmap(new Blob([bytes(r.png)], { type: 'image/png' }))));
  painting = painting.then(() => decoding).then((pictures) => {
    const v = variant();
    const plain = !v.night && !v.hotspots;
    pictures.forEach((picture, i) => {
      const r = rects[i];
      const w = windows.get(r.ident);
      // A window's whole picture is at its pixel size, which a texture's may make other than
      // its units.
      if (whole && (w.canvas.width !== r.w || w.canvas.height !== r.h)) {
        w.canvas.width = w.dayCanvas.width = r.w;
        w.canvas.height = w.dayCanvas.height = r.h;
      }
      w.day.drawImage(picture, r.x, r.y);
      if (plain) w.context.drawImage(picture, r.x, r.y);
      picture.close();
    });
    const now = performance.now();
    for (const ident of new Set(rects.map((r) => r.ident))) {
      const w = windows.get(ident);
      w.loads.push({ cycle: message.cycle, at: now });
      if (w.loads.length > 50) w.loads.shift();
      if (!plain) refreshVariant(ident);
      const p = stats.pending;
      if (p && p.ident === ident && message.cycle > p.cycle) {
        stats.latencies.push({ cycles: message.cycle - p.cycle, ms: now - p.start });
        stats.pending = null;
      }
    }
    stats.pictures += rects.length;
    if (whole) ++stats.wholes;
    if (!whole) {
      stats.frameCycles.push(message.cycle);
      if (stats.frameCycles.length > 2000) stats.frameCycles.splice(0, 1000);
    }
  }).catch((e) => { stats.errors.push(String(e)); });
}

// Night and hotspots are pictures of the whole window, asked for as the window changes, one at
// a time per window; back to day, the canvas is the pictures the stream sent.
function refreshVariant(ident) {
  const w = windows.get(ident);
  const v = variant();
  if (!v.night && !v.hotspots) {
    w.context.drawImage(w.dayCanvas, 0, 0);
    return;
  }
  if (w.loading) { w.again = true; return; }
  w.loading = true;
  request(`/api/window/${ident}.png?night=${v.night}&hotspots=${v.hotspots}`)
    .then((r) => (r.ok ? r.blob() : Promise.reject(new Error(r.status))))
    .then((blob) => createImageBitmap(blob))
    .then((picture) => {
      const now = variant();
      if (now.night || now.hotspots) w.context.drawImage(picture, 0, 0);
      picture.close();
    })
    .catch(() => {})
    .finally(() => {
      w.loading = false;
      if (w.again) { w.again = false; refreshVariant(ident); }
    });
}

function refreshAll() {
  for (const ident of windows.keys()) refreshVariant(ident);
}

// Window pixels of a pointer event, inside the window.
function point(w, event) {
  const box = w.canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * w.info.width / box.width);
  const y = Math.floor((event.clientY - box.top) * w.info.height / box.height);
  return { x: Math.min(Math.max(x, 0), w.info.width - 1), y: Math.min(Math.max(y, 0), w.info.height - 1) };
}

const CURSORS = { hand: 'pointer', up: 'n-resize', down: 's-resize', arrow: 'default' };

function showTooltip(w, event, answer) {
  const tip = $('tooltip');
  w.canvas.style.cursor = CURSORS[answer.cursor] || 'default';
  if (!answer.text) { tip.hidden = true; return; }
  const gauge = w.info.gauges.find((g) => g.id === answer.gauge);
  // A tooltip of the simulator's own comes as its number: the simulator has the words.
  const own = /^host:(\d+)$/.exec(answer.text);
  const text = own ? `the simulator's own tooltip ${own[1]} (the simulator words it)` : answer.text;
  tip.textContent = text + (gauge ? `\n${gauge.name}` : '');
  tip.style.left = (event.clientX + 14) + 'px';
  tip.style.top = (event.clientY + 18) + 'px';
  tip.hidden = false;
}

function pressed(w, p, button, start) {
  post('/api/click', { window: w.info.ident, x: p.x, y: p.y, button, action: 'down' })
    .then((answer) => {
      if (!answer.taken) return;
      if (!simulation) log(`(the aircraft is off: what ${answer.gauge} sent acts on nothing)`);
      // How soon the click showed: the first picture of its window after the cycle it was
      // taken in, which may have landed before this answer did.
      const shown = w.loads.find((l) => l.cycle > answer.cycle && l.at >= start);
      if (shown) {
        stats.latencies.push({ cycles: shown.cycle - answer.cycle, ms: shown.at - start });
      } else {
        stats.pending = { ident: w.info.ident, cycle: answer.cycle, start };
      }
    }).catch(() => {});
}

function attachMouse(w) {
  const canvas = w.canvas;
  let down = false;
  let presses = 0;
  let hover = null;      // the latest point waiting for a tooltip
  let asking = false;
  let drag = null;       // the latest drag point waiting to be sent
  let dragging = false;

  const askTooltip = () => {
    if (asking || !hover) return;
    const { p, event } = hover;
    hover = null;
    asking = true;
    const asked = presses;
    request(`/api/tooltip?window=${w.info.ident}&x=${p.x}&y=${p.y}`).then((r) => r.json())
      // A tooltip asked before a click tells what the click may have changed: it is dropped.
      .then((answer) => { if (!down && asked === presses) showTooltip(w, event, answer); })
      .catch(() => {})
      .finally(() => { asking = false; askTooltip(); });
  };
  const sendDrag = () => {
    if (dragging || !drag) return;
    const p = drag;
    drag = null;
    dragging = true;
    post('/api/click', { window: w.info.ident, x: p.x, y: p.y, button: 'left', action: 'drag' })
      .catch(() => {}).finally(() => { dragging = false; sendDrag(); });
  };

  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    canvas.focus();
    const p = point(w, e);
    const button = e.button === 2 ? 'right' : 'left';
    down = button === 'left';
    ++presses;
    if (down) canvas.setPointerCapture(e.pointerId);
    $('tooltip').hidden = true;
    pressed(w, p, button, performance.now());
  });
  canvas.addEventListener('pointermove', (e) => {
    const p = point(w, e);
    if (down) {
      drag = p;
      sendDrag();
    } else {
      hover = { p, event: e };
      askTooltip();
    }
  });
  const release = (e) => {
    if (!down) return;
    down = false;
    const p = point(w, e);
    post('/api/click', { window: w.info.ident, x: p.x, y: p.y, button: 'left', action: 'up' })
      .catch(() => {});
  };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('pointerleave', () => { if (!down) $('tooltip').hidden = true; });

  // The keyboard: arrows go from gauge to gauge of the focused window, Enter or Space clicks the
  // middle of the gauge, Shift with them a right click.
  canvas.addEventListener('keydown', (e) => {
    const gauges = w.info.gauges;
    if (!gauges.length) return;
    if (['ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowUp'].includes(e.key)) {
      e.preventDefault();
      const step = e.key === 'ArrowRight' || e.key === 'ArrowDown' ? 1 : -1;
      w.focused = ((w.focused ?? -1) + step + gauges.length) % gauges.length;
      showFocus(w);
    } else if ((e.key === 'Enter' || e.key === ' ') && w.focused !== undefined) {
      e.preventDefault();
      const g = gauges[w.focused];
      const p = { x: Math.min(g.x + (g.w >> 1), w.info.width - 1), y: Math.min(g.y + (g.h >> 1), w.info.height - 1) };
      pressed(w, p, e.shiftKey ? 'right' : 'left', performance.now());
      post('/api/click', { window: w.info.ident, x: p.x, y: p.y, button: 'left', action: 'up' }).catch(() => {});
    }
  });
  canvas.addEventListener('blur', () => { w.ring.hidden = true; });
}

function showFocus(w) {
  const g = w.info.gauges[w.focused];
  const scale = w.canvas.getBoundingClientRect().width / w.info.width;
  Object.assign(w.ring.style, { left: `${g.x * scale}px`, top: `${w.title.offsetHeight + g.y * scale}px`,
                                width: `${g.w * scale}px`, height: `${g.h * scale}px` });
  w.ring.hidden = false;
  w.canvas.setAttribute('aria-label', `${w.info.title}: ${g.id} ${g.name}`);
}

function setOpen(ident, open) {
  const w = windows.get(ident);
  if (!w) return;
  w.info.open = open;
  w.element.classList.toggle('closed', !open);
  w.button.classList.toggle('open', open);
  w.button.setAttribute('aria-pressed', String(open));
  fit();
}

// Zoom: a fixed scale, or the widest open window fitted to the room beside the side panel.
function fit() {
  if ($('layout').checked && screenSize) return;  // the screen layout sizes the windows itself
  const choice = $('zoom').value;
  let scale = Number(choice);
  if (choice === 'fit') {
    const room = $('screen').clientWidth - 24;
    let widest = 1;
    for (const w of windows.values()) if (w.info.open) widest = Math.max(widest, w.info.width);
    scale = Math.min(1, room / widest);
  }
  for (const w of windows.values()) {
    w.canvas.style.width = `${Math.round(w.info.width * scale)}px`;
    w.canvas.style.height = `${Math.round(w.info.height * scale)}px`;
  }
}

// The screen layout: the windows where the simulator lays them out on its screen (their
// rectangles come with the panel), over a plain sky and ground; textures have no place there.
// The pictures are stretched to their rectangles: a click still lands in window pixels.
let screenSize = null;
function showLayout(on) {
  const screen = $('screen');
  screen.classList.toggle('layout', on && screenSize !== null);
  screen.style.width = on && screenSize ? `${screenSize.width}px` : '';
  screen.style.height = on && screenSize ? `${screenSize.height}px` : '';
  for (const w of windows.values()) {
    const place = on ? w.info.screen : null;
    w.element.classList.toggle('offscreen', on && !place);
    w.element.style.left = place ? `${place.x}px` : '';
    w.element.style.top = place ? `${place.y}px` : '';
    w.element.style.zIndex = place ? String(place.order) : '';
    if (place) {
      w.canvas.style.width = `${place.width}px`;
      w.canvas.style.height = `${place.height}px`;
    }
  }
  if (!on) fit();
}

// The panel file's messages, each naming its line; a click shows the window or gauge the line
// is about.
function showMessages(panel) {
  const list = panel.messages || [];
  const places = panel.message_places || [];
  const box = $('messages');
  box.hidden = list.length === 0;
  if (!list.length) return;
  const errors = places.filter((p) => p.severity === 'error').length;
  const warnings = list.length - errors;
  const parts = [];
  if (errors) parts.push(`${errors} error${errors > 1 ? 's' : ''}`);
  if (warnings) parts.push(`${warnings} warning${warnings > 1 ? 's' : ''}`);
  $('messages-summary').textContent = `The panel file: ${parts.join(', ')}`;
  box.classList.toggle('errors', errors > 0);
  $('messages-list').replaceChildren(...list.map((message, i) => {
    const place = places[i] || { line: 0 };
    // "FILE:LINE: warning: text" said as "line LINE warning: text"; the whole on hover.
    const kind = place.severity || 'warning';
    const at = message.indexOf(`: ${kind}: `);
    const text = at >= 0 ? message.slice(at + 2) : message;
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = (place.line > 0 ? `line ${place.line} ` : '') + text;
    button.title = message;
    if (kind === 'error') button.classList.add('error');
    button.addEventListener('click', () => flag(place));
    item.appendChild(button);
    return item;
  }));
}

let flagTimer = null;
function unflag() {
  for (const w of windows.values()) {
    w.element.classList.remove('flagged');
    if (w.flagBox) w.flagBox.hidden = true;
  }
}

function flag(place) {
  unflag();
  clearTimeout(flagTimer);
  stats.flagged = null;
  const w = place.window !== undefined ? windows.get(place.window) : null;
  if (!w) return;
  stats.flagged = { ident: place.window, gauge: place.gauge || null };
  w.element.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
  const g = place.gauge ? w.info.gauges.find((x) => x.id === place.gauge) : null;
  if (g) {
    if (!w.flagBox) {
      w.flagBox = document.createElement('div');
      w.flagBox.className = 'flag-gauge';
      w.element.appendChild(w.flagBox);
    }
    const scale = w.canvas.getBoundingClientRect().width / w.info.width;
    Object.assign(w.flagBox.style, { left: `${g.x * scale}px`, top: `${w.title.offsetHeight + g.y * scale}px`,
                                     width: `${Math.max(g.w, 4) * scale}px`, height: `${Math.max(g.h, 4) * scale}px` });
    w.flagBox.hidden = false;
  } else {
    w.element.classList.add('flagged');
  }
  flagTimer = setTimeout(unflag, 4000);
}

function buildPanel(panel) {
  const screen = $('screen');
  simulation = panel.simulation;
  $('sim-off').hidden = panel.simulation;
  for (const info of panel.windows) {
    const element = document.createElement('div');
    element.className = 'window';
    element.id = `window-${info.ident}`;
    const title = document.createElement('div');
    title.className = 'title';
    title.textContent = `${info.title || 'Window'} (${info.ident})`;
    const canvas = document.createElement('canvas');
    canvas.width = info.width;
    canvas.height = info.height;
    canvas.tabIndex = 0;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', `${info.title || 'window'} ${info.ident}`);
    const ring = document.createElement('div');
    ring.className = 'focus-gauge';
    ring.hidden = true;
    element.append(title, canvas, ring);
    screen.appendChild(element);
    const button = document.createElement('button');
    button.textContent = info.title || String(info.ident);
    button.title = `open or close window ${info.ident}`;
    button.addEventListener('click', () =>
      post('/api/window', { ident: info.ident, open: !windows.get(info.ident).info.open }).catch(() => {}));
    $('windows').appendChild(button);
    // What the stream sent, whatever the canvas shows (night and hotspots are whole pictures).
    const dayCanvas = document.createElement('canvas');
    dayCanvas.width = info.width;
    dayCanvas.height = info.height;
    const w = { info, element, title, canvas, ring, button, context: canvas.getContext('2d'),
                dayCanvas, day: dayCanvas.getContext('2d'), loads: [], loading: false };
    windows.set(info.ident, w);
    setOpen(info.ident, info.open);
    attachMouse(w);
  }
  fit();
}

// The stream's messages, from the shared worker or, without one, from a stream of this tab's.
function received(message) {
  stats.messages++;
  stats.lastMessage = performance.now();
  const kind = message.kind;
  if (kind === 'status') { setStatus(message.state); return; }
  const data = JSON.parse(message.data);
  if (kind === 'whole') {
    paint(data, true);
  } else if (kind === 'pictures') {
    paint(data, false);
  } else if (kind === 'event') {
    if (data.toggle) {
      const w = windows.get(data.id);
      const text = `window event ${data.id}` + (w && w.info.title ? ` ${w.info.title}` : '');
      log(text);
      count(text);
    } else {
      log(withName(data.value ? `event ${data.id}=${data.value}` : `event ${data.id}`, 'events', data.id));
      count(withName(`event ${data.id}`, 'events', data.id));
    }
  } else if (kind === 'window') {
    log(`window ${data.ident} ${data.open ? 'open' : 'closed'}`);
    setOpen(data.ident, data.open);
  } else if (kind === 'layout') {
    // The layout editor changed the panel (in this page or another).
    if (window.benchLayoutChanged) window.benchLayoutChanged(data);
  } else if (kind === 'sound') {
    log(`sound ${data.module} ${data.wave}`);
    count(`sound ${data.module} ${data.wave}`);
    // One tab plays it: the one in front.
    if (data.module && document.visibilityState === 'visible' && document.hasFocus()) {
      new Audio(`/api/wave/${data.module}/${data.wave}.wav`).play().catch(() => {});
    }
  }
}

function setStatus(state) {
  // Back in view: the stream's silence while paused was no fault.
  if (stats.state === 'paused' && state !== 'paused') stats.lastMessage = performance.now();
  stats.state = state;
  const text = { live: 'live', connecting: 'connecting', reconnecting: 'reconnecting',
                 refused: 'refused', paused: 'paused while out of view' }[state] || state;
  $('status').textContent = text;
  $('status').classList.toggle('bad', state !== 'live' && state !== 'paused');
}

let worker = null;

// A page out of view costs the bench nothing: the shared worker closes the browser's stream when
// none of its tabs is in view (a tab alone closes its own), and a page back in view gets the
// whole windows again, then what changes.
function connect() {
  if (typeof SharedWorker === 'function') {
    worker = new SharedWorker('/stream.js');
    worker.port.onmessage = (e) => received(e.data);
    worker.port.start();
    const tell = () => worker.port.postMessage({ visible: !document.hidden });
    tell();
    document.addEventListener('visibilitychange', tell);
    addEventListener('pagehide', () => worker.port.postMessage('bye'));
    return;
  }
  let source = null;
  const follow = () => {
    if (document.hidden) {
      if (source) source.close();
      source = null;
      setStatus('paused');
      return;
    }
    if (source) return;
    source = new EventSource('/api/stream');
    const mine = source;
    source.onopen = () => setStatus('live');
    source.onerror = () => setStatus(mine.readyState === EventSource.CLOSED ? 'refused' : 'reconnecting');
    for (const kind of ['whole', 'pictures', 'event', 'window', 'sound', 'alive', 'layout']) {
      source.addEventListener(kind, (e) => received({ kind, data: e.data }));
    }
  };
  follow();
  document.addEventListener('visibilitychange', follow);
}

// Said plainly: a page that gets nothing from the bench says so, and a bench that is gone
// covers the page.
function watchStream() {
  if (stats.state === 'paused') {
    $('no-frames').hidden = true;
    return;
  }
  const quiet = (performance.now() - stats.lastMessage) / 1000;
  const banner = $('no-frames');
  if (stats.state === 'live' && quiet < 5) {
    banner.hidden = true;
  } else {
    banner.textContent = stats.state === 'refused'
      ? 'Not getting frames: the bench refused this browser\u2019s stream (it serves only a few browsers at once). The windows show what they showed last.'
      : `Not getting frames: nothing has come from the bench for ${Math.round(quiet)} s (${stats.state}). The windows show what they showed last.`;
    banner.hidden = stats.lastMessage === 0 && quiet < 3;
  }
  if (stats.state !== 'live' || quiet > 5) {
    request('/api/status').then((r) => {
      if (!r.ok) throw new Error(r.status);
      if (!$('gone').hidden) location.reload();
    }).catch(() => {
      $('gone-text').textContent = `${location.origin} does not answer: the bench has stopped or the ` +
        'machine is out of reach. This page reloads by itself when the bench is back.';
      $('gone').hidden = false;
    });
  }
}

// The flight state: a field per token the gauges read, refreshed while nobody types in it.
function showTokens(state) {
  const body = $('tokens').tBodies[0];
  for (const t of state.tokens) {
    let input = $(`token-${t.token}`);
    if (!input) {
      const row = body.insertRow();
      const label = row.insertCell();
      const name = named('tokens', t.token);
      label.textContent = String(t.token);
      if (name) {
        const words = document.createElement('span');
        words.className = 'name';
        words.textContent = name;
        label.append(' ', words);
      }
      input = document.createElement('input');
      input.id = `token-${t.token}`;
      input.setAttribute('aria-label', withName(`token ${t.token}`, 'tokens', t.token));
      input.addEventListener('change', () => {
        const value = Number(input.value);
        if (input.value.trim() === '' || !Number.isFinite(value)) return;
        post('/api/tokens', { token: t.token, value }).then(() => log(withName(`set ${t.token} ${value}`, 'tokens', t.token))).catch(() => {});
      });
      row.insertCell().appendChild(input);
    }
    if (document.activeElement !== input) input.value = String(t.value);
  }
  if (document.activeElement !== $('atc')) $('atc').value = state.atc;
  $('failures').textContent = state.failures.length ? 'failed: ' + state.failures.join(', ') : 'no failures';
}

function pollTokens() {
  request('/api/tokens').then((r) => r.json()).then(showTokens).catch(() => {})
    .finally(() => setTimeout(pollTokens, 1000));
}

$('atc-form').addEventListener('submit', (e) => {
  e.preventDefault();
  post('/api/atc', { text: $('atc').value }).then(() => log(`atc "${$('atc').value}"`)).catch(() => {});
});
function failure(on) {
  const kind = Number($('failure-kind').value);
  post('/api/failure', { kind, on }).then(() => log(`fail ${kind} ${on ? 'on' : 'off'}`)).catch(() => {});
}
$('failure-form').addEventListener('submit', (e) => { e.preventDefault(); failure(true); });
$('repair').addEventListener('click', () => failure(false));
$('night').addEventListener('change', () => {
  $('screen').classList.toggle('night', $('night').checked);
  refreshAll();
});
$('hotspots').addEventListener('change', refreshAll);
$('layout').addEventListener('change', () => showLayout($('layout').checked));
$('zoom').addEventListener('change', fit);
addEventListener('resize', fit);

Promise.all([
  request('/api/panel').then((r) => r.json()),
  // A page without names still works: the numbers stand alone.
  request('/api/names').then((r) => r.json()).catch(() => names),
]).then(([panel, words]) => {
  names = words;
  buildPanel(panel);
  showMessages(panel);
  screenSize = panel.screen || null;
  if (location.hash === '#screen') $('layout').checked = true;  // a link to the screen layout
  showLayout($('layout').checked);
  connect();
  pollTokens();
  setInterval(watchStream, 1000);
});
