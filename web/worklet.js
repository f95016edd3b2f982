// The worklet side of <orvex-control>, appended to orvex.js. Loaded into an AudioWorklet's
// global scope, it registers the "orvex-output" processor, which owns the page's module: every
// control of the page lives here, and process() hands out each 128-frame quantum from a ring
// the engine's mixer fills a block of 1024 frames at a time (WorkletOutput.h). The page's
// elements mirror their controls through the processor's port.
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
// An element's render() runs here too, in a second instance of the module kept for every
// render of the page (see "render-start"). With processorOptions.snapshot the processor is a
// copy of the page's module at one moment, in an OfflineAudioContext of its own: the benchmark
// of the worklet in an audio graph (renderPage), not for renders a page makes often.
if (typeof registerProcessor === "function") {
  const kQuantum = 128;
  const kBlock = 1024; // WorkletOutput::kBlockFrames
  const kSlotsPerBlock = kBlock / kQuantum;
  // The ring: two blocks, each of eight quanta.
  const kSlots = 2 * kSlotsPerBlock;
  const quiet = () => {};
  // A render's preparation copies this many bytes of sound a step: a few milliseconds.
  const kPrepareBytes = 8 << 20;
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
      this.busyMs = 0;
      // The span of the thread's own work (messages, their promises) since the last quantum,
      // from its first start to its last end; 0 while none ran.
      this.heldFrom = 0;
      this.heldUntil = 0;
      this.longestGapMs = 0;
      this.length = o.length || 0;
      this.settingPath = "";
      this.settingText = null;
      this.started = false;
      this.wasm = o.wasm;
      this.renderer = null; // the render's instance, once made
      this.renderLeft = 0;
      this.copiedRegions = new Set();
      this.preparing = null; // a render's preparation under way
      this.arriving = new Map(); // stream -> a file the page is sending in parts
      // The ring starts with a block of silence queued and block 1 next to mix into, so that
      // every block mixed is handed out one block later.
      this.queued = kBlock;
      this.slot = 0;
      this.mixInto = 1;
      this.port.onmessage = (e) =>
        this.held(() => (this.started ? this.handle(e.data) : this.waiting.push(e.data)));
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
        .then((m) => this.held(() => this.start(m, o)))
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
        for (const slot of this.ringLeft.concat(this.ringRight)) slot.fill(0);
        this.port.postMessage({ op: "restored" });
        return;
      }
      this.settingPath = m.UTF8ToString(m._orvex_setting_path());
      if (typeof o.setting === "string") {
        this.writeFile(this.settingPath, o.setting);
        this.settingText = o.setting;
      }
      this.bind();
      for (const slot of this.ringLeft.concat(this.ringRight)) slot.fill(0);
      this.port.postMessage({ op: "ready", iface: JSON.parse(this.text(m._orvex_interface())) });
      this.started = true;
      for (const message of this.waiting.splice(0)) this.handle(message);
    }

    // Views of the ring's quanta, made again only when the memory grew.
    bind() {
      const m = this.m;
      const heap = m.HEAPF32.buffer;
      const slots = (ptr) =>
        Array.from({ length: kSlots }, (_, i) => new Float32Array(heap, ptr + 4 * kQuantum * i, kQuantum));
      this.ringLeft = slots(m._orvex_ring_left());
      this.ringRight = slots(m._orvex_ring_right());
    }

    // The thread's own work outside process(), timed: how long it kept the output waiting (the
    // stats' longestGapMs), read back by the next quantum, so that process() reads no clock but
    // when it mixes. Memory grows here or in a mix, so the ring's views are made again after
    // either.
    held(work) {
      const begin = Date.now();
      try {
        return work();
      } finally {
        if (!this.heldFrom) this.heldFrom = begin;
        this.heldUntil = Date.now();
        if (this.m && this.ringLeft && this.ringLeft[0].length === 0) this.bind();
      }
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

    // Bytes become the file's own contents, not a copy: a sound of hundreds of megabytes lies
    // in memory once.
    writeFile(path, data) {
      const FS = this.m.FS;
      const slash = path.lastIndexOf("/");
      if (slash > 0) FS.mkdirTree(path.slice(0, slash));
      if (typeof data === "string") return FS.writeFile(path, data);
      const stream = FS.open(path, "w");
      try {
        FS.write(stream, data, 0, data.length, 0, /* canOwn */ true);
      } finally {
        FS.close(stream);
      }
    }

    // `bytes` (a Uint8Array, or null for no file) at `path`. A file that arrives as it already
    // lies keeps its identity, so that what was loaded from it (the sound a first control
    // decoded) serves the next load too; one that changed is a new file, whatever the clock's
    // resolution.
    placeFile(path, bytes) {
      const FS = this.m.FS;
      if (bytes && this.holdsFile(path, bytes)) return;
      if (FS.analyzePath(path).exists) FS.unlink(path);
      if (bytes) this.writeFile(path, bytes);
    }

    // Whether the file at `path` holds exactly `bytes`.
    holdsFile(path, bytes) {
      const FS = this.m.FS;
      if (!FS.analyzePath(path).exists || FS.stat(path).size !== bytes.length) return false;
      // The in-memory file's own bytes where it has them, else a copy.
      const node = FS.lookupPath(path).node;
      const held =
        node.contents instanceof Uint8Array
          ? node.contents.subarray(0, bytes.length)
          : FS.readFile(path);
      // Four bytes at a time where both lengths and places allow, then the rest.
      const aligned = held.byteOffset % 4 === 0 && bytes.byteOffset % 4 === 0;
      const words = aligned ? bytes.length >> 2 : 0;
      if (words > 0) {
        const a = new Int32Array(held.buffer, held.byteOffset, words);
        const b = new Int32Array(bytes.buffer, bytes.byteOffset, words);
        for (let i = 0; i < words; ++i) if (a[i] !== b[i]) return false;
      }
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

    // The render's instance of the module: made at the first render, then kept, so that a page
    // may render as often as it likes with one more module's memory at most. Its calls out
    // (timers, events, paints) go nowhere: only its mix is wanted.
    rendererModule() {
      if (this.renderer) return this.renderer;
      this.renderer = new Promise((resolve, reject) => {
        OrvexModule({
          noInitialRun: true,
          instantiateWasm: (imports, receive) => {
            WebAssembly.instantiate(this.wasm, imports).then(
              (instance) => receive(instance, this.wasm),
              reject,
            );
            return {};
          },
          print: quiet,
          printErr: quiet,
        }).then((r) => {
          r.orvexHost = { timer: quiet, message: quiet, event: quiet, invalidate: quiet, face: quiet };
          resolve(r);
        }, reject);
      });
      // One that did not start is tried again at the next render.
      this.renderer.catch(() => (this.renderer = null));
      return this.renderer;
    }

    // The sounds' regions of a module's memory, each as "base:bytes:serial".
    sampleRegions(mod) {
      const table = mod._orvex_sample_regions() >> 2;
      const words = mod.HEAPU32;
      const regions = [];
      for (let i = 0; i < words[table]; ++i) {
        const [base, bytes, serial] = words.subarray(table + 1 + 3 * i, table + 4 + 3 * i);
        regions.push({ base, bytes, key: `${base}:${bytes}:${serial}` });
      }
      return regions;
    }

    // The render's instance grown to `end` bytes at least, or the render refused.
    growRenderer(r, end) {
      // The memory grows only through the allocator (which keeps the views up to date); what
      // it hands out here is overwritten by the copy anyway.
      while (r.HEAPU8.length < end)
        if (!r._malloc(end - r.HEAPU8.length + 65536))
          throw new Error(
            `render: the page's module holds ${end} bytes, and a render needs as many ` +
              `again for its copy, which the browser does not give (the copy has ` +
              `${r.HEAPU8.length})`,
          );
    }

    // A render's preparation, in steps the page asks for before "render-start" (the first with
    // `first`): the render's instance grown to the page's module, then the sounds it does not
    // hold yet copied in, kPrepareBytes a step, so that no step keeps the output waiting long
    // (a 200 MB sound copied at once kept it 150 ms). A sound's samples never change in place
    // (SampleRegions.h), so what a step copied still stands when the render starts, where the
    // sound is still there. Answers { ok, done }.
    prepareRender(msg) {
      const answer = (value) => this.port.postMessage({ op: "reply", seq: msg.seq, value });
      this.rendererModule().then(
        (r) =>
          this.held(() => {
            try {
              if (msg.first || !this.preparing) {
                // Reading the regions may grow the page's memory: before its view is taken.
                const regions = this.sampleRegions(this.m);
                this.growRenderer(r, this.m._orvex_heap_end());
                // What the instance holds by its own account, read before anything is copied
                // into it: the copy that follows makes no allocation there.
                const kept = new Set(this.sampleRegions(r).map((region) => region.key));
                this.preparing = {
                  kept,
                  done: new Set(),
                  left: regions
                    .filter((g) => !(this.copiedRegions.has(g.key) && kept.has(g.key)))
                    .map((g) => ({ ...g, at: 0 })),
                };
              }
              const job = this.preparing;
              const live = this.m.HEAPU8;
              let budget = kPrepareBytes;
              while (budget > 0 && job.left.length > 0) {
                const g = job.left[0];
                const n = Math.min(budget, g.bytes - g.at);
                r.HEAPU8.set(live.subarray(g.base + g.at, g.base + g.at + n), g.base + g.at);
                g.at += n;
                budget -= n;
                if (g.at === g.bytes) job.done.add(job.left.shift().key);
              }
              answer({ ok: true, done: job.left.length === 0 });
            } catch (e) {
              this.preparing = null;
              answer({ ok: false, error: String(e.message || e) });
            }
          }),
        (e) => answer({ ok: false, error: `the render's module did not start: ${e}` }),
      );
    }

    // The page's module as it stands, into the render's instance: everything up to the
    // allocator's break but the sounds that instance already holds (their samples never change
    // in place, SampleRegions.h) or that the preparation copied, so a render copies the
    // controls and the engine at once, not a 200 MB sound again.
    copyInto(r) {
      // The regions first: reading them may grow the page's memory, and with it its views.
      const regions = this.sampleRegions(this.m);
      const live = this.m.HEAPU8;
      // Nothing lies past the allocator's break: the copy ends there.
      const end = this.m._orvex_heap_end();
      const job = this.preparing;
      this.preparing = null;
      let held;
      if (job && r.HEAPU8.length >= end) {
        held = (g) => (this.copiedRegions.has(g.key) && job.kept.has(g.key)) || job.done.has(g.key);
      } else {
        // Unprepared, or the page's module grew since: its own account now, what it copied
        // before.
        this.growRenderer(r, end);
        const kept = new Set(this.sampleRegions(r).map((region) => region.key));
        held = (g) => this.copiedRegions.has(g.key) && kept.has(g.key);
      }
      const skipped = regions.filter(held).sort((a, b) => a.base - b.base);
      const to = r.HEAPU8;
      let at = 0;
      for (const region of skipped) {
        to.set(live.subarray(at, region.base), at);
        at = region.base + region.bytes;
      }
      to.set(live.subarray(at, end), at);
      this.copiedRegions = new Set(regions.map((region) => region.key));
      return end - skipped.reduce((sum, region) => sum + region.bytes, 0);
    }

    // A render's start: the page's module copied into the render's instance, every control but
    // `solo` (when given) paused there. Answers { ok, copied } itself, once the instance exists.
    startRender(msg) {
      const answer = (value) => this.port.postMessage({ op: "reply", seq: msg.seq, value });
      this.rendererModule().then(
        (r) =>
          this.held(() => {
            try {
              const copied = this.copyInto(r);
              if (msg.solo) r._orvex_solo(msg.solo);
              this.renderLeft = msg.length;
              answer({ ok: true, copied });
            } catch (e) {
              this.renderLeft = 0;
              answer({ ok: false, error: String(e.message || e) });
            }
          }),
        (e) => answer({ ok: false, error: `the render's module did not start: ${e}` }),
      );
    }

    // The next `frames` of the render (at most what is left), as two planes of floats.
    renderStep(msg) {
      const frames = Math.max(0, Math.min(msg.frames, this.renderLeft));
      const left = new Float32Array(frames);
      const right = new Float32Array(frames);
      this.renderer.then((r) =>
        this.held(() => {
          let l = null;
          let rr = null;
          const begin = Date.now();
          clock.blockMs = begin;
          clock.inBlock = true;
          for (let at = 0; at < frames; at += kBlock) {
            const n = Math.min(kBlock, frames - at);
            r._orvex_render_block(n, begin);
            // Views made again whenever the instance's memory grew.
            if (!l || l.length === 0) {
              l = new Float32Array(r.HEAPF32.buffer, r._orvex_block_left(), kBlock);
              rr = new Float32Array(r.HEAPF32.buffer, r._orvex_block_right(), kBlock);
            }
            left.set(n === kBlock ? l : l.subarray(0, n), at);
            right.set(n === kBlock ? rr : rr.subarray(0, n), at);
          }
          clock.inBlock = false;
          this.renderLeft -= frames;
          const value = { left, right, ms: Date.now() - begin };
          this.port.postMessage({ op: "reply", seq: msg.seq, value }, [left.buffer, right.buffer]);
        }),
      );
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
          for (const f of msg.files) this.placeFile(f.path, f.bytes && new Uint8Array(f.bytes));
          reply = {};
          break;
        case "file-begin":
          // Laid in place as the parts come when the page knows the size, else joined at the end.
          this.arriving.set(msg.stream, {
            path: msg.path,
            whole: msg.size > 0 ? new Uint8Array(msg.size) : null,
            parts: [],
            at: 0,
          });
          break;
        case "file-part": {
          const file = this.arriving.get(msg.stream);
          if (!file) break;
          const bytes = msg.bytes;
          if (file.whole && file.at + bytes.length <= file.whole.length) file.whole.set(bytes, file.at);
          else file.parts.push(bytes);
          file.at += bytes.length;
          break;
        }
        case "file-abort":
          this.arriving.delete(msg.stream);
          break;
        case "file-end": {
          const file = this.arriving.get(msg.stream);
          this.arriving.delete(msg.stream);
          if (!file) {
            reply = {};
            break;
          }
          let bytes = file.whole;
          if (!bytes || file.at !== bytes.length || file.parts.length) {
            // The size was unknown or wrong: the parts in their order.
            const laid = file.whole ? file.whole.subarray(0, Math.min(file.at, file.whole.length)) : null;
            const pieces = (laid ? [laid] : []).concat(file.parts);
            bytes = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
            let at = 0;
            for (const p of pieces) {
              bytes.set(p, at);
              at += p.length;
            }
          }
          this.placeFile(file.path, bytes);
          reply = {};
          break;
        }
        case "reads-sound":
          reply = { reads: this.withText(msg.path, (p) => m._orvex_reads_sound(p)) === 1 };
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
        case "render-prepare":
          this.prepareRender(msg);
          return undefined;
        case "render-start":
          this.startRender(msg);
          return undefined;
        case "render-step":
          this.renderStep(msg);
          return undefined;
        case "memory":
          reply = { module: m.HEAPU8.length, render: 0 };
          if (!this.renderer) break;
          this.renderer.then(
            (r) =>
              this.port.postMessage({
                op: "reply",
                seq: msg.seq,
                value: { ...reply, render: r.HEAPU8.length },
              }),
            () => this.port.postMessage({ op: "reply", seq: msg.seq, value: reply }),
          );
          return undefined;
        case "snapshot": {
          const copy = m.HEAPU8.slice();
          this.port.postMessage({ op: "reply", seq: msg.seq, value: copy.buffer }, [copy.buffer]);
          return undefined;
        }
        case "stats":
          reply = {
            blocks: this.blocks,
            late: this.late,
            // The longest the thread's own work (messages and what they started: a load, a
            // render's copy) kept it between two quanta since the last reading: what the
            // output waited for it. A pause of the browser's own is not in it.
            longestGapMs: this.longestGapMs,
            sounds: JSON.parse(this.text(m._orvex_sound_statistics())),
          };
          this.longestGapMs = 0;
          break;
        case "time-mixer": {
          // For the benchmark: the mixer alone, `count` quanta back to back on this thread in
          // the ring's blocks (the page's sound moves on by as much), its clock as process()
          // gives it.
          const begin = Date.now();
          clock.blockMs = begin;
          clock.inBlock = true;
          for (let i = 0; i < msg.count / kSlotsPerBlock; ++i) m._orvex_mix_ahead(i & 1, begin);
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

    // The mixing thread's one call: a quantum out of the ring, and the next block of the mix
    // into it when the one queued begins to be handed out (WorkletOutput.h), nothing allocated.
    // The clock is read only for a mix: the quanta between two mixes are two copies each.
    process(inputs, outputs) {
      const out = outputs[0];
      if (!this.m || !out || out.length === 0) return true;
      if (this.heldFrom) {
        const gap = this.heldUntil - this.heldFrom;
        if (gap > this.longestGapMs) this.longestGapMs = gap;
        this.heldFrom = 0;
      }
      if (this.queued <= kBlock) this.mixAhead();
      // Every browser's quantum is 128 frames; a shorter one would take the start of its slot.
      const n = out[0].length;
      const left = this.ringLeft[this.slot];
      const right = this.ringRight[this.slot];
      out[0].set(n === kQuantum ? left : left.subarray(0, n));
      if (out.length > 1) out[1].set(n === kQuantum ? right : right.subarray(0, n));
      this.slot = (this.slot + 1) % kSlots;
      this.queued -= kQuantum;
      ++this.blocks;
      if (this.length && this.blocks * kQuantum >= this.length && !this.told) {
        this.told = true;
        this.port.postMessage({
          op: "rendered",
          blocks: this.blocks,
          ms: Date.now() - this.firstMs,
          busyMs: this.busyMs,
        });
      }
      return true;
    }

    // The next block of the mix into the ring, at the moment process() was called.
    mixAhead() {
      const begin = Date.now();
      if (this.blocks === 0) this.firstMs = begin;
      clock.blockMs = begin;
      clock.inBlock = true;
      this.m._orvex_mix_ahead(this.mixInto, begin);
      clock.inBlock = false;
      // A memory that grew (in a sync's callback, say) left the views detached, with no length:
      // a cheaper test than the module's current buffer.
      if (this.ringLeft[0].length === 0) this.bind();
      this.mixInto ^= 1;
      this.queued += kBlock;
      const end = Date.now();
      // A millisecond clock, but its readings fall anywhere within a call's millisecond, so
      // the sum of differences over many calls is their true time.
      this.busyMs += end - begin;
      // A block that took longer to mix than one quantum lasts kept that quantum late.
      if (!this.length && end - begin > (1000 * kQuantum) / sampleRate) {
        ++this.late;
        this.port.postMessage({ op: "underrun", late: this.late, ms: end - begin });
      }
    }
  }

  registerProcessor("orvex-output", OrvexProcessor);
}
