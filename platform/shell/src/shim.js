// The page side of the shell, injected into every page before its own scripts run: commands, events
// and the window's label. The shell appends the call with this window's settings:
//   ({"label": "main", "version": "0.1.3", "site": "https://lorvane.app"});
// Answers and events arrive as JSON text and are only ever parsed, never run.
(function (config) {
  'use strict';
  if (window.__LORVANE__) return;

  const label = config.label;
  const listeners = new Map();  // id -> {event, everywhere, handler}
  let nextListenerId = 1;

  // Raw bodies go out as an ArrayBuffer: WebKit cannot read a Blob body of a custom-scheme request.
  function rawBody(args) {
    if (args instanceof ArrayBuffer) return args;
    if (ArrayBuffer.isView(args)) return args.buffer.slice(args.byteOffset, args.byteOffset + args.byteLength);
    return null;
  }

  // Resolves with the parsed JSON answer (or an ArrayBuffer for a raw answer); rejects with the
  // command's error object, or with the shell's refusal as plain text.
  async function invoke(command, args = {}, options = {}) {
    const headers = Object.assign({}, options.headers);
    let body = rawBody(args);
    if (body) {
      headers['Content-Type'] = 'application/octet-stream';
    } else {
      headers['Content-Type'] = 'application/json';
      body = JSON.stringify(args === undefined ? {} : args);
    }
    const response = await fetch('ipc://localhost/' + encodeURIComponent(command), {
      method: 'POST',
      headers,
      body,
    });
    const isJson = (response.headers.get('Content-Type') || '').startsWith('application/json');
    if (response.ok) return isJson ? JSON.parse(await response.text()) : await response.arrayBuffer();
    throw isJson ? JSON.parse(await response.text()) : await response.text();
  }

  // Resolves with a function that ends the listening.
  async function listen(event, handler, everywhere) {
    const id = nextListenerId++;
    listeners.set(id, { event, everywhere, handler });
    try {
      await invoke('event:listen', { event, id, everywhere });
    } catch (error) {
      listeners.delete(id);
      throw error;
    }
    return () => {
      if (listeners.delete(id)) invoke('event:unlisten', { id }).catch(() => {});
    };
  }

  function deliver(envelopeText) {
    const envelope = JSON.parse(envelopeText);
    const addressedHere = envelope.target === null || envelope.target === label;
    for (const listener of Array.from(listeners.values())) {
      if (listener.event !== envelope.event || !(listener.everywhere || addressedHere)) continue;
      try {
        listener.handler({ event: envelope.event, payload: envelope.payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  const api = Object.freeze({
    label,
    version: config.version,
    site: config.site,
    invoke,
    // Events addressed to this window or to every window.
    listen: (event, handler) => listen(event, handler, false),
    // Every event of that name, whichever window it is addressed to.
    listenEverywhere: (event, handler) => listen(event, handler, true),
    emit: (event, payload) => invoke('event:emit', { event, payload: payload === undefined ? null : payload }),
    emitTo: (target, event, payload) =>
      invoke('event:emit_to', { target, event, payload: payload === undefined ? null : payload }),
    convertFileSrc: (path, scheme = 'asset') => scheme + '://localhost/' + encodeURIComponent(path),
  });
  Object.defineProperty(window, '__LORVANE__', { value: api });
  Object.defineProperty(window, '__LORVANE_INTERNALS__', { value: Object.freeze({ deliver }) });
})
