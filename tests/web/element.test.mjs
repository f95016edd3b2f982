// <orvex-control> in headless Chromium: the element built by `make web` (ORVEX_WEB, default
// build/web), served from 127.0.0.1 with a time-encoded fixture, checked against what the
// native host records for the same script (ORVEX_HOST, the orvex-host program).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync, copyFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { serve } from "./server.mjs";
import { launch } from "./browser.mjs";
import { beatMapFile, kRate, timeEncodedWav, wavSamples } from "./fixtures.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const source = resolve(here, "../..");
const webDir = process.env.ORVEX_WEB || join(source, "build/web");
const host = process.env.ORVEX_HOST || join(source, "build/default/orvex-host");

// The automation interface by name: every one must be reachable on the element.
const kProperties = [
  "bTimerActive", "bTimerBroadcast", "TimerMillisec", "bInitBASS", "volume", "propSpeed",
  "propSpeedCurrent", "bTalaTimer", "nLoopCount", "nLoops", "bckgrndColour", "bSlide",
  "SampleLength", "SampleLengthCalc", "nSamples", "bSnapMainBeats", "bTalaCount", "TaalType",
];
const kMethods = [
  "SetRate", "GetRate", "GetURL", "GetEndTime", "SetEndTime", "GetStartTime", "SetStartTime",
  "GetTime", "SetTime", "GetVolume", "SetVolume", "GetIsLooping", "SetIsLooping", "Stop", "Play",
  "initBass", "freeBass", "SetSlice", "IsVariable", "setBeats", "SetURL",
];

let work, server, chromium;

before(async () => {
  work = mkdtempSync(join(tmpdir(), "orvex-web-"));
  mkdirSync(join(work, "fixture"));
  // Four seconds in eight slices, the beat map's last entry at the sound's end.
  timeEncodedWav(join(work, "fixture/tick.wav"), 4 * kRate);
  beatMapFile(join(work, "fixture/tick.xpp"), [0, 480, 960, 1440, 1920, 2400, 2880, 3360, 3840]);
  writeFileSync(
    join(work, "fixture/page.html"),
    // The element comes from the address's fragment, made by the page itself: a script that
    // the test evaluated would count as a user gesture and let the sound start at once.
    '<!doctype html><meta charset="utf-8"><script src="/orvex-control.js"></script><body>' +
      "<script>document.body.innerHTML = decodeURIComponent(location.hash.slice(1));</script>",
  );
  server = await serve({ "/": webDir, "/fixture/": join(work, "fixture") });
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// Runs `fn(...args)` in the page without the user gesture that puppeteer's evaluate lends, so
// that the page's sound starts only on a real click, as a visitor's would.
async function run(page, fn, ...args) {
  const session = page.cdp || (page.cdp = await page.createCDPSession());
  const { result, exceptionDetails } = await session.send("Runtime.evaluate", {
    expression: `(${fn})(...${JSON.stringify(args)})`,
    awaitPromise: true,
    returnByValue: true,
    userGesture: false,
  });
  if (exceptionDetails) throw new Error(exceptionDetails.exception?.description || exceptionDetails.text);
  return result.value;
}

// A fresh page holding one element made from `markup`; resolves once the element is ready.
async function pageWith(markup) {
  const page = await chromium.browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(`${server.url}/fixture/page.html#${encodeURIComponent(markup)}`);
  await run(page, async () => {
    await document.querySelector("orvex-control").ready;
  });
  page.errors = errors;
  return page;
}

// What the native host records for the same steps, 16-bit stereo frames.
function nativeRecording(speed, cents, seconds) {
  const out = join(work, `native-${speed}-${cents}.wav`);
  const script = join(work, `native-${speed}-${cents}.ors`);
  writeFileSync(
    script,
    [
      "create 400 40",
      "call initBass",
      `set propSpeed ${speed}`,
      `set nTransposeCents ${cents}`,
      `call SetURL "${join(work, "fixture/tick.wav")}" true false`,
      `record ${out}`,
      "call Play",
      `wait ${seconds * 1000}`,
      "",
    ].join("\n"),
  );
  execFileSync(host, ["run", script], { stdio: "pipe" });
  return wavSamples(out);
}

describe("render equals the native recording", () => {
  // A key change resamples every slice: the mixer's other path.
  for (const { speed, cents } of [
    { speed: 0.75, cents: 0 },
    { speed: 1.25, cents: 0 },
    { speed: 0.75, cents: 100 },
  ]) {
    test(`speed factor ${speed}, ${cents} cents, 10 s`, async () => {
      const expected = nativeRecording(speed, cents, 10);
      const page = await pageWith("<orvex-control></orvex-control>");
      const rendered = await run(page, async (s, c) => {
        const el = document.querySelector("orvex-control");
        const Orvex = customElements.get("orvex-control");
        await el.initBass();
        el.propSpeed = s;
        el.nTransposeCents = c;
        const loaded = await el.SetURL("/fixture/tick.wav", true, false);
        await el.Play();
        // No gesture yet: the page's context stands still, so nothing has been mixed since Play.
        const quanta = (await Orvex.stats()).blocks;
        const b = await el.render(10);
        const out = new Int16Array(b.length * 2);
        const l = b.getChannelData(0);
        const r = b.getChannelData(1);
        for (let i = 0; i < b.length; ++i) {
          out[2 * i] = Math.round(l[i] * 32768);
          out[2 * i + 1] = Math.round(r[i] * 32768);
        }
        return { loaded, quanta, variable: await el.IsVariable(), samples: Array.from(out) };
      }, speed, cents);
      await page.close();
      assert.equal(rendered.loaded, 0);
      assert.equal(rendered.quanta, 0, "the page's own output has not run");
      assert.equal(rendered.variable, true, "the beat map was read");
      assert.equal(rendered.samples.length, expected.length);
      let first = -1;
      for (let i = 0; i < expected.length && first < 0; ++i)
        if (rendered.samples[i] !== expected[i]) first = i;
      assert.equal(first, -1, `first difference at frame ${first >> 1}`);
      assert.ok(expected.some((v) => v !== 0), "the recording is not silence");
    });
  }
});

describe("the interface by name", () => {
  test("every property and method is on the element", async () => {
    const page = await pageWith("<orvex-control></orvex-control>");
    const kinds = await run(
      page,
      (props, methods) => {
        const el = document.querySelector("orvex-control");
        return {
          props: props.filter((n) => el[n] === undefined),
          methods: methods.filter((n) => typeof el[n] !== "function"),
        };
      },
      kProperties,
      kMethods,
    );
    await page.close();
    assert.deepEqual(kinds, { props: [], methods: [] });
  });

  test("properties round-trip through the control", async () => {
    const page = await pageWith("<orvex-control></orvex-control>");
    // A value of each property's type that differs from its default.
    const values = {
      bTimerBroadcast: true, TimerMillisec: 250, volume: 77, propSpeed: 0.625,
      propSpeedCurrent: 1.25, bTalaTimer: true, nLoopCount: 12, nLoops: 2,
      bckgrndColour: 0x00123456, bSlide: true, SampleLength: 1234.5, SampleLengthCalc: 99.25,
      nSamples: 44100, bSnapMainBeats: false, bTalaCount: true, TaalType: "Rupak",
    };
    const seen = await run(page, async (v) => {
      const el = document.querySelector("orvex-control");
      for (const [name, value] of Object.entries(v)) el[name] = value;
      // The mirror forgets what the element wrote; the call that follows the puts brings the
      // control's own values back.
      el._state = {};
      await el.GetVolume();
      return Object.fromEntries(Object.keys(v).map((n) => [n, el[n]]));
    }, values);
    await page.close();
    assert.deepEqual(seen, values);
  });

  test("methods round-trip and keep their arguments", async () => {
    const page = await pageWith("<orvex-control></orvex-control>");
    const got = await run(page, async () => {
      const el = document.querySelector("orvex-control");
      await el.SetVolume(64);
      // The mirror is the control's once the call has been answered.
      const volumeProperty = el.volume;
      await el.SetIsLooping(true);
      return {
        volume: await el.GetVolume(),
        volumeProperty,
        looping: await el.GetIsLooping(),
        url: await el.GetURL(),
        startTime: await el.GetStartTime(),
        missing: await el.SetURL("/fixture/none.wav", true, false),
        urlAfter: await el.GetURL(),
        badArgument: await el.SetVolume("loud").then(() => "accepted", (e) => e.message),
      };
    });
    await page.close();
    assert.equal(got.volume, 64);
    assert.equal(got.volumeProperty, 64);
    assert.equal(got.looping, false, "no sound: nothing loops");
    assert.equal(got.url, "");
    assert.equal(got.startTime, 0);
    assert.equal(got.missing, -1);
    assert.equal(got.urlAfter, "/fixture/none.wav");
    assert.notEqual(got.badArgument, "accepted");
  });

  test("the property bag comes from attributes and <param> children", async () => {
    const page = await pageWith(
      '<orvex-control volume="90" bTalaTimer="true"><param name="nLoopCount" value="7">' +
        '<param name="bckgrndColour" value="0x00ABCDEF"></orvex-control>',
    );
    const got = await run(page, () => {
      const el = document.querySelector("orvex-control");
      return [el.volume, el.bTalaTimer, el.nLoopCount, el.bckgrndColour];
    });
    await page.close();
    // nLoopCount is not persisted by the control: the bag leaves it at its default.
    assert.deepEqual(got, [90, true, 16, 0x00abcdef]);
  });

  test("TaalType outlives the page in the browser's storage", async () => {
    const page = await pageWith("<orvex-control></orvex-control>");
    await run(page, async () => {
      const el = document.querySelector("orvex-control");
      el.TaalType = "Jhaptaal";
      await el.GetVolume();
    });
    await page.waitForFunction(() => localStorage.getItem("orvex:RGSTNG.XPG") !== null);
    await page.reload();
    const again = await run(page, async () => {
      const el = document.querySelector("orvex-control");
      await el.ready;
      return el.TaalType;
    });
    await page.close();
    assert.equal(again, "Jhaptaal");
  });
});

// The canvas's columns in `rgb` on its middle row.
async function columnsOf(page, rgb) {
  return page.evaluate((want) => {
    const c = document.querySelector("orvex-control").shadowRoot.querySelector("canvas");
    const y = Math.floor(c.height / 2);
    const row = c.getContext("2d").getImageData(0, y, c.width, 1).data;
    const xs = [];
    for (let x = 0; x < c.width; ++x)
      if (row[4 * x] === want[0] && row[4 * x + 1] === want[1] && row[4 * x + 2] === want[2])
        xs.push(x);
    return xs;
  }, rgb);
}

describe("the element on the page", () => {
  const kGreen = [0, 160, 0];

  test("controls loading one file share its samples; a changed file is decoded anew", async () => {
    const changing = join(work, "fixture/changing.wav");
    timeEncodedWav(changing, kRate);
    const page = await pageWith("<orvex-control></orvex-control><orvex-control></orvex-control>");
    await run(page, () => document.querySelector("orvex-control").initBass());
    const load = (k, url) =>
      run(
        page,
        async (i, u) => {
          const el = document.querySelectorAll("orvex-control")[i];
          const loaded = await el.SetURL(u, true, false);
          await el.Play();
          const b = await el.render(0.01);
          return {
            loaded,
            sounds: (await customElements.get("orvex-control").stats()).sounds,
            left: Array.from(b.getChannelData(0).slice(0, 16)),
          };
        },
        k,
        url,
      );
    const first = await load(0, "/fixture/tick.wav");
    const second = await load(1, "/fixture/tick.wav");
    const before = await load(0, "/fixture/changing.wav");
    // The same size, other samples: the left staircase counted downwards.
    const bytes = readFileSync(changing);
    for (let at = 44; at < bytes.length; at += 4) bytes.writeInt16LE(-bytes.readInt16LE(at), at);
    writeFileSync(changing, bytes);
    const after = await load(1, "/fixture/changing.wav");
    await page.close();
    for (const r of [first, second, before, after]) assert.equal(r.loaded, 0);
    assert.equal(second.sounds.liveSounds, first.sounds.liveSounds, "the second took the first's sound");
    assert.equal(second.sounds.sharedLoads, first.sounds.sharedLoads + 1);
    assert.deepEqual(second.left, first.left);
    assert.equal(after.sounds.liveSounds, before.sounds.liveSounds + 1, "the changed file is new");
    assert.equal(after.sounds.sharedLoads, before.sounds.sharedLoads);
    assert.deepEqual(after.left, before.left.map((v) => (v === 0 ? 0 : -v)));
  });

  test("a click moves the start line", async () => {
    const page = await pageWith(
      '<orvex-control bTalaTimer="true" style="width:400px;height:40px"></orvex-control>',
    );
    await run(page, () => document.querySelector("orvex-control").SetURL("/fixture/tick.wav", true, false));
    const box = await (await page.$("orvex-control")).boundingBox();
    const lines = [];
    for (const x of [100, 250]) {
      await page.mouse.click(box.x + x, box.y + 20);
      await page.waitForFunction(
        (want) => {
          const c = document.querySelector("orvex-control").shadowRoot.querySelector("canvas");
          const d = c.getContext("2d").getImageData(want - 2, 20, 3, 1).data;
          return [0, 4, 8].some((i) => d[i] === 0 && d[i + 1] === 160 && d[i + 2] === 0);
        },
        { timeout: 5000 },
        x,
      ).catch(async (e) => {
        throw new Error(`${e.message}: green at ${await columnsOf(page, kGreen)} after a click at ${x}`);
      });
      lines.push(await columnsOf(page, kGreen));
    }
    await page.close();
    // The line is the pen's width (2 pixels on a 40-pixel control) and ends at the click, give
    // or take the pixel that the fraction of the cycle loses to rounding.
    assert.equal(lines.length, 2);
    for (const [i, x] of [100, 250].entries()) {
      assert.equal(lines[i].length, 2, `one line after the click at ${x}`);
      assert.ok(lines[i][1] >= x - 1 && lines[i][1] <= x, `line at ${lines[i]} for a click at ${x}`);
    }
  });

  test("the control's window follows the element's CSS box", async () => {
    const page = await pageWith(
      '<orvex-control bTalaTimer="true" style="width:400px;height:40px"></orvex-control>',
    );
    await run(page, () => {
      document.querySelector("orvex-control").style.width = "300px";
    });
    await page.waitForFunction(
      () => document.querySelector("orvex-control").shadowRoot.querySelector("canvas").width === 300,
      { timeout: 5000 },
    );
    // The cycle is drawn anew across the new width: its last beat's tick stands near the edge.
    const ticks = await columnsOf(page, [0, 0, 0]);
    await page.close();
    assert.ok(ticks.length > 0 && ticks[ticks.length - 1] >= 290, `ticks at ${ticks}`);
  });

  test("the Timer event arrives as a DOM event", async () => {
    const page = await pageWith('<orvex-control bTimerActive="true" TimerMillisec="100"></orvex-control>');
    const count = await run(
      page,
      () =>
        new Promise((resolve) => {
          let n = 0;
          const el = document.querySelector("orvex-control");
          el.addEventListener("Timer", () => {
            if (++n === 3) resolve(n);
          });
        }),
    );
    await page.close();
    assert.equal(count, 3);
  });

  test("a failed load is shown on the element and raised as an event", async () => {
    const page = await pageWith("<orvex-control></orvex-control>");
    const got = await run(page, async () => {
      const el = document.querySelector("orvex-control");
      await el.initBass();
      const text = new Promise((r) => el.addEventListener("message", (e) => r(e.detail.text)));
      const result = await el.SetURL("/fixture/missing.wav", true, false);
      return { result, text: await text, shown: el.shadowRoot.textContent };
    });
    await page.close();
    assert.equal(got.result, -1);
    assert.equal(got.text, "Unable to load sound file.");
    assert.match(got.shown, /Unable to load sound file\./);
  });

  test("a load that succeeds clears an earlier failure's message, and the element is drawn before Play", async () => {
    const page = await pageWith(
      '<orvex-control bTalaTimer="true" style="width:400px;height:40px"></orvex-control>',
    );
    const got = await run(page, async () => {
      const el = document.querySelector("orvex-control");
      await el.initBass();
      const status = () => el.shadowRoot.querySelector("div");
      const failed = await el.SetURL("/fixture/missing.wav", true, false);
      const shownAfterFailure = status().textContent;
      const blank = el.shadowRoot.querySelector("canvas").width;
      const loaded = await el.SetURL("/fixture/tick.wav", true, false);
      return { failed, shownAfterFailure, blank, loaded, shown: status().textContent };
    });
    // Drawn once loaded, without Play or a click: the cycle's ticks are there.
    const ticks = await columnsOf(page, [0, 0, 0]);
    await page.close();
    assert.equal(got.failed, -1);
    assert.match(got.shownAfterFailure, /Unable to load sound file\./);
    assert.equal(got.loaded, 0);
    assert.doesNotMatch(got.shown, /Unable to load/);
    assert.ok(ticks.length >= 8, `ticks drawn after the load: ${ticks}`);
  });

  test("the companions attribute names the files fetched beside the sound", async () => {
    const cases = [
      { markup: '<orvex-control companions="xpp"></orvex-control>', fetched: ["xpp"] },
      { markup: '<orvex-control companions=""></orvex-control>', fetched: [] },
      { markup: "<orvex-control></orvex-control>", fetched: ["xpp", "mid", "xp2", "xp3", "xpa"] },
    ];
    for (const { markup, fetched } of cases) {
      const page = await pageWith(markup);
      const asked = [];
      const failures = [];
      page.on("request", (r) => {
        const m = /\/fixture\/tick\.(\w+)$/.exec(new URL(r.url()).pathname);
        if (m && m[1] !== "wav") asked.push(m[1]);
      });
      page.on("console", (m) => {
        if (m.type() === "error") failures.push(m.text());
      });
      const got = await run(page, async () => {
        const el = document.querySelector("orvex-control");
        await el.initBass();
        return { loaded: await el.SetURL("/fixture/tick.wav", true, false), variable: await el.IsVariable() };
      });
      await page.close();
      assert.equal(got.loaded, 0, markup);
      assert.deepEqual(asked.sort(), [...fetched].sort(), markup);
      // The beat map is read where it is fetched; not fetched, the sound has none.
      assert.equal(got.variable, fetched.includes("xpp"), markup);
      if (markup.includes("companions")) assert.deepEqual(failures, [], `${markup}: errors logged`);
    }
  });

  test("a WAV missing beside its MP3 is expanded in the page, and loads again the same", async () => {
    // The demo library keeps keherwa as an MP3 only. The first load expands it into the module's
    // file system and takes the decoded samples over; the second finds the WAV written there.
    const page = await pageWith("<orvex-control></orvex-control>");
    const got = await run(page, async () => {
      const el = document.querySelector("orvex-control");
      await el.initBass();
      const take = async () => {
        const loaded = await el.SetURL("/demo/keherwa.wav", true, false);
        await el.Play();
        const b = await el.render(2);
        const l = b.getChannelData(0);
        const samples = [];
        for (let i = 0; i < b.length; i += 7) samples.push(Math.round(l[i] * 32768));
        return { loaded, samples };
      };
      const first = await take();
      await el.Stop();
      const second = await take();
      return { first, second, variable: await el.IsVariable() };
    });
    await page.close();
    assert.equal(got.first.loaded, 0);
    assert.equal(got.second.loaded, 0);
    assert.equal(got.variable, true, "the beat map was read");
    assert.ok(got.first.samples.some((v) => v !== 0), "the expanded sound plays");
    assert.deepEqual(got.second.samples, got.first.samples);
  });

  test("sound waits for a gesture, then plays 2 s in real time, keeping up, with a Beat event a beat", async () => {
    const page = await pageWith(
      '<orvex-control bTalaTimer="true" style="width:400px;height:40px"></orvex-control>',
    );
    const before = await run(page, async () => {
      const el = document.querySelector("orvex-control");
      window.beats = [];
      el.addEventListener("Beat", (e) => window.beats.push(e.detail));
      await el.initBass();
      await el.SetURL("/fixture/tick.wav", true, false);
      await el.Play();
      return el.shadowRoot.textContent;
    });
    assert.match(before, /start the sound/);
    await page.click("orvex-control"); // the gesture
    const stats = await run(page, async () => {
      const Orvex = customElements.get("orvex-control");
      const first = await Orvex.stats();
      await new Promise((r) => setTimeout(r, 2000));
      const last = await Orvex.stats();
      const el = document.querySelector("orvex-control");
      return {
        blocks: last.blocks - first.blocks,
        late: last.late,
        underruns: Orvex.underruns,
        shown: el.shadowRoot.textContent,
        beats: window.beats,
        loopCount: el.nLoopCount,
      };
    });
    await page.close();
    const expected = (2 * kRate) / 128;
    assert.ok(stats.blocks > 0.8 * expected, `${stats.blocks} quanta in 2 s`);
    // The worklet's thread has no real-time priority when the browser runs as an ordinary user,
    // so on a busy machine the scheduler takes a quantum now and then past its time, which the
    // output's own buffer covers; an engine too slow for real time is late on most of them.
    const kFewLate = stats.blocks / 100;
    assert.ok(stats.late <= kFewLate, `${stats.late} of ${stats.blocks} quanta late`);
    assert.ok(stats.underruns <= kFewLate, `${stats.underruns} underruns in ${stats.blocks} quanta`);
    assert.doesNotMatch(stats.shown, /start the sound/);
    // The Beat event as a DOM event: [matra, cycle, sam], one a beat heard, in order.
    const beats = stats.beats;
    assert.ok(beats.length >= 4, `beats heard: ${JSON.stringify(beats)}`);
    assert.deepEqual(beats[0], [1, 0, true], "playing starts at sam");
    for (let i = 1; i < beats.length; ++i) {
      const [matra, cycle] = beats[i - 1];
      const next = matra === stats.loopCount ? [1, cycle + 1, true] : [matra + 1, cycle, false];
      assert.deepEqual(beats[i], next, `beat ${i} of ${JSON.stringify(beats)}`);
    }
  });

  test("the demo page: drawn, and the marker moves", async () => {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 760, height: 300 });
    await page.goto(`${server.url}/index.html`);
    await page.waitForFunction(() => document.getElementById("status").textContent === "Loaded.", {
      timeout: 20000,
    });
    await page.click("#play");
    const kRed = [255, 0, 0];
    const markers = [];
    for (const name of ["web-demo.png", "web-demo-later.png"]) {
      await new Promise((r) => setTimeout(r, 700));
      markers.push(await columnsOf(page, kRed));
      await page.screenshot({ path: join(process.env.ORVEX_SCREENSHOTS || work, name) });
    }
    await page.close();
    assert.ok(markers[0].length > 0 && markers[1].length > 0, "a marker is drawn");
    assert.notDeepEqual(markers[0], markers[1], "the marker moved");
  });
});
