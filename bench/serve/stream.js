// One stream per browser: every tab of the live panel talks to this shared worker, which holds
// the bench's event stream and hands each message to every tab. A tab that joins needs the
// whole windows, so the stream is opened again; the bench sends them first on every stream.
// Pictures go only to the tabs in view; with none in view the stream is closed, so that the
// bench draws nothing for this browser, and opened again when one comes back into view.
'use strict';

const ports = new Map();  // port -> {visible, missed}: missed pictures while out of view
let source = null;
let state = 'connecting';
let retry = null;

function broadcast(message) {
  for (const port of ports.keys()) port.postMessage(message);
}

function pictures(message) {
  for (const [port, tab] of ports) {
    if (tab.visible) port.postMessage(message); else tab.missed = true;
  }
}

function setState(next) {
  state = next;
  broadcast({ kind: 'status', state });
}

function anyVisible() {
  for (const tab of ports.values()) if (tab.visible) return true;
  return false;
}

function close() {
  if (source) source.close();
  source = null;
  clearTimeout(retry);
}

function open() {
  close();
  for (const tab of ports.values()) if (tab.visible) tab.missed = false;
  source = new EventSource('/api/stream');
  source.onopen = () => setState('live');
  source.onerror = () => {
    // A refused stream (the bench serves only so many) is not tried again by EventSource.
    if (source.readyState === EventSource.CLOSED) {
      setState('refused');
      retry = setTimeout(() => { if (anyVisible()) open(); }, 3000);
    } else {
      setState('reconnecting');
    }
  };
  for (const kind of ['whole', 'pictures']) {
    source.addEventListener(kind, (e) => pictures({ kind, data: e.data }));
  }
  for (const kind of ['event', 'window', 'sound', 'alive', 'layout']) {
    source.addEventListener(kind, (e) => broadcast({ kind, data: e.data }));
  }
}

// What the tabs in view need: no stream when none is; the whole windows for a tab that missed
// pictures (the stream opened again: the bench sends them first).
function follow() {
  if (!anyVisible()) {
    if (source || state !== 'paused') {
      close();
      setState('paused');
    }
    return;
  }
  let missed = false;
  for (const tab of ports.values()) missed = missed || (tab.visible && tab.missed);
  if (!source || missed) open();
}

onconnect = (e) => {
  const port = e.ports[0];
  ports.set(port, { visible: true, missed: true });
  port.onmessage = (m) => {
    if (m.data === 'bye') {
      ports.delete(port);
      if (ports.size === 0) close(); else follow();
    } else if (m.data && typeof m.data.visible === 'boolean') {
      const tab = ports.get(port);
      if (!tab || tab.visible === m.data.visible) return;
      tab.visible = m.data.visible;
      follow();
    }
  };
  port.start();
  port.postMessage({ kind: 'status', state });
  open();
};
