// One stream per browser: every tab of the live panel talks to this shared worker, which holds
// the bench's event stream and hands each message to every tab. A tab that joins needs the
// whole windows, so the stream is opened again; the bench sends them first on every stream.
'use strict';

const ports = new Set();
let source = null;
let state = 'connecting';
let retry = null;

function broadcast(message) {
  for (const port of ports) port.postMessage(message);
}

function setState(next) {
  state = next;
  broadcast({ kind: 'status', state });
}

function open() {
  if (source) source.close();
  clearTimeout(retry);
  source = new EventSource('/api/stream');
  source.onopen = () => setState('live');
  source.onerror = () => {
    // A refused stream (the bench serves only so many) is not tried again by EventSource.
    if (source.readyState === EventSource.CLOSED) {
      setState('refused');
      retry = setTimeout(() => { if (ports.size) open(); }, 3000);
    } else {
      setState('reconnecting');
    }
  };
  for (const kind of ['whole', 'pictures', 'event', 'window', 'sound', 'alive']) {
    source.addEventListener(kind, (e) => broadcast({ kind, data: e.data }));
  }
}

onconnect = (e) => {
  const port = e.ports[0];
  ports.add(port);
  port.onmessage = (m) => {
    if (m.data === 'bye') {
      ports.delete(port);
      if (ports.size === 0 && source) { source.close(); source = null; }
    }
  };
  port.start();
  port.postMessage({ kind: 'status', state });
  open();
};
