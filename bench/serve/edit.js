// The layout editor of `serve --edit`: in edit mode (the button, or key E) a click selects a
// gauge instead of clicking it, while the gauges run on; drag to move, drag the corner to size
// (proportions kept, Shift free), arrows nudge (Shift: ten units), Delete removes, Ctrl+Z and
// Ctrl+Shift+Z undo and redo on the bench (every page shares the history), Ctrl+S saves. Every
// coordinate is in the window's own units, whatever the zoom. Pointer events throughout.
'use strict';

const editor = { on: false, panel: null, selected: null, drag: null };
window.benchEditor = editor;  // read by the browser test

function editWindow(ident) { return editor.panel && editor.panel.windows.find((w) => w.ident === ident); }
function selectedGauge() {
  const s = editor.selected;
  const w = s && editWindow(s.ident);
  return w && w.gauges.find((g) => g.key === s.key);
}

function editShow() {
  for (const w of windows.values()) {
    if (!w.editBox) {
      w.editBox = document.createElement('div');
      w.editBox.className = 'edit-gauge';
      w.element.appendChild(w.editBox);
    }
    w.editBox.hidden = true;
  }
  $('edit-form').hidden = !editor.on;
  $('edit-toggle').classList.toggle('open', editor.on);
  const g = selectedGauge();
  for (const id of ['edit-x', 'edit-y', 'edit-w', 'edit-h']) $(id).disabled = !g;
  $('edit-name').textContent = g ? `${g.key}: ${g.name}` : 'no gauge selected';
  const messages = $('edit-messages');
  messages.replaceChildren(...((editor.panel && editor.panel.messages) || []).map((m) => {
    const item = document.createElement('li');
    item.textContent = m;
    return item;
  }));
  if (!editor.on || !g) return;
  const w = windows.get(editor.selected.ident);
  const d = editor.drag;
  const box = d ? d.now : g;
  const scale = w.canvas.getBoundingClientRect().width / w.info.width;
  Object.assign(w.editBox.style, { left: `${box.x * scale}px`, top: `${w.title.offsetHeight + box.y * scale}px`,
                                   width: `${box.w * scale}px`, height: `${box.h * scale}px` });
  w.editBox.hidden = false;
  if (!d) {
    $('edit-x').value = g.x; $('edit-y').value = g.y; $('edit-w').value = g.w; $('edit-h').value = g.h;
  }
}

function editRefresh() {
  return request('/api/panel').then((r) => r.json()).then((panel) => {
    editor.panel = panel;
    if (!selectedGauge()) editor.selected = null;
    editShow();
  });
}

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
  editor.selected = hit ? { ident, key: hit.key } : null;
  if (hit) {
    const corner = p.x > hit.x + hit.w - 8 && p.y > hit.y + hit.h - 8;
    editor.drag = { w, from: p, start: { x: hit.x, y: hit.y, w: hit.w, h: hit.h }, now: { ...hit }, corner,
                    moved: false };
    element.setPointerCapture(event.pointerId);
  }
  editShow();
}

function editPointerMove(event) {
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
  const d = editor.drag;
  if (!editor.on || !d) return;
  event.stopPropagation();
  editor.drag = null;
  const s = editor.selected;
  if (!d.moved || !s) { editShow(); return; }
  if (d.corner) {
    const body = { op: 'size', window: s.ident, gauge: s.key, w: d.now.w };
    if (d.free) body.h = d.now.h;
    edit(body);
  } else {
    edit({ op: 'move', window: s.ident, gauge: s.key, x: d.now.x, y: d.now.y });
  }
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
  } else if (g && event.key === 'Delete') {
    edit({ op: 'remove', window: s.ident, gauge: s.key });
  } else if (g && event.key.startsWith('Arrow')) {
    const step = event.shiftKey ? 10 : 1;
    const dx = event.key === 'ArrowLeft' ? -step : event.key === 'ArrowRight' ? step : 0;
    const dy = event.key === 'ArrowUp' ? -step : event.key === 'ArrowDown' ? step : 0;
    edit({ op: 'move', window: s.ident, gauge: s.key, x: g.x + dx, y: g.y + dy });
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
    edit({ op: 'move', window: s.ident, gauge: s.key, x, y });
  } else if (w !== g.w || h !== g.h) {
    edit({ op: 'size', window: s.ident, gauge: s.key, w, h });
  }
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
  $('edit-undo').addEventListener('click', () => edit({ op: 'undo' }));
  $('edit-redo').addEventListener('click', () => edit({ op: 'redo' }));
  $('edit-save').addEventListener('click', editSave);
  $('edit-delete').addEventListener('click', () => {
    const s = editor.selected;
    if (s) edit({ op: 'remove', window: s.ident, gauge: s.key });
  });
  // The windows are built by the page's own script from the same answer; wait for them.
  const wait = () => (windows.size ? editShow() : setTimeout(wait, 50));
  wait();
});
