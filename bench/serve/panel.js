// The live panel: every window of the panel as a picture that the bench pushes when it changed,
// the mouse handed to the bench in window pixels, and the flight state beside it.
'use strict';

const windows = new Map();  // ident -> {info, element, image, loading, wanted, shown}
const stats = { latencies: [], log: [], pending: null, errors: [], frameCycles: [] };
window.benchStats = stats;  // read by the browser test

const $ = (id) => document.getElementById(id);

function post(path, body) {
  return fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' },
                       body: JSON.stringify(body) })
    .then((r) => r.json().then((j) => { if (!r.ok) throw new Error(j.error || r.status); return j; }))
    .catch((e) => { stats.errors.push(String(e)); log('error: ' + e.message); throw e; });
}

// A gauge that sends an event every cycle shows as one line with its count.
function log(text) {
  stats.log.push(text);
  if (stats.log.length > 5000) stats.log.splice(0, 1000);
  const list = $('log');
  const last = list.lastElementChild;
  if (last && last.dataset.text === text) {
    last.dataset.count = String(Number(last.dataset.count) + 1);
    last.textContent = `${text} \u00d7${last.dataset.count}`;
    return;
  }
  const item = document.createElement('li');
  item.textContent = text;
  item.dataset.text = text;
  item.dataset.count = '1';
  list.appendChild(item);
  while (list.children.length > 200) list.removeChild(list.firstChild);
  list.scrollTop = list.scrollHeight;
}

function frameUrl(ident, cycle) {
  const night = $('night').checked ? 1 : 0;
  const hotspots = $('hotspots').checked ? 1 : 0;
  return `/api/window/${ident}.png?cycle=${cycle}&night=${night}&hotspots=${hotspots}`;
}

// One frame of a window in flight at a time; a newer one asked meanwhile follows when it lands.
function refresh(ident, cycle) {
  const w = windows.get(ident);
  if (!w) return;
  w.wanted = Math.max(w.wanted, cycle);
  if (w.loading) return;
  w.loading = true;
  const asked = w.wanted;
  w.image.onload = () => {
    w.loading = false;
    w.shown = asked;
    w.loads.push({ cycle: asked, at: performance.now() });
    if (w.loads.length > 50) w.loads.shift();
    const p = stats.pending;
    if (p && p.ident === ident && asked > p.cycle) {
      stats.latencies.push({ cycles: asked - p.cycle, ms: performance.now() - p.start });
      stats.pending = null;
    }
    if (w.wanted > asked) refresh(ident, w.wanted);
  };
  w.image.onerror = () => { w.loading = false; };
  w.image.src = frameUrl(ident, asked);
}

function refreshAll() {
  for (const [ident, w] of windows) refresh(ident, w.wanted + 1);
}

// Window pixels of a pointer event, inside the window.
function point(w, event) {
  const box = w.image.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * w.info.width / box.width);
  const y = Math.floor((event.clientY - box.top) * w.info.height / box.height);
  return { x: Math.min(Math.max(x, 0), w.info.width - 1), y: Math.min(Math.max(y, 0), w.info.height - 1) };
}

const CURSORS = { hand: 'pointer', up: 'n-resize', down: 's-resize', arrow: 'default' };

function showTooltip(w, event, answer) {
  const tip = $('tooltip');
  w.image.style.cursor = CURSORS[answer.cursor] || 'default';
  if (!answer.text) { tip.hidden = true; return; }
  tip.textContent = answer.text;
  tip.style.left = (event.clientX + 14) + 'px';
  tip.style.top = (event.clientY + 18) + 'px';
  tip.hidden = false;
}

function attachMouse(w) {
  const image = w.image;
  let pressed = false;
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
    fetch(`/api/tooltip?window=${w.info.ident}&x=${p.x}&y=${p.y}`).then((r) => r.json())
      // A tooltip asked before a click tells what the click may have changed: it is dropped.
      .then((answer) => { if (!pressed && asked === presses) showTooltip(w, event, answer); })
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

  image.addEventListener('contextmenu', (e) => e.preventDefault());
  image.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    const p = point(w, e);
    const button = e.button === 2 ? 'right' : 'left';
    pressed = button === 'left';
    ++presses;
    if (pressed) image.setPointerCapture(e.pointerId);
    $('tooltip').hidden = true;
    const start = performance.now();
    post('/api/click', { window: w.info.ident, x: p.x, y: p.y, button, action: 'down' })
      .then((answer) => {
        if (!answer.taken) return;
        // How soon the click showed: the first frame drawn after the cycle it was taken in,
        // which may have landed before this answer did.
        const shown = w.loads.find((l) => l.cycle > answer.cycle && l.at >= start);
        if (shown) {
          stats.latencies.push({ cycles: shown.cycle - answer.cycle, ms: shown.at - start });
        } else {
          stats.pending = { ident: w.info.ident, cycle: answer.cycle, start };
        }
      }).catch(() => {});
  });
  image.addEventListener('pointermove', (e) => {
    const p = point(w, e);
    if (pressed) {
      drag = p;
      sendDrag();
    } else {
      hover = { p, event: e };
      askTooltip();
    }
  });
  const release = (e) => {
    if (!pressed) return;
    pressed = false;
    const p = point(w, e);
    post('/api/click', { window: w.info.ident, x: p.x, y: p.y, button: 'left', action: 'up' })
      .catch(() => {});
  };
  image.addEventListener('pointerup', release);
  image.addEventListener('pointercancel', release);
  image.addEventListener('pointerleave', () => { if (!pressed) $('tooltip').hidden = true; });
}

function setOpen(ident, open) {
  const w = windows.get(ident);
  if (!w) return;
  w.info.open = open;
  w.element.classList.toggle('closed', !open);
  w.button.classList.toggle('open', open);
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
    w.image.style.width = place ? `${place.width}px` : '';
    w.image.style.height = place ? `${place.height}px` : '';
  }
}

function buildPanel(panel) {
  const screen = $('screen');
  for (const info of panel.windows) {
    const element = document.createElement('div');
    element.className = 'window';
    element.id = `window-${info.ident}`;
    const title = document.createElement('div');
    title.className = 'title';
    title.textContent = `${info.title || 'Window'} (${info.ident})`;
    const image = document.createElement('img');
    image.width = info.width;
    image.height = info.height;
    image.alt = info.title;
    image.draggable = false;
    element.append(title, image);
    screen.appendChild(element);
    const button = document.createElement('button');
    button.textContent = info.title || String(info.ident);
    button.title = `open or close window ${info.ident}`;
    button.addEventListener('click', () =>
      post('/api/window', { ident: info.ident, open: !windows.get(info.ident).info.open }).catch(() => {}));
    $('windows').appendChild(button);
    const w = { info, element, image, button, loading: false, wanted: panel.cycle, shown: -1, loads: [] };
    windows.set(info.ident, w);
    setOpen(info.ident, info.open);
    attachMouse(w);
    refresh(info.ident, panel.cycle);
  }
}

function connect() {
  const source = new EventSource('/api/stream');
  source.onopen = () => { $('status').textContent = 'live'; refreshAll(); };
  source.onerror = () => { $('status').textContent = 'reconnecting'; };
  source.addEventListener('frame', (e) => {
    const f = JSON.parse(e.data);
    stats.frameCycles.push(f.cycle);
    if (stats.frameCycles.length > 2000) stats.frameCycles.splice(0, 1000);
    refresh(f.ident, f.cycle);
  });
  source.addEventListener('event', (e) => {
    const ev = JSON.parse(e.data);
    log(ev.value ? `event ${ev.id}=${ev.value}` : `event ${ev.id}`);
  });
  source.addEventListener('window', (e) => {
    const ev = JSON.parse(e.data);
    log(`window ${ev.ident} ${ev.open ? 'open' : 'closed'}`);
    setOpen(ev.ident, ev.open);
  });
  source.addEventListener('sound', (e) => {
    const ev = JSON.parse(e.data);
    log(`sound ${ev.module} ${ev.wave}`);
    if (ev.module) new Audio(`/api/wave/${ev.module}/${ev.wave}.wav`).play().catch(() => {});
  });
}

// The flight state: a field per token the gauges read, refreshed while nobody types in it.
function showTokens(state) {
  const body = $('tokens').tBodies[0];
  for (const t of state.tokens) {
    let input = $(`token-${t.token}`);
    if (!input) {
      const row = body.insertRow();
      row.insertCell().textContent = t.token;
      input = document.createElement('input');
      input.id = `token-${t.token}`;
      input.addEventListener('change', () => {
        const value = Number(input.value);
        if (input.value.trim() === '' || !Number.isFinite(value)) return;
        post('/api/tokens', { token: t.token, value }).then(() => log(`set ${t.token} ${value}`)).catch(() => {});
      });
      row.insertCell().appendChild(input);
    }
    if (document.activeElement !== input) input.value = String(t.value);
  }
  if (document.activeElement !== $('atc')) $('atc').value = state.atc;
  $('failures').textContent = state.failures.length ? 'failed: ' + state.failures.join(', ') : 'no failures';
}

function pollTokens() {
  fetch('/api/tokens').then((r) => r.json()).then(showTokens).catch(() => {})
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

fetch('/api/panel').then((r) => r.json()).then((panel) => {
  buildPanel(panel);
  screenSize = panel.screen || null;
  if (location.hash === '#screen') $('layout').checked = true;  // a link to the screen layout
  showLayout($('layout').checked);
  connect();
  pollTokens();
});
