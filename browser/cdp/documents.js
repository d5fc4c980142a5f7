// The browser layer's eyes in every document, top and frames. It runs in an isolated world of
// its own (worldName), where the page's scripts can neither reach the binding nor replace the
// functions used here, and where only events the browser dispatched for the user (isTrusted)
// are acted on. It reports through the binding, as JSON:
//   {k: "m" | "s", i, h, t, l, H, w, o}  the document's metrics (clientHeight, scrollTop,
//                                     scrollLeft, scrollHeight, clientWidth) after a load or resize ("m")
//                                     or a scroll ("s", at most once per display frame; o: the
//                                     layer's own scroll landed there)
//   {k: "a", i, u, t, f, n, m, b, c, x}  a link (f false) or form (f true) activated with Ctrl or
//                                     the middle button (n) and not prevented by the page: its
//                                     URL, target, method, body, Content-Type and whether the
//                                     body is not whole (x: a file's bytes are missing, or it is
//                                     too large; such a form is then submitted in place)
// i is the document's index in the top document's window.frames (-1: the top document, or a
// frame deeper down). The host takes the frame itself from the reporting context, never from
// here, and checks every field as it would a page's.
(() => {
  'use strict';
  const binding = globalThis.__twinoraDocuments;
  if (typeof binding !== 'function' || typeof globalThis.__twinoraScroll === 'function') return;
  const send = (message) => {
    try { binding(JSON.stringify(message)); } catch (e) {}
  };
  const isTop = window === window.top;
  const frameIndex = () => {
    if (isTop) return -1;
    try {
      if (window.parent !== window.top) return -1;
      const top = window.top;
      for (let i = 0; i < top.length; ++i) {
        if (top[i] === window) return i;
      }
    } catch (e) {}
    return -1;
  };

  // --- Metrics and scrolling ---
  const metrics = () => {
    const element = document.scrollingElement || document.documentElement;
    if (!element) return null;
    return {h: element.clientHeight, t: element.scrollTop, l: element.scrollLeft, H: element.scrollHeight,
            w: element.clientWidth};
  };
  let last = null;     // as last reported
  let own = null;      // where the layer's own scroll put the document, until that is reported
  let scrolled = false;
  let queued = false;
  // A frame's initial empty document is replaced by its first page in the same window and the
  // same world, so this script lives on into that page: everything tied to the document
  // (an animation frame asked for, the size observer) starts again with the new one.
  let shown = null;
  let observed = null;
  const adopt = () => {
    if (shown !== document) {
      shown = document;
      last = own = null;
      scrolled = queued = false;
    }
    const root = document.documentElement;
    if (root && observed !== root) {
      observed = root;
      new ResizeObserver(schedule).observe(root);
    }
  };
  const flush = () => {
    adopt();
    const now = metrics();
    if (!now) return;
    const wasScroll = scrolled;
    scrolled = false;
    const moved = !last || now.t !== last.t || now.l !== last.l;
    const resized = !last || now.h !== last.h || now.H !== last.H;
    const mine = wasScroll && own !== null && own.t === now.t && own.l === now.l;
    if (wasScroll) own = null;
    if (!moved && !resized) return;
    last = now;
    const message = {k: wasScroll && moved ? 's' : 'm', i: frameIndex(), h: now.h, t: now.t, l: now.l, H: now.H,
                     w: now.w};
    if (message.k === 's') message.o = mine;
    send(message);
  };
  function schedule() {
    adopt();
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => { queued = false; flush(); });
  }
  addEventListener('scroll', (event) => {
    if (!event.isTrusted || event.target !== document) return;
    scrolled = true;
    schedule();
  }, {capture: true, passive: true});
  addEventListener('resize', (event) => { if (event.isTrusted) schedule(); }, {passive: true});
  // Straight away rather than at the next display frame: a frame that is not drawn (hidden)
  // gets no animation frames, and its index and size are still wanted.
  const loaded = (event) => {
    if (event.isTrusted && event.target === document) flush();
  };
  addEventListener('DOMContentLoaded', loaded, {capture: true});
  addEventListener('load', loaded, {capture: true});
  if (document.readyState !== 'loading') flush();

  // The layer's ScrollTo: a document already there reports nothing, and the scroll it causes
  // is reported as the layer's own, so neither is taken for the user's.
  Object.defineProperty(globalThis, '__twinoraScroll', {value: (left, top) => {
    adopt();
    const before = metrics();
    if (!before) return null;
    window.scrollTo({left, top, behavior: 'instant'});
    const after = metrics();
    const moved = after.t !== before.t || after.l !== before.l;
    if (moved) own = {t: after.t, l: after.l};
    return {moved, h: after.h, t: after.t, l: after.l, H: after.H, w: after.w};
  }});

  // --- Ctrl-click and Ctrl-submit ---
  const kMaxBody = 16 * 1024 * 1024;
  const webUrl = (text) => {
    try {
      const url = new URL(text, document.baseURI);
      return url.protocol === 'http:' || url.protocol === 'https:' ? url : null;
    } catch (e) {
      return null;
    }
  };
  const baseTarget = () => {
    const base = document.querySelector('base[target]');
    return base ? base.target : '';
  };
  const isSubmitter = (node) =>
    ((node instanceof HTMLButtonElement && node.type === 'submit') ||
     (node instanceof HTMLInputElement && (node.type === 'submit' || node.type === 'image'))) &&
    node.form !== null && !node.disabled;

  // The submission the user started with Ctrl, until its submit event (which the browser fires
  // within the same task, after validation) or the end of that task.
  let pending = null;
  const expect = (form, submitter) => {
    pending = {form, submitter};
    setTimeout(() => { pending = null; }, 0);
  };

  // Runs decide once the page's own handlers have had the event, so that a page that prevents
  // it keeps it for itself. A listener is appended at every node of the event's path as the
  // event reaches the window, after the page's own there; the one at the last node the event
  // reaches decides: the window's, or that of the node where a handler stopped propagation
  // (the node's other listeners still run). A page that stops it immediately keeps it too.
  const afterPage = (event, decide) => {
    const listeners = [];
    let done = false;
    const finish = () => {
      done = true;
      for (const [node, listener] of listeners) node.removeEventListener(event.type, listener);
      listeners.length = 0;
    };
    for (const node of event.composedPath()) {
      const listener = (seen) => {
        if (seen !== event || done) return;
        if (event.defaultPrevented) {
          finish();
        } else if (event.cancelBubble || node === window) {
          finish();
          decide();
        }
      };
      node.addEventListener(event.type, listener);
      listeners.push([node, listener]);
    }
    setTimeout(finish, 0);
  };

  const onClick = (event, middle) => {
    if (!event.isTrusted || event.defaultPrevented) return;
    for (const node of event.composedPath()) {
      if ((node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) && node.hasAttribute('href')) {
        if (!webUrl(node.href)) return;
        afterPage(event, () => {
          // The address as the browser would follow it now: a handler may have changed it.
          const url = node.hasAttribute('href') ? webUrl(node.href) : null;
          if (!url) return;
          // The browser's own new tab never opens.
          event.preventDefault();
          send({k: 'a', i: frameIndex(), u: url.href, t: node.target || baseTarget(), f: false, n: middle});
        });
        return;
      }
      if (!middle && isSubmitter(node)) {
        expect(node.form, node);
        return;
      }
    }
  };
  addEventListener('click', (event) => {
    if (event.ctrlKey && event.button === 0) onClick(event, false);
  }, {capture: true});
  addEventListener('auxclick', (event) => {
    if (event.button === 1) onClick(event, true);
  }, {capture: true});
  // Ctrl+Enter in a field submits its form without a click when it has no submit button.
  addEventListener('keydown', (event) => {
    if (!event.isTrusted || !event.ctrlKey || event.key !== 'Enter') return;
    const field = event.composedPath()[0];
    if (field && field.form instanceof HTMLFormElement) expect(field.form, null);
  }, {capture: true});

  const crlf = (text) => text.replace(/\r\n|\r|\n/g, '\r\n');
  const quoted = (text) => text.replace(/\n/g, '%0A').replace(/\r/g, '%0D').replace(/"/g, '%22');
  const boundary = () => {
    const bytes = crypto.getRandomValues(new Uint8Array(12));
    return '----TwinoraFormBoundary' + Array.from(bytes, (b) => 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'[b % 62]).join('');
  };
  const encode = (form, submitter, enctype) => {
    let data;
    try { data = new FormData(form, submitter || undefined); } catch (e) { data = new FormData(form); }
    const entries = [];
    let incomplete = false;
    for (const [name, value] of data) {
      if (typeof value === 'string') {
        entries.push({name: crlf(name), value: crlf(value), file: null});
      } else {
        entries.push({name: crlf(name), value: value.name, file: value});
        if (value.name !== '' || value.size > 0) incomplete = true;
      }
    }
    if (enctype === 'multipart/form-data') {
      const mark = boundary();
      let body = '';
      for (const entry of entries) {
        body += '--' + mark + '\r\nContent-Disposition: form-data; name="' + quoted(entry.name) + '"';
        if (entry.file)
          body += '; filename="' + quoted(entry.value) + '"\r\nContent-Type: ' +
                  (entry.file.type || 'application/octet-stream') + '\r\n\r\n\r\n';
        else
          body += '\r\n\r\n' + entry.value + '\r\n';
      }
      body += '--' + mark + '--\r\n';
      return {body, type: 'multipart/form-data; boundary=' + mark, incomplete};
    }
    if (enctype === 'text/plain')
      return {body: entries.map((entry) => entry.name + '=' + entry.value + '\r\n').join(''), type: 'text/plain', incomplete};
    const query = new URLSearchParams();
    for (const entry of entries) query.append(entry.name, entry.value);
    return {body: query.toString(), type: 'application/x-www-form-urlencoded', incomplete};
  };

  addEventListener('submit', (event) => {
    const form = event.target;
    if (!event.isTrusted || event.defaultPrevented || !pending || pending.form !== form) return;
    const submitter = event.submitter || pending.submitter;
    pending = null;
    afterPage(event, () => submitted(event, form, submitter));
  }, {capture: true});

  const submitted = (event, form, submitter) => {
    // The form's own properties through its prototype: a field named "action" or "method" would
    // shadow them on the element.
    const from = (name, formName) =>
      submitter && submitter.hasAttribute('form' + name)
        ? submitter['form' + formName]
        : Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, name).get.call(form);
    const method = String(from('method', 'Method')).toLowerCase();
    if (method !== 'get' && method !== 'post') return;
    const url = webUrl(from('action', 'Action'));
    if (!url) return;
    const encoded = encode(form, submitter, method === 'get' ? 'application/x-www-form-urlencoded' : String(from('enctype', 'Enctype')));
    event.preventDefault();
    const message = {k: 'a', i: frameIndex(), t: from('target', 'Target') || baseTarget(), f: true, n: false,
                     m: method.toUpperCase(), x: encoded.incomplete};
    if (method === 'get') {
      url.search = '?' + encoded.body;
      message.u = url.href;
    } else {
      message.u = url.href;
      if (encoded.body.length > kMaxBody) {
        message.x = true;
      } else {
        message.b = encoded.body;
        message.c = encoded.type;
      }
    }
    send(message);
    // A body that cannot be carried whole elsewhere (a chosen file's bytes are the browser's
    // alone) is submitted where it was, as without Ctrl: outside this event, so that the
    // browser takes it for the current tab, with its submitter.
    if (message.x) {
      setTimeout(() => {
        try {
          HTMLFormElement.prototype.requestSubmit.call(form, submitter && submitter.form === form ? submitter : null);
        } catch (e) {}
      }, 0);
    }
  };
})();
