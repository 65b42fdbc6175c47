// The layout editor of `serve --edit`: in edit mode (the button, or key E) a click selects a
// gauge (or, off the gauges, its window) instead of clicking it, while the gauges run on; drag to
// move, drag the corner to size (proportions kept, Shift free), arrows nudge (Shift: ten units),
// Delete removes, Ctrl+D duplicates, Ctrl+Z and Ctrl+Shift+Z undo and redo on the bench (every
// page shares the history), Ctrl+S saves. The form edits the selected gauge's place, size and
// parameter string and its window's keys; windows are added and removed; the draw-order list
// brings a gauge to the front or sends it to the back; the palette adds any gauge of the bench's
// modules, by a click (at the window's top left) or dragged onto a window. Every coordinate is in
// the window's own units, whatever the zoom. Pointer events throughout.
'use strict';

// selected: {ident, number, kind, gauge}: the window by its section (which an edit of its ident
// keeps) and the gauge's id ("g03"), or no gauge when the window alone is selected.
// also: the other gauges selected with it (Shift or Ctrl+click, a rubber band), in its window.
const editor = { on: false, panel: null, selected: null, also: [], drag: null, band: null, gauges: null,
                 placing: null, clipboard: null, pointer: null };
window.benchEditor = editor;  // read by the browser test

const WINDOW_KEYS = [
  ['size_mm', 'size_mm'], ['ident', 'ident'], ['visible', 'visible'],
  ['background_color', 'Background_color'], ['window_pos', 'window_pos'],
  ['window_size', 'window_size'], ['position', 'position'], ['zorder', 'zorder'],
];

function editWindow(ident) { return editor.panel && editor.panel.windows.find((w) => w.ident === ident); }
function selectedWindow() { return editor.selected && editWindow(editor.selected.ident); }
function selectedGauge() {
  const s = editor.selected;
  const w = selectedWindow();
  return w && s.gauge ? w.gauges.find((g) => g.id === s.gauge) : null;
}
function select(ident, gauge, also = []) {
  const w = editWindow(ident);
  editor.selected = w ? { ident, number: w.number, kind: w.kind, gauge: gauge || null } : null;
  editor.also = w && gauge ? also.filter((id) => id !== gauge && w.gauges.some((g) => g.id === id)) : [];
}
// Every selected gauge, the first one first.
function selection() {
  const w = selectedWindow();
  const first = selectedGauge();
  if (!w || !first) return [];
  return [first, ...editor.also.map((id) => w.gauges.find((g) => g.id === id)).filter(Boolean)];
}
// Several edits as one undo step.
function editAll(edits) {
  if (!edits.length) return Promise.resolve();
  return edit(edits.length === 1 ? edits[0] : { op: 'group', edits });
}

function box(w, element) {
  if (!element) {
    element = document.createElement('div');
    w.element.appendChild(element);
  }
  return element;
}

function place(w, element, g) {
  const scale = w.canvas.getBoundingClientRect().width / w.info.width;
  Object.assign(element.style, { left: `${g.x * scale}px`, top: `${w.title.offsetHeight + g.y * scale}px`,
                                 width: `${g.w * scale}px`, height: `${g.h * scale}px` });
  element.hidden = false;
}

function setField(id, value, disabled) {
  const input = $(id);
  if (document.activeElement !== input) input.value = value ?? '';
  input.disabled = disabled;
}

// The panel's messages with what each is about: {text, severity, line, window, gauge}.
function editMessages() {
  const panel = editor.panel;
  if (!panel) return [];
  const places = panel.message_places || [];
  return (panel.messages || []).map((text, i) => Object.assign({ text }, places[i] || {}));
}

function editShow() {
  const messages = editMessages();
  for (const w of windows.values()) {
    w.editBox = box(w, w.editBox);
    w.editBox.className = 'edit-gauge';
    w.editBox.hidden = true;
    w.element.classList.toggle('edit-selected', editor.on && !!editor.selected && editor.selected.ident === w.info.ident);
    // A message's gauge is outlined.
    w.marks = w.marks || [];
    const marked = editor.on ? messages.filter((m) => m.window === w.info.ident && m.gauge) : [];
    marked.forEach((m, i) => {
      const g = w.info.gauges.find((x) => x.id === m.gauge);
      w.marks[i] = box(w, w.marks[i]);
      w.marks[i].className = `edit-mark ${m.severity}`;
      w.marks[i].title = m.text;
      if (g) place(w, w.marks[i], g); else w.marks[i].hidden = true;
    });
    for (let i = marked.length; i < w.marks.length; ++i) w.marks[i].hidden = true;
  }
  $('edit-form').hidden = !editor.on;
  $('edit-toggle').classList.toggle('open', editor.on);
  const g = selectedGauge();
  const info = selectedWindow();
  setField('edit-x', g && g.x, !g); setField('edit-y', g && g.y, !g);
  setField('edit-w', g && g.w, !g); setField('edit-h', g && g.h, !g);
  setField('edit-parameters', g && g.parameters, !g || !!g.parameters_bytes);
  $('edit-delete').disabled = $('edit-duplicate').disabled = !g;
  $('edit-name').textContent = !g ? 'no gauge selected'
    : editor.also.length ? `${g.id}: ${g.name} and ${editor.also.length} more` : `${g.id}: ${g.name}`;
  for (const button of document.querySelectorAll('#edit-align button')) button.disabled = editor.also.length === 0;
  $('edit-window').hidden = !info;
  if (info) {
    $('edit-window-name').textContent = `${info.kind === 'vcockpit' ? 'Vcockpit' : 'Window'}${String(info.number).padStart(2, '0')}`;
    setField('edit-title', info.title, info.kind !== 'window' || !!info.title_bytes);
    for (const [key] of WINDOW_KEYS) setField(`edit-key-${key}`, info.keys[key], !!info.keys[`${key}_bytes`]);
    showOrder(info);
  }
  const list = $('edit-messages');
  list.replaceChildren(...messages.map((m) => {
    const item = document.createElement('li');
    item.textContent = m.text;
    item.className = m.severity;
    if (m.window !== undefined) {
      // Selects what it is about: its gauge, or its window.
      item.classList.add('gauge');
      item.addEventListener('click', () => { select(m.window, m.gauge); editShow(); });
    }
    return item;
  }));
  for (const w of windows.values()) {
    w.bandBox = box(w, w.bandBox);
    w.bandBox.className = 'edit-band';
    const b = editor.band;
    if (editor.on && b && b.w === w) place(w, w.bandBox, bandRect(b)); else w.bandBox.hidden = true;
    w.alsoBoxes = w.alsoBoxes || [];
    for (const extra of w.alsoBoxes) extra.hidden = true;
  }
  if (!editor.on || !g) return;
  const w = windows.get(editor.selected.ident);
  if (!w) return;
  const d = editor.drag;
  place(w, w.editBox, d ? d.now : g);
  selection().slice(1).forEach((other, i) => {
    w.alsoBoxes[i] = box(w, w.alsoBoxes[i]);
    w.alsoBoxes[i].className = 'edit-gauge also';
    const moved = d && !d.corner ? { x: other.x + d.now.x - d.start.x, y: other.y + d.now.y - d.start.y } : {};
    place(w, w.alsoBoxes[i], Object.assign({}, other, moved));
  });
}

function bandRect(b) {
  return { x: Math.min(b.from.x, b.now.x), y: Math.min(b.from.y, b.now.y),
           w: Math.abs(b.now.x - b.from.x), h: Math.abs(b.now.y - b.from.y) };
}

// The selected window's gauges in the order they draw: the first is at the back.
function showOrder(info) {
  const list = $('edit-order');
  list.replaceChildren(...info.gauges.map((g, i) => {
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.textContent = `${g.id} ${g.name}`;
    item.appendChild(name);
    if (editor.selected.gauge === g.id) item.classList.add('selected');
    item.addEventListener('click', () => { select(info.ident, g.id); editShow(); });
    const button = (text, title, op) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = text;
      b.title = title;
      b.addEventListener('click', (e) => { e.stopPropagation(); edit(op); });
      item.appendChild(b);
    };
    if (i + 1 < info.gauges.length) button('front', 'bring to front (drawn last)', { op: 'order', window: info.ident, gauge: g.id });
    if (i > 0) button('back', 'send to back (drawn first)', { op: 'order', window: info.ident, gauge: g.id, before: info.gauges[0].id });
    return item;
  }));
}

// The page's windows as the bench has them after an edit (here or in another page): added ones
// built, removed ones gone, each window's gauges, title and size as they are now. A window whose
// size changed, or a new one, gets its whole picture again.
function editSync(panel) {
  const seen = new Set();
  const added = [];
  for (const info of panel.windows) {
    seen.add(info.ident);
    const w = windows.get(info.ident);
    if (!w) { added.push(info); continue; }
    const resized = w.info.width !== info.width || w.info.height !== info.height;
    w.info = info;
    w.title.textContent = `${info.title || 'Window'} (${info.ident})`;
    w.button.textContent = info.title || String(info.ident);
    setOpen(info.ident, info.open);
    if (resized) repaintWhole(w);
  }
  for (const [ident, w] of [...windows]) {
    if (seen.has(ident)) continue;
    w.element.remove();
    w.button.remove();
    windows.delete(ident);
  }
  if (added.length) {
    buildPanel({ windows: added, simulation });
    for (const info of added) repaintWhole(windows.get(info.ident));
  }
  if (typeof showMessages === 'function') showMessages(panel);  // the page's own list
  fit();
}

function repaintWhole(w) {
  const ident = w.info.ident;
  const fetched = request(`/api/window/${ident}.png`)
    .then((r) => (r.ok ? r.blob() : Promise.reject(new Error(r.status))))
    .then((blob) => createImageBitmap(blob));
  // In turn with the stream's pictures, so that none painted before it is lost to the resize.
  painting = painting.then(() => fetched).then((picture) => {
    if (windows.get(ident) !== w) return;
    w.canvas.width = w.dayCanvas.width = picture.width;
    w.canvas.height = w.dayCanvas.height = picture.height;
    w.day.drawImage(picture, 0, 0);
    w.context.drawImage(picture, 0, 0);
    picture.close();
    const v = variant();
    if (v.night || v.hotspots) refreshVariant(ident);
  }).catch(() => {});
}

function editRefresh() {
  return request('/api/panel').then((r) => r.json()).then((panel) => {
    editor.panel = panel;
    editSync(panel);
    const s = editor.selected;
    if (s) {
      // The same section, whatever its ident is now.
      const w = panel.windows.find((x) => x.number === s.number && x.kind === s.kind);
      if (!w) editor.selected = null;
      else select(w.ident, w.gauges.some((g) => g.id === s.gauge) ? s.gauge : null, editor.also);
    }
    editShow();
  });
}

// Another page edited the panel: the layout is read again. One refresh at a time, the last
// news coming after it.
let refreshing = null;
let again = false;
window.benchLayoutChanged = () => {
  if (!editor.panel) return;
  if (refreshing) { again = true; return; }
  refreshing = editRefresh().catch(() => {}).finally(() => {
    refreshing = null;
    if (again) { again = false; window.benchLayoutChanged(); }
  });
};

// A browser whose tabs were all out of view had no stream: what was edited meanwhile is read.
document.addEventListener('visibilitychange', () => { if (!document.hidden) window.benchLayoutChanged(); });

function edit(body) {
  return post('/api/edit', body).then((answer) => {
    $('edit-status').textContent = answer.edited ? 'edited, not saved' : 'as on disk';
    return editRefresh().then(() => answer);
  }).catch((e) => { $('edit-status').textContent = e.message; return editRefresh(); });
}

function editSave() {
  return request('/api/save', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })
    .then((r) => r.json().then((j) => {
      $('edit-status').textContent = r.status === 409
        ? 'the file changed on disk: not saved (reload the page to edit the file as it is)'
        : j.status === 'saved' ? `saved ${j.file}` + (j.backup ? ` (backup ${j.backup})` : '')
        : j.status === 'unchanged' ? 'nothing to save' : `not saved: ${j.error}`;
      return j;
    }));
}

function grid() { return Number($('edit-grid').value) || 1; }
function snap(v) { return Math.round(v / grid()) * grid(); }

// Window units of a pointer event, not clamped (a gauge may stand off the window's edge).
function units(w, event) {
  const box = w.canvas.getBoundingClientRect();
  return { x: (event.clientX - box.left) * w.info.width / box.width,
           y: (event.clientY - box.top) * w.info.height / box.height };
}

function windowAt(event) {
  const element = document.elementFromPoint(event.clientX, event.clientY);
  const found = element && element.closest('.window');
  return found ? windows.get(Number(found.id.slice('window-'.length))) : null;
}

function editPointerDown(event) {
  if (!editor.on) return;
  const element = event.target.closest('.window');
  if (!element) return;
  event.stopPropagation();
  event.preventDefault();
  const ident = Number(element.id.slice('window-'.length));
  const w = windows.get(ident);
  const info = editWindow(ident);
  if (!w || !info) return;
  const p = units(w, event);
  // The topmost gauge there: the last drawn.
  let hit = null;
  for (const g of info.gauges) {
    if (p.x >= g.x && p.x < g.x + g.w && p.y >= g.y && p.y < g.y + g.h) hit = g;
  }
  const s = editor.selected;
  const same = s && s.ident === ident && s.gauge;
  const chosen = same ? [s.gauge, ...editor.also] : [];
  if (hit && (event.shiftKey || event.ctrlKey || event.metaKey) && same) {
    // Shift or Ctrl+click adds a gauge to the selection, or takes it out.
    const rest = chosen.filter((id) => id !== hit.id);
    if (rest.length === chosen.length) select(ident, s.gauge, [...editor.also, hit.id]);
    else select(ident, rest[0], rest.slice(1));
    editShow();
    return;
  }
  if (hit && chosen.includes(hit.id)) {
    select(ident, hit.id, chosen);  // the selection moves together
  } else {
    select(ident, hit && hit.id);
  }
  if (!hit) {
    // Off the gauges: the window, and a rubber band to select the gauges it covers.
    editor.band = { w, ident, from: p, now: p };
    element.setPointerCapture(event.pointerId);
  }
  if (hit) {
    const corner = editor.also.length === 0 && p.x > hit.x + hit.w - 8 && p.y > hit.y + hit.h - 8;
    editor.drag = { w, from: p, start: { x: hit.x, y: hit.y, w: hit.w, h: hit.h }, now: { ...hit }, corner,
                    moved: false };
    element.setPointerCapture(event.pointerId);
  }
  editShow();
}

function editPointerMove(event) {
  const over = editor.on && windowAt(event);
  if (over) editor.pointer = { ident: over.info.ident, at: units(over, event) };
  const b = editor.band;
  if (editor.on && b) {
    event.stopPropagation();
    b.now = units(b.w, event);
    editShow();
    return;
  }
  const d = editor.drag;
  if (!editor.on || !d) return;
  event.stopPropagation();
  const p = units(d.w, event);
  const dx = p.x - d.from.x, dy = p.y - d.from.y;
  if (d.corner) {
    const width = Math.max(1, snap(d.start.w + dx));
    d.now.w = width;
    d.now.h = event.shiftKey ? Math.max(1, snap(d.start.h + dy)) : Math.max(1, Math.round(d.start.h * width / d.start.w));
    d.free = event.shiftKey;
  } else {
    d.now.x = snap(d.start.x + dx);
    d.now.y = snap(d.start.y + dy);
  }
  d.moved = d.moved || Math.abs(dx) + Math.abs(dy) >= 1;
  editShow();
}

function editPointerUp(event) {
  const b = editor.band;
  if (editor.on && b) {
    event.stopPropagation();
    editor.band = null;
    const r = bandRect(b);
    const info = editWindow(b.ident);
    const inside = r.w + r.h < 2 || !info ? [] : info.gauges.filter((g) =>
      g.x < r.x + r.w && g.x + g.w > r.x && g.y < r.y + r.h && g.y + g.h > r.y);
    select(b.ident, inside.length ? inside[0].id : null, inside.slice(1).map((g) => g.id));
    editShow();
    return;
  }
  const d = editor.drag;
  if (!editor.on || !d) return;
  event.stopPropagation();
  editor.drag = null;
  const s = editor.selected;
  if (!d.moved || !s || !s.gauge) { editShow(); return; }
  if (d.corner) {
    const body = { op: 'size', window: s.ident, gauge: s.gauge, w: d.now.w };
    if (d.free) body.h = d.now.h;
    edit(body);
  } else {
    const dx = d.now.x - d.start.x, dy = d.now.y - d.start.y;
    editAll(selection().map((g) => ({ op: 'move', window: s.ident, gauge: g.id, x: g.x + dx, y: g.y + dy })));
  }
}

// Align the selected gauges' edges or centres, give them the first one's width, or spread them
// evenly between the outermost two.
function align(how) {
  const s = editor.selected;
  const all = selection();
  if (all.length < 2) return;
  const left = Math.min(...all.map((g) => g.x)), right = Math.max(...all.map((g) => g.x + g.w));
  const top = Math.min(...all.map((g) => g.y)), bottom = Math.max(...all.map((g) => g.y + g.h));
  const at = (g, x, y) => ({ op: 'move', window: s.ident, gauge: g.id, x: Math.round(x), y: Math.round(y) });
  let edits = [];
  if (how === 'left') edits = all.map((g) => at(g, left, g.y));
  if (how === 'right') edits = all.map((g) => at(g, right - g.w, g.y));
  if (how === 'top') edits = all.map((g) => at(g, g.x, top));
  if (how === 'bottom') edits = all.map((g) => at(g, g.x, bottom - g.h));
  if (how === 'centre') edits = all.map((g) => at(g, (left + right) / 2 - g.w / 2, g.y));
  if (how === 'middle') edits = all.map((g) => at(g, g.x, (top + bottom) / 2 - g.h / 2));
  if (how === 'width') edits = all.slice(1).map((g) => ({ op: 'size', window: s.ident, gauge: g.id, w: all[0].w }));
  if (how === 'across' || how === 'down') {
    const key = how === 'across' ? 'x' : 'y', size = how === 'across' ? 'w' : 'h';
    const sorted = [...all].sort((a, b) => a[key] - b[key]);
    const span = (how === 'across' ? right - left : bottom - top) - sorted.reduce((n, g) => n + g[size], 0);
    const gap = span / (sorted.length - 1);
    let next = sorted[0][key];
    edits = sorted.map((g) => {
      const e = how === 'across' ? at(g, next, g.y) : at(g, g.x, next);
      next += g[size] + gap;
      return e;
    });
  }
  editAll(edits.filter((e) => e.op !== 'move' || all.some((g) => g.id === e.gauge && (g.x !== e.x || g.y !== e.y))));
}

// Ctrl+C: the selected gauges (ours; a placeholder cannot be added); Ctrl+V: into the selected
// window at the same spot, or where the pointer is when it is over that window.
function copy() {
  const all = selection().filter((g) => !g.missing);
  if (!all.length) return;
  editor.clipboard = all.map((g) => ({ name: g.name, x: g.x, y: g.y, w: g.w, h: g.h,
                                       text: g.parameters_bytes ? undefined : g.parameters }));
  $('edit-status').textContent = `copied ${all.length} gauge${all.length > 1 ? 's' : ''}`;
}

function paste() {
  const clip = editor.clipboard;
  const info = selectedWindow();
  if (!clip || !info) return;
  let dx = 0, dy = 0;
  const p = editor.pointer;
  if (p && p.ident === info.ident) {
    dx = snap(p.at.x) - Math.min(...clip.map((g) => g.x));
    dy = snap(p.at.y) - Math.min(...clip.map((g) => g.y));
  }
  const edits = clip.map((g) => {
    const e = { op: 'add', window: info.ident, name: g.name, x: g.x + dx, y: g.y + dy, w: g.w, h: g.h };
    if (g.text !== undefined) e.text = g.text;
    return e;
  });
  const ident = info.ident;
  post('/api/edit', edits.length === 1 ? edits[0] : { op: 'group', edits })
    .then(() => editRefresh())
    .then(() => {
      // The pasted gauges are the window's last lines.
      const ids = editWindow(ident).gauges.slice(-edits.length).map((g) => g.id);
      select(ident, ids[0], ids.slice(1));
      editShow();
    })
    .catch((e) => { $('edit-status').textContent = e.message; });
}

// Adds a gauge of the palette to a window; the new gauge is selected.
function addGauge(ident, g, x, y) {
  return post('/api/edit', { op: 'add', window: ident, name: g.name, x: snap(x), y: snap(y) })
    .then((answer) => {
      $('edit-status').textContent = 'edited, not saved';
      return editRefresh().then(() => { select(ident, answer.gauge); editShow(); return answer; });
    })
    .catch((e) => { $('edit-status').textContent = e.message; });
}

function duplicate() {
  const s = editor.selected;
  const g = selectedGauge();
  if (!g || g.missing) return;
  const body = { op: 'add', window: s.ident, name: g.name, x: g.x + 10, y: g.y + 10, w: g.w };
  if (g.parameters !== undefined && !g.parameters_bytes) body.text = g.parameters;
  post('/api/edit', body).then((answer) => editRefresh().then(() => { select(s.ident, answer.gauge); editShow(); }))
    .catch((e) => { $('edit-status').textContent = e.message; });
}

function editKey(event) {
  if (event.target.closest && event.target.closest('input, select, textarea')) return;
  const ctrl = event.ctrlKey || event.metaKey;
  if (!ctrl && (event.key === 'e' || event.key === 'E')) {
    editor.on = !editor.on;
    editShow();
    event.preventDefault();
    return;
  }
  if (!editor.on) return;
  const s = editor.selected;
  const g = selectedGauge();
  let handled = true;
  if (ctrl && (event.key === 'z' || event.key === 'Z')) {
    edit({ op: event.shiftKey ? 'redo' : 'undo' });
  } else if (ctrl && (event.key === 's' || event.key === 'S')) {
    editSave();
  } else if (ctrl && (event.key === 'd' || event.key === 'D')) {
    duplicate();
  } else if (ctrl && (event.key === 'c' || event.key === 'C')) {
    copy();
  } else if (ctrl && (event.key === 'v' || event.key === 'V')) {
    paste();
  } else if (g && event.key === 'Delete') {
    editAll(selection().map((x) => ({ op: 'remove', window: s.ident, gauge: x.id })));
  } else if (g && event.key.startsWith('Arrow')) {
    const step = event.shiftKey ? 10 : 1;
    const dx = event.key === 'ArrowLeft' ? -step : event.key === 'ArrowRight' ? step : 0;
    const dy = event.key === 'ArrowUp' ? -step : event.key === 'ArrowDown' ? step : 0;
    editAll(selection().map((x) => ({ op: 'move', window: s.ident, gauge: x.id, x: x.x + dx, y: x.y + dy })));
  } else {
    handled = false;
  }
  if (handled) { event.preventDefault(); event.stopPropagation(); }
}

function editForm() {
  const s = editor.selected;
  const g = selectedGauge();
  if (!g) return;
  const x = Number($('edit-x').value), y = Number($('edit-y').value);
  const w = Number($('edit-w').value), h = Number($('edit-h').value);
  if (x !== g.x || y !== g.y) {
    edit({ op: 'move', window: s.ident, gauge: s.gauge, x, y });
  } else if (w !== g.w || h !== g.h) {
    edit({ op: 'size', window: s.ident, gauge: s.gauge, w, h });
  }
}

function editParameters() {
  const s = editor.selected;
  const g = selectedGauge();
  if (!g) return;
  const text = $('edit-parameters').value.trim();
  if (text === (g.parameters ?? '')) return;
  edit({ op: 'parameters', window: s.ident, gauge: s.gauge, text: text === '' ? null : text });
}

// A window key from the form; an empty field removes its line.
function editWindowKey(key, field) {
  const info = selectedWindow();
  if (!info) return;
  const value = $(field).value.trim();
  const now = key === 'title' ? info.title : info.keys[key.toLowerCase()];
  if (value === (now ?? '')) return;
  edit({ op: 'window', window: info.ident, keys: { [key]: key === 'title' || value !== '' ? value : null } });
}

// The palette: every gauge of the bench's modules, found by a part of its name.
function showPalette() {
  const words = $('edit-search').value.toLowerCase().split(/\s+/).filter(Boolean);
  const list = $('edit-palette');
  const found = (editor.gauges || []).filter((g) => words.every((w) => g.name.toLowerCase().includes(w)));
  list.replaceChildren(...found.slice(0, 200).map((g) => {
    const item = document.createElement('li');
    item.textContent = `${g.name} (${g.w} \u00d7 ${g.h})`;
    item.title = 'click: add to the selected window; drag onto a window: add there';
    item.dataset.name = g.name;
    item.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      editor.placing = { gauge: g, startX: e.clientX, startY: e.clientY, moved: false };
      item.setPointerCapture(e.pointerId);
    });
    item.addEventListener('pointermove', (e) => {
      const p = editor.placing;
      if (p) p.moved = p.moved || Math.abs(e.clientX - p.startX) + Math.abs(e.clientY - p.startY) > 4;
    });
    item.addEventListener('pointerup', (e) => {
      const p = editor.placing;
      editor.placing = null;
      if (!p) return;
      if (!p.moved) {
        const info = selectedWindow() || (editor.panel.windows.find((w) => w.open) || editor.panel.windows[0]);
        if (info) addGauge(info.ident, g, 0, 0);
        return;
      }
      // Dropped on a window: its top left where the pointer is.
      const w = windowAt(e);
      if (!w) return;
      const at = units(w, e);
      addGauge(w.info.ident, g, at.x, at.y);
    });
    return item;
  }));
  $('edit-palette-count').textContent = found.length > 200 ? `${found.length} gauges, the first 200 shown` : `${found.length} gauges`;
}

request('/api/panel').then((r) => r.json()).then((panel) => {
  if (!panel.edit) return;
  editor.panel = panel;
  $('edit-toggle').hidden = false;
  $('edit-toggle').addEventListener('click', () => { editor.on = !editor.on; editShow(); });
  const screen = $('screen');
  // Captured before the window's own handlers, which would click the gauge.
  screen.addEventListener('pointerdown', editPointerDown, true);
  screen.addEventListener('pointermove', editPointerMove, true);
  screen.addEventListener('pointerup', editPointerUp, true);
  screen.addEventListener('pointercancel', editPointerUp, true);
  document.addEventListener('keydown', editKey, true);
  for (const id of ['edit-x', 'edit-y', 'edit-w', 'edit-h']) $(id).addEventListener('change', editForm);
  $('edit-parameters').addEventListener('change', editParameters);
  $('edit-title').addEventListener('change', () => editWindowKey('title', 'edit-title'));
  for (const [key, written] of WINDOW_KEYS) {
    $(`edit-key-${key}`).addEventListener('change', () => editWindowKey(written, `edit-key-${key}`));
  }
  $('edit-undo').addEventListener('click', () => edit({ op: 'undo' }));
  $('edit-redo').addEventListener('click', () => edit({ op: 'redo' }));
  $('edit-save').addEventListener('click', editSave);
  $('edit-delete').addEventListener('click', () => {
    const s = editor.selected;
    if (s && s.gauge) editAll(selection().map((x) => ({ op: 'remove', window: s.ident, gauge: x.id })));
  });
  for (const button of document.querySelectorAll('#edit-align button')) {
    button.addEventListener('click', () => align(button.dataset.align));
  }
  $('edit-copy').addEventListener('click', copy);
  $('edit-paste').addEventListener('click', paste);
  $('edit-duplicate').addEventListener('click', duplicate);
  $('edit-add-window').addEventListener('click', () => {
    post('/api/edit', { op: 'add_window', title: 'New window', w: 400, h: 300 })
      .then((answer) => editRefresh().then(() => { select(answer.window); editShow(); }))
      .catch((e) => { $('edit-status').textContent = e.message; });
  });
  $('edit-remove-window').addEventListener('click', () => {
    const info = selectedWindow();
    if (info) edit({ op: 'remove_window', window: info.ident });
  });
  $('edit-search').addEventListener('input', showPalette);
  request('/api/gauges').then((r) => r.json()).then((answer) => { editor.gauges = answer.gauges; showPalette(); })
    .catch(() => {});
  // The windows are built by the page's own script from the same answer; wait for them.
  const wait = () => (windows.size ? editShow() : setTimeout(wait, 50));
  wait();
});
