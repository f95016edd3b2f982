// <orvex-control>: the practice control as a custom element. Load with a plain
// <script src=".../orvex-control.js">; orvex.js and orvex.wasm are found beside it.
//
// The controls of a page live in one AudioWorklet (see worklet.js for why), which also mixes
// them; each element mirrors its control:
//   - attributes and <param name value> children are the property bag the control is
//     created with; `el.ready` resolves once the module runs and the control exists;
//   - every property of _DOrvex is a property of the element with the same name: reading gives
//     the mirrored value (refreshed after every call, tick and click), writing sends the put;
//   - every method of _DOrvex is a method with the same name and arguments, returning a Promise
//     of its result. SetURL first fetches everything a load may open (the companion files, the
//     sound an xp3 file names, the MP3 when the WAV is missing) into the module's file system,
//     which reads MP3 and PCM WAV itself (any other sound is decoded by the browser), then
//     loads: `await el.SetURL(u, true, false)` is 0 or -1 as natively;
//   - the control's events (Timer) are DOM events of the same name (detail: the arguments),
//     and a message box is shown on the element and raised as a "message" event
//     (detail.text);
//   - a click sets the start point; the element's CSS box is the control's window size;
//   - sound starts on the first user gesture on the page, and the element says so until then;
//   - the shared setting (TaalType) is kept in the browser's localStorage;
//   - `el.render(seconds)` renders what the element would play from its current state, in the
//     page's worklet (a second instance of the module, kept), and resolves to an AudioBuffer.
(() => {
  "use strict";
  const kRate = 44100;
  const kSettingKey = "orvex:RGSTNG.XPG";
  const kCompanions = ["xpp", "mid", "xp2", "xp3", "xpa"];
  const kFirstCode = 0;
  const kCodes = 256;
  const kNeedGesture = "Click or press a key to start the sound.";
  const base = new URL(".", document.currentScript.src);

  // The page's one module, audio context and output node, shared by every element.
  const page = {
    boot: null,
    ctx: null,
    node: null,
    wasm: null,
    iface: null,
    seq: 0,
    replies: new Map(),
    elements: new Map(), // control id -> element
    states: new Map(), // control id -> its first mirror, until the element knows its id
    timers: new Map(), // "id:timer" -> interval
    underruns: 0,
    lastCopied: 0,
    streams: 0,
  };

  function post(msg, transfer) {
    page.node.port.postMessage(msg, transfer || []);
  }

  function request(msg, transfer) {
    const seq = ++page.seq;
    return new Promise((resolve) => {
      page.replies.set(seq, resolve);
      post({ ...msg, seq }, transfer);
    });
  }

  function boot() {
    if (page.boot) return page.boot;
    page.boot = (async () => {
      const response = await fetch(new URL("orvex.wasm", base));
      if (!response.ok) throw new Error("orvex.wasm: " + response.status);
      // Compiled once, here: every worklet (the page's output and each render's) instantiates
      // this module, so a render starts with the code the engine already runs on, not with
      // its own compilation of the bytes.
      page.wasm = await WebAssembly.compile(await response.arrayBuffer());
      page.ctx = new AudioContext({ sampleRate: kRate });
      await page.ctx.audioWorklet.addModule(new URL("orvex.js", base));
      let started, failed;
      const ready = new Promise((resolve, reject) => ((started = resolve), (failed = reject)));
      page.node = new AudioWorkletNode(page.ctx, "orvex-output", {
        numberOfInputs: 0,
        outputChannelCount: [2],
        processorOptions: { wasm: page.wasm, setting: localStorage.getItem(kSettingKey) },
      });
      page.node.port.onmessage = (e) => receive(e.data, started, failed);
      page.node.connect(page.ctx.destination);
      page.iface = await ready;
      definePropertiesAndMethods(page.iface);
      const resume = () => {
        if (page.ctx.state !== "running") page.ctx.resume();
      };
      for (const type of ["pointerdown", "keydown"])
        window.addEventListener(type, resume, { capture: true });
      page.ctx.addEventListener("statechange", () => {
        for (const el of page.elements.values()) el._showStatus();
      });
    })();
    return page.boot;
  }

  function receive(msg, started, failed) {
    const el = page.elements.get(msg.id);
    switch (msg.op) {
      case "ready":
        started(msg.iface);
        break;
      case "failed":
        failed(new Error(msg.text));
        break;
      case "reply": {
        const resolve = page.replies.get(msg.seq);
        page.replies.delete(msg.seq);
        if (resolve) resolve(msg.value);
        break;
      }
      case "state":
        if (el) el._state = msg.state;
        else page.states.set(msg.id, msg.state); // a control whose creation is being answered
        break;
      case "pixels":
        if (el) el._draw(msg.width, msg.height, msg.pixels);
        break;
      case "timer":
        setTimer(msg.id, msg.timer, msg.period);
        break;
      case "event":
        if (el) el.dispatchEvent(new CustomEvent(msg.name, { detail: msg.args }));
        break;
      case "message":
        if (el) el._message(msg.text);
        break;
      case "face":
        deliverFace(msg.face, msg.weight, msg.height);
        break;
      case "setting":
        localStorage.setItem(kSettingKey, msg.text);
        break;
      case "underrun":
        ++page.underruns;
        break;
      case "log":
        console.log("orvex:", msg.text);
        break;
    }
  }

  // Window timers on the page's event loop; a period of 0 stops one.
  function setTimer(id, timer, period) {
    const key = id + ":" + timer;
    clearInterval(page.timers.get(key));
    page.timers.delete(key);
    if (period > 0)
      page.timers.set(
        key,
        setInterval(() => post({ op: "tick", id, timer }), period),
      );
  }

  // Glyphs through the canvas's own font machinery: Latin-1 codes 0..255 of one face, drawn
  // white on transparent, so that alpha is the coverage the module blends.
  function deliverFace(face, weight, height) {
    const canvas = new OffscreenCanvas(8, 8);
    const g = canvas.getContext("2d", { willReadFrequently: true });
    const family = `"${face}", "Liberation Sans", Arial, sans-serif`;
    g.font = `${weight} 100px ${family}`;
    const probe = g.measureText("Hg");
    const unitAscent = probe.fontBoundingBoxAscent;
    const unitCell = probe.fontBoundingBoxAscent + probe.fontBoundingBoxDescent;
    // A positive height is the cell height, a negative one the em height, as Font takes them.
    const px = height > 0 ? (100 * height) / unitCell : -height;
    const cell = height > 0 ? height : Math.max(1, Math.round((px * unitCell) / 100));
    const ascent = Math.round((cell * unitAscent) / unitCell);
    g.font = `${weight} ${px}px ${family}`;
    const metrics = new Int32Array(kCodes * 5);
    const parts = [];
    let total = 0;
    for (let code = kFirstCode; code < kCodes; ++code) {
      if (code < 0x20 || (code >= 0x7f && code < 0xa0)) continue;
      const ch = String.fromCharCode(code);
      const m = g.measureText(ch);
      const left = Math.floor(-m.actualBoundingBoxLeft);
      const top = Math.ceil(m.actualBoundingBoxAscent);
      const width = Math.max(0, Math.ceil(m.actualBoundingBoxRight) - left);
      const rows = Math.max(0, top + Math.ceil(m.actualBoundingBoxDescent));
      metrics.set([width, rows, left, top, Math.round(m.width)], code * 5);
      if (width === 0 || rows === 0) continue;
      if (canvas.width < width || canvas.height < rows) {
        canvas.width = Math.max(canvas.width, width);
        canvas.height = Math.max(canvas.height, rows);
        g.font = `${weight} ${px}px ${family}`;
      }
      g.clearRect(0, 0, canvas.width, canvas.height);
      g.fillStyle = "#fff";
      g.fillText(ch, -left, top);
      const rgba = g.getImageData(0, 0, width, rows).data;
      const coverage = new Uint8Array(width * rows);
      for (let i = 0; i < coverage.length; ++i) coverage[i] = rgba[4 * i + 3];
      parts.push(coverage);
      total += coverage.length;
    }
    const coverage = new Uint8Array(total);
    let at = 0;
    for (const p of parts) {
      coverage.set(p, at);
      at += p.length;
    }
    post({ op: "face", face, weight, height, cell, ascent, metrics, coverage }, [
      metrics.buffer,
      coverage.buffer,
    ]);
  }

  // The interface's names become the element's, as the module reports them.
  function definePropertiesAndMethods(iface) {
    const proto = OrvexControl.prototype;
    for (const name of Object.keys(iface.properties)) {
      Object.defineProperty(proto, name, {
        configurable: true,
        get() {
          return this._state ? this._state[name] : undefined;
        },
        set(value) {
          if (this._state) this._state[name] = value;
          this._queue((id) => request({ op: "put", id, name, value }));
        },
      });
    }
    for (const name of Object.keys(iface.methods)) {
      if (name === "SetURL") continue;
      proto[name] = function (...args) {
        return this._invoke(name, args);
      };
    }
  }

  async function fetchBytes(url) {
    try {
      const r = await fetch(url);
      return r.ok ? await r.arrayBuffer() : null;
    } catch {
      return null;
    }
  }

  // A sound of hundreds of megabytes goes to the module's file system as it arrives, in parts
  // of this many bytes, so that the page's thread never holds it whole (a response read whole
  // keeps that thread some 170 ms for 200 MB) and the worklet lays each part in place.
  const kPartBytes = 4 << 20;

  // Fetches `url` into the module's file system at that path; false (nothing changed) when it
  // cannot be fetched.
  async function streamFile(url) {
    let response;
    try {
      response = await fetch(url);
    } catch {
      return false;
    }
    if (!response.ok || !response.body) return false;
    const size = Number(response.headers.get("Content-Length")) || 0;
    // Each fetch its own stream: two controls may fetch the same file at once.
    const stream = ++page.streams;
    post({ op: "file-begin", stream, path: url, size });
    const reader = response.body.getReader();
    let parts = [];
    let bytes = 0;
    const send = () => {
      if (bytes === 0) return;
      const part = new Uint8Array(bytes);
      let at = 0;
      for (const p of parts) {
        part.set(p, at);
        at += p.length;
      }
      post({ op: "file-part", stream, bytes: part }, [part.buffer]);
      parts = [];
      bytes = 0;
    };
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        bytes += value.length;
        if (bytes >= kPartBytes) send();
      }
      send();
    } catch {
      post({ op: "file-abort", stream });
      return false;
    }
    await request({ op: "file-end", stream });
    return true;
  }

  function stem(path) {
    return path.slice(0, Math.max(0, path.length - 3));
  }

  class OrvexControl extends HTMLElement {
    constructor() {
      super();
      this._id = 0;
      this._state = null;
      this._chain = null;
      const root = this.attachShadow({ mode: "open" });
      root.innerHTML =
        "<style>:host{display:inline-block;position:relative;width:400px;height:40px}" +
        "canvas{position:absolute;inset:0;width:100%;height:100%;display:block}" +
        "div{position:absolute;left:4px;bottom:2px;font:11px sans-serif;color:#333;" +
        "background:#fffc;pointer-events:none}</style><canvas></canvas><div></div>";
      this._canvas = root.querySelector("canvas");
      this._status = root.querySelector("div");
      this._messageText = "";
      this._canvas.addEventListener("pointerdown", (e) => {
        const x = Math.floor(e.offsetX);
        const y = Math.floor(e.offsetY);
        this._queue((id) => post({ op: "click", id, x, y }));
      });
      this.ready = boot().then(() => this._create());
      this.ready.catch((e) => this._message(String(e)));
    }

    _size() {
      const box = this.getBoundingClientRect();
      return [Math.max(0, Math.round(box.width)), Math.max(0, Math.round(box.height))];
    }

    async _create() {
      // Properties set on the element before its upgrade go through the interface now.
      const early = {};
      for (const name of Object.keys(page.iface.properties))
        if (Object.prototype.hasOwnProperty.call(this, name)) {
          early[name] = this[name];
          delete this[name];
        }
      const bag = [];
      for (const p of this.querySelectorAll(":scope > param"))
        if (p.getAttribute("name")) bag.push([p.getAttribute("name"), p.getAttribute("value") ?? ""]);
      const known = new Map(Object.keys(page.iface.properties).map((n) => [n.toLowerCase(), n]));
      for (const a of this.attributes)
        if (known.has(a.name)) bag.push([known.get(a.name), a.value]);
      const [width, height] = this._size();
      const { id } = await request({ op: "create", bag, width, height });
      this._id = id;
      page.elements.set(id, this);
      this._state = page.states.get(id);
      page.states.delete(id);
      for (const [name, value] of Object.entries(early)) this[name] = value;
      new ResizeObserver(() => {
        const [w, h] = this._size();
        post({ op: "resize", id, width: w, height: h });
      }).observe(this);
      this._showStatus();
      return this;
    }

    // Calls go out in the order they were made, each once the control exists.
    _queue(send) {
      const run = () => send(this._id);
      const p = this._id ? Promise.resolve(run()) : this.ready.then(run);
      return p;
    }

    async _invoke(name, args) {
      const reply = await this._queue((id) => request({ op: "call", id, name, args }));
      if (!reply.ok) throw new Error(reply.error);
      return reply.value;
    }

    // SetURL(url, bLoop, bMono): everything the load may open is fetched first. The message of
    // an earlier load goes; the control is drawn once loaded, before anything plays.
    async SetURL(url, bLoop, bMono) {
      await this.ready;
      url = String(url);
      if (this._messageText) this._message("");
      if (url.length >= 4) await this._fetchForLoad(url);
      const result = await this._invoke("SetURL", [url, bLoop, bMono]);
      await this._queue((id) => request({ op: "paint", id }));
      return result;
    }

    // The companion files to fetch: those the `companions` attribute lists ("xpp xp3"), or
    // without it every kind a load may open. One not fetched is absent.
    _companionsToFetch() {
      const listed = this.getAttribute("companions");
      if (listed === null) return kCompanions;
      const named = new Set(listed.toLowerCase().split(/[\s,]+/).filter(Boolean));
      return kCompanions.filter((ext) => named.has(ext));
    }

    async _fetchForLoad(url) {
      const wanted = new Set(this._companionsToFetch());
      const companions = kCompanions.map((ext) => stem(url) + ext);
      const bytes = await Promise.all(
        companions.map((path, i) => (wanted.has(kCompanions[i]) ? fetchBytes(path) : null)),
      );
      await request(
        { op: "files", files: companions.map((path, i) => ({ path, bytes: bytes[i] })) },
        bytes.filter(Boolean),
      );
      const { path } = await request({ op: "streamed", url });
      let soundPath = path;
      let sound = await streamFile(path);
      if (!sound) {
        // The WAV is missing: the load expands its MP3 as natively.
        soundPath = stem(path) + "mp3";
        sound = await streamFile(soundPath);
      }
      // A WAV that is missing goes from the file system too.
      if (soundPath !== path) await request({ op: "files", files: [{ path, bytes: null }] });
      if (!sound) return;
      // MP3 and PCM WAV: the module reads them itself, as the native control does.
      if ((await request({ op: "reads-sound", path: soundPath })).reads) return;
      // The same file decoded before (by another control of the page, or by this one): the
      // load shares those samples, as two controls share a sound natively.
      if ((await request({ op: "has-sound", path: soundPath })).held) return;
      // Any other sound is the browser's to decode; its bytes went to the module above.
      const again = await fetchBytes(soundPath);
      let decoded;
      try {
        decoded = again && (await page.ctx.decodeAudioData(again));
      } catch {
        decoded = null;
      }
      if (!decoded) return; // not a sound the browser knows: the load fails as natively
      const planes = [];
      for (let c = 0; c < decoded.numberOfChannels; ++c)
        planes.push(new Float32Array(decoded.getChannelData(c)));
      await request(
        { op: "sound", path: soundPath, rate: decoded.sampleRate, planes },
        planes.map((p) => p.buffer),
      );
    }

    // What the element would play from its current state, `seconds` long: rendered by the
    // page's worklet, in steps between its quanta, by a second instance of the module kept for
    // every render (worklet.js), into an AudioBuffer.
    async render(seconds) {
      await this.ready;
      const length = Math.max(1, Math.round(seconds * kRate));
      return renderInWorklet(length, this._id);
    }

    _draw(width, height, pixels) {
      const c = this._canvas;
      if (c.width !== width || c.height !== height) {
        c.width = width;
        c.height = height;
      }
      if (width && height)
        c.getContext("2d").putImageData(
          new ImageData(new Uint8ClampedArray(pixels), width, height),
          0,
          0,
        );
    }

    _message(text) {
      this._messageText = text;
      this._showStatus();
      if (text) this.dispatchEvent(new CustomEvent("message", { detail: { text } }));
    }

    _showStatus() {
      const waiting = page.ctx && page.ctx.state !== "running";
      const lines = [this._messageText, waiting ? kNeedGesture : ""].filter(Boolean);
      this._status.textContent = lines.join(" ");
      this._status.hidden = lines.length === 0;
    }

    // An element taken out of the page ends its control; one only moved (taken out and put
    // back at once) keeps it.
    disconnectedCallback() {
      queueMicrotask(() => {
        if (!this.isConnected) this.destroy();
      });
    }

    destroy() {
      if (!this._id) return;
      for (const key of [...page.timers.keys()])
        if (key.startsWith(this._id + ":")) setTimer(this._id, Number(key.split(":")[1]), 0);
      post({ op: "destroy", id: this._id });
      page.elements.delete(this._id);
      this._id = 0;
    }

    // The page's whole mix (every element), `seconds` long: what the benchmark measures.
    static async renderPage(seconds) {
      await boot();
      const snapshot = await request({ op: "snapshot" });
      return renderSnapshot(snapshot, Math.max(1, Math.round(seconds * kRate)), 0, true);
    }

    // The bytes of the page's module and of the render's copy of it (0 before the first
    // render), and how many the last render copied.
    static async memory() {
      await boot();
      return { ...(await request({ op: "memory" })), copied: page.lastCopied };
    }

    // The output worklet's own count of quanta rendered and of those it was late with.
    static async stats() {
      await boot();
      return request({ op: "stats" });
    }

    // The page's mixer alone: `count` quanta rendered back to back in the output worklet, timed
    // there (the page's sound moves on by as much). For the benchmark.
    static async timeMixer(count) {
      await boot();
      return request({ op: "time-mixer", count });
    }

    static get underruns() {
      return page.underruns;
    }
  }

  // Renders one at a time, each in steps of this many frames: a step at 16 controls takes about
  // a millisecond of the worklet's thread, well inside one quantum of the page's own output.
  const kRenderStep = 8192;
  let rendering = Promise.resolve();

  function renderInWorklet(length, solo) {
    const run = async () => {
      // A length the browser cannot hold fails here, before the worklet copies anything.
      const buffer = new AudioBuffer({ numberOfChannels: 2, length, sampleRate: kRate });
      // The sounds the render's instance lacks go over in steps first, between the page's
      // own quanta; the start then copies the rest at once.
      for (let first = true; ; first = false) {
        const step = await request({ op: "render-prepare", first });
        if (!step.ok) throw new Error(step.error);
        if (step.done) break;
      }
      const started = await request({ op: "render-start", solo, length });
      if (!started.ok) throw new Error(started.error);
      page.lastCopied = started.copied;
      for (let at = 0; at < length; ) {
        const { left, right } = await request({
          op: "render-step",
          frames: Math.min(kRenderStep, length - at),
        });
        if (left.length === 0) throw new Error("render: the worklet rendered nothing");
        buffer.copyToChannel(left, 0, at);
        buffer.copyToChannel(right, 1, at);
        at += left.length;
      }
      return buffer;
    };
    const result = rendering.then(run, run);
    rendering = result.catch(() => {});
    return result;
  }

  async function renderSnapshot(snapshot, length, solo, withTiming) {
    const offline = new OfflineAudioContext(2, length, kRate);
    await offline.audioWorklet.addModule(new URL("orvex.js", base));
    const node = new AudioWorkletNode(offline, "orvex-output", {
      numberOfInputs: 0,
      outputChannelCount: [2],
      processorOptions: { wasm: page.wasm, snapshot, solo, length },
    });
    let copied, failed, timed;
    const restored = new Promise((resolve, reject) => ((copied = resolve), (failed = reject)));
    // The worklet's own timing, which it sends as its last quantum is made.
    const timing = new Promise((resolve) => (timed = resolve));
    node.port.onmessage = (e) => {
      if (e.data.op === "log") console.log("orvex (render):", e.data.text);
      if (e.data.op === "failed") failed(new Error(e.data.text));
      if (e.data.op === "restored") copied();
      if (e.data.op === "rendered") timed(e.data);
    };
    node.connect(offline.destination);
    // The copy must stand before the first quantum is asked for.
    await restored;
    const begin = performance.now();
    const buffer = await offline.startRendering();
    if (withTiming) {
      // The render's time ends with it, not with the wait for the worklet's last message.
      const wallMs = performance.now() - begin;
      return { buffer, wallMs, worklet: await timing };
    }
    return buffer;
  }

  customElements.define("orvex-control", OrvexControl);
})();
