// The worklet side of <orvex-control>, appended to orvex.js. Loaded into an AudioWorklet's
// global scope, it registers the "orvex-output" processor, which owns the page's module: every
// control of the page lives here, and process() runs the engine's mixer for each 128-frame
// quantum. The page's elements mirror their controls through the processor's port.
//
// Why the controls live here and not on the page: the mixer's sync callbacks change the
// control's state on the mixing thread, so page and mixer must share one module memory. A
// memory shared across threads needs a cross-origin-isolated page (COOP and COEP headers on
// every page that embeds the element) and a threaded build whose locks the mixer would have
// to take. With the module inside the worklet there is one thread: the page's calls, timer
// ticks and paints arrive as messages between two process() calls, and the mixer never waits
// on anything. The price is that the page sees its controls through messages: properties are
// mirrored and methods answer with a Promise.
//
// With processorOptions.snapshot the processor is a copy of the page's module at one moment
// (for render() in an OfflineAudioContext): it restores that memory and only renders.
if (typeof registerProcessor === "function") {
  const kQuantum = 128;
  // The module's clock reads performance.now(), which a worklet's scope lacks. Within a
  // process() call it reads the moment the call began, which process() takes anyway and hands
  // to the mixer with the quantum (the engine notes the time of every block it mixes): one
  // clock reading a quantum, and no call out of the module for it.
  const clock = { inBlock: false, blockMs: 0 };

  class OrvexProcessor extends AudioWorkletProcessor {
    constructor(options) {
      super();
      const o = options.processorOptions;
      if (typeof globalThis.performance === "undefined")
        globalThis.performance = { now: () => (clock.inBlock ? clock.blockMs : Date.now()) };
      this.waiting = [];
      this.dirty = new Set();
      this.touched = new Set();
      this.solo = o.solo || 0;
      this.blocks = 0;
      this.late = 0;
      this.firstMs = 0;
      this.lastMs = 0;
      this.busyMs = 0;
      this.length = o.length || 0;
      this.settingPath = "";
      this.settingText = null;
      this.started = false;
      this.port.onmessage = (e) => (this.started ? this.handle(e.data) : this.waiting.push(e.data));
      // The page hears of a module that does not start instead of waiting for ever (a browser
      // that cannot give it its memory, say).
      const failed = (e) =>
        this.port.postMessage({ op: "failed", text: `the module did not start: ${e}` });
      OrvexModule({
        noInitialRun: true,
        instantiateWasm: (imports, receive) => {
          WebAssembly.instantiate(o.wasm, imports).then(
            (instance) => receive(instance, o.wasm),
            failed,
          );
          return {};
        },
        print: (t) => this.port.postMessage({ op: "log", text: t }),
        printErr: (t) => this.port.postMessage({ op: "log", text: t }),
      })
        .then((m) => this.start(m, o))
        .catch(failed);
    }

    start(m, o) {
      m.orvexHost = {
        timer: (id, timer, period) => this.port.postMessage({ op: "timer", id, timer, period }),
        message: (id, text) => this.port.postMessage({ op: "message", id, text }),
        event: (id, name, args) =>
          this.port.postMessage({ op: "event", id, name, args: JSON.parse(args) }),
        invalidate: (id) => this.dirty.add(id),
        face: (face, weight, height) =>
          this.port.postMessage({ op: "face", face, weight, height }),
      };
      m._orvex_init(sampleRate);
      this.m = m;
      if (o.snapshot) {
        // A copy of the page's module: its memory as it stood, then only this control heard.
        const bytes = new Uint8Array(o.snapshot);
        // The memory grows only through the allocator (which keeps the views up to date);
        // what it hands out here is overwritten by the copy anyway.
        while (m.HEAPU8.length < bytes.length)
          if (!m._malloc(bytes.length - m.HEAPU8.length + 65536)) throw new Error("no memory");
        m.HEAPU8.set(bytes);
        if (this.solo) m._orvex_solo(this.solo);
        this.bind();
        this.port.postMessage({ op: "restored" });
        return;
      }
      this.settingPath = m.UTF8ToString(m._orvex_setting_path());
      if (typeof o.setting === "string") {
        this.writeFile(this.settingPath, o.setting);
        this.settingText = o.setting;
      }
      this.bind();
      this.port.postMessage({ op: "ready", iface: JSON.parse(this.text(m._orvex_interface())) });
      this.started = true;
      for (const message of this.waiting.splice(0)) this.handle(message);
    }

    // Views of the quantum's planes, made again only when the memory grew.
    bind() {
      const m = this.m;
      this.heap = m.HEAPF32.buffer;
      this.left = new Float32Array(this.heap, m._orvex_quantum_left(), kQuantum);
      this.right = new Float32Array(this.heap, m._orvex_quantum_right(), kQuantum);
    }

    text(ptr) {
      return this.m.UTF8ToString(ptr);
    }

    withText(text, fn) {
      const m = this.m;
      const size = m.lengthBytesUTF8(text) + 1;
      const ptr = m._malloc(size);
      m.stringToUTF8(text, ptr, size);
      try {
        return fn(ptr);
      } finally {
        m._free(ptr);
      }
    }

    pushArg(value) {
      const m = this.m;
      if (typeof value === "boolean") m._orvex_arg_bool(value ? 1 : 0);
      else if (typeof value === "number") m._orvex_arg_number(value);
      else this.withText(String(value), (p) => m._orvex_arg_text(p));
    }

    writeFile(path, data) {
      const FS = this.m.FS;
      const slash = path.lastIndexOf("/");
      if (slash > 0) FS.mkdirTree(path.slice(0, slash));
      FS.writeFile(path, data);
    }

    // Whether the file at `path` holds exactly `bytes`.
    holdsFile(path, bytes) {
      const FS = this.m.FS;
      if (!FS.analyzePath(path).exists || FS.stat(path).size !== bytes.length) return false;
      const held = FS.readFile(path);
      // Four bytes at a time where both lengths allow, then the rest.
      const words = bytes.length >> 2;
      const a = new Int32Array(held.buffer, held.byteOffset, words);
      const b = new Int32Array(bytes.buffer, bytes.byteOffset, words);
      for (let i = 0; i < words; ++i) if (a[i] !== b[i]) return false;
      for (let i = words << 2; i < bytes.length; ++i) if (held[i] !== bytes[i]) return false;
      return true;
    }

    // One message of the page, then what it changed: pixels, mirrors, the shared setting.
    handle(msg) {
      let reply = null;
      try {
        reply = this.act(msg);
      } catch (e) {
        // The page hears of it instead of waiting for ever.
        this.port.postMessage({ op: "log", text: `${msg.op}: ${e}` });
        reply = { ok: false, error: String(e) };
      }
      if (reply === undefined) return;
      // What the message changed goes first, so that a page whose call has been answered
      // already reads the control's new state.
      this.flush();
      if (msg.seq !== undefined) this.port.postMessage({ op: "reply", seq: msg.seq, value: reply });
    }

    act(msg) {
      const m = this.m;
      let reply = null;
      switch (msg.op) {
        case "create": {
          const bag = msg.bag.map(([k, v]) => `${k}\n${v}\n`).join("");
          const id = this.withText(bag, (p) => m._orvex_create(p, msg.width, msg.height));
          this.touched.add(id);
          reply = { id };
          break;
        }
        case "destroy":
          m._orvex_destroy(msg.id);
          this.dirty.delete(msg.id);
          break;
        case "put":
          this.pushArg(msg.value);
          reply = this.withText(msg.name, (p) => JSON.parse(this.text(m._orvex_put(msg.id, p))));
          this.touched.add(msg.id);
          break;
        case "get":
          reply = this.withText(msg.name, (p) => JSON.parse(this.text(m._orvex_get(msg.id, p))));
          break;
        case "call":
          for (const a of msg.args) this.pushArg(a);
          reply = this.withText(msg.name, (p) => JSON.parse(this.text(m._orvex_call(msg.id, p))));
          this.touched.add(msg.id);
          break;
        case "tick":
          m._orvex_tick(msg.id, msg.timer);
          this.touched.add(msg.id);
          break;
        case "click":
          m._orvex_click(msg.id, msg.x, msg.y);
          this.touched.add(msg.id);
          break;
        case "resize":
          m._orvex_resize(msg.id, msg.width, msg.height);
          break;
        case "paint":
          m._orvex_invalidate(msg.id);
          break;
        case "files":
          for (const f of msg.files) {
            if (f.bytes) {
              // A file that arrives as it already lies keeps its identity, so that what was
              // loaded from it (the sound a first control decoded) serves the next load too;
              // one that changed is a new file, whatever the clock's resolution.
              const bytes = new Uint8Array(f.bytes);
              if (this.holdsFile(f.path, bytes)) continue;
              if (m.FS.analyzePath(f.path).exists) m.FS.unlink(f.path);
              this.writeFile(f.path, bytes);
            } else if (m.FS.analyzePath(f.path).exists) m.FS.unlink(f.path);
          }
          reply = {};
          break;
        case "has-sound":
          reply = { held: this.withText(msg.path, (p) => m._orvex_has_sound(p)) === 1 };
          break;
        case "streamed":
          reply = { path: this.withText(msg.url, (p) => this.text(m._orvex_streamed_sound(p))) };
          break;
        case "sound": {
          const planes = msg.planes;
          const frames = planes[0].length;
          const ptr = this.withText(msg.path, (p) =>
            m._orvex_sound_buffer(p, planes.length, msg.rate, frames),
          );
          if (ptr) {
            // The browser's samples back to 16 bits: a 16-bit file's own values, exactly.
            const pcm = new Int16Array(m.HEAP16.buffer, ptr, frames * planes.length);
            for (let c = 0; c < planes.length; ++c) {
              const plane = planes[c];
              for (let i = 0, j = c; i < frames; ++i, j += planes.length) {
                const v = Math.round(plane[i] * 32768);
                pcm[j] = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
              }
            }
          }
          reply = { ok: !!ptr };
          break;
        }
        case "face": {
          const metrics = this.copyIn(new Uint8Array(msg.metrics.buffer));
          const coverage = this.copyIn(msg.coverage);
          this.withText(msg.face, (p) =>
            m._orvex_deliver_face(p, msg.weight, msg.height, msg.cell, msg.ascent, metrics, coverage),
          );
          m._free(metrics);
          m._free(coverage);
          break;
        }
        case "snapshot": {
          const copy = m.HEAPU8.slice();
          this.port.postMessage({ op: "reply", seq: msg.seq, value: copy.buffer }, [copy.buffer]);
          return undefined;
        }
        case "stats":
          reply = {
            blocks: this.blocks,
            late: this.late,
            sounds: JSON.parse(this.text(m._orvex_sound_statistics())),
          };
          break;
        case "time-mixer": {
          // For the benchmark: the mixer alone, `count` quanta back to back on this thread
          // (the page's sound moves on by as much), its clock as process() gives it.
          const begin = Date.now();
          clock.blockMs = begin;
          clock.inBlock = true;
          for (let i = 0; i < msg.count; ++i) m._orvex_render_quantum(kQuantum, begin);
          clock.inBlock = false;
          reply = { ms: Date.now() - begin };
          break;
        }
      }
      return reply;
    }

    copyIn(bytes) {
      const ptr = this.m._malloc(Math.max(1, bytes.length));
      this.m.HEAPU8.set(bytes, ptr);
      return ptr;
    }

    flush() {
      const m = this.m;
      for (const id of this.dirty) {
        const ptr = m._orvex_paint(id);
        if (!ptr) continue;
        const width = m._orvex_width(id);
        const height = m._orvex_height(id);
        const pixels = m.HEAPU8.slice(ptr, ptr + width * height * 4);
        this.port.postMessage({ op: "pixels", id, width, height, pixels }, [pixels.buffer]);
      }
      this.dirty.clear();
      for (const id of this.touched) {
        const state = JSON.parse(this.text(m._orvex_state(id)));
        if (state.ok !== false) this.port.postMessage({ op: "state", id, state });
      }
      this.touched.clear();
      if (this.settingPath && m.FS.analyzePath(this.settingPath).exists) {
        const text = m.FS.readFile(this.settingPath, { encoding: "utf8" });
        if (text !== this.settingText) {
          this.settingText = text;
          this.port.postMessage({ op: "setting", text });
        }
      }
    }

    // The mixing thread's one call: a quantum of the engine's mix, nothing allocated (the views
    // are made again only after the memory grew, which no call here makes it do).
    process(inputs, outputs) {
      const out = outputs[0];
      if (!this.m || !out || out.length === 0) return true;
      const begin = Date.now();
      if (this.blocks === 0) this.firstMs = begin;
      // A memory that grew left the views detached, with no length: a cheaper test than the
      // module's current buffer, whose lookup costs a tenth of a microsecond a call here.
      if (this.left.length === 0) this.bind();
      const n = out[0].length;
      clock.blockMs = begin;
      clock.inBlock = true;
      this.m._orvex_render_quantum(n, begin);
      clock.inBlock = false;
      out[0].set(n === kQuantum ? this.left : this.left.subarray(0, n));
      if (out.length > 1) out[1].set(n === kQuantum ? this.right : this.right.subarray(0, n));
      const end = Date.now();
      ++this.blocks;
      this.lastMs = end;
      // A millisecond clock, but its readings fall anywhere within a call's millisecond, so
      // the sum of differences over many calls is their true time.
      this.busyMs += end - begin;
      // A quantum that took longer to make than it lasts could not have been ready in time.
      if (!this.length && end - begin > (1000 * n) / sampleRate) {
        ++this.late;
        this.port.postMessage({ op: "underrun", late: this.late, ms: end - begin });
      }
      if (this.length && this.blocks * kQuantum >= this.length && !this.told) {
        this.told = true;
        this.port.postMessage({
          op: "rendered",
          blocks: this.blocks,
          ms: this.lastMs - this.firstMs,
          busyMs: this.busyMs,
        });
      }
      return true;
    }
  }

  registerProcessor("orvex-output", OrvexProcessor);
}
