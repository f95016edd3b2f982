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
import { beatMapFile, everyValueWav, kRate, timeEncodedWav, wavSamples } from "./fixtures.mjs";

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
  // Every 16-bit value once, rising on the left, falling on the right, then again.
  everyValueWav(join(work, "fixture/every-value.wav"));
  // The time code as an MP3 with its beat map, for the page and for the native host apart,
  // each without the WAV.
  mkdirSync(join(work, "fixture/mp3"));
  mkdirSync(join(work, "native-mp3"));
  execFileSync("lame", ["--quiet", "-b", "192", join(work, "fixture/tick.wav"), join(work, "fixture/mp3/take.mp3")]);
  copyFileSync(join(work, "fixture/tick.xpp"), join(work, "fixture/mp3/take.xpp"));
  for (const ext of ["mp3", "xpp"]) copyFileSync(join(work, `fixture/mp3/take.${ext}`), join(work, `native-mp3/take.${ext}`));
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

// What the native host records for the same steps, 16-bit stereo frames, of `sound` (a path;
// by default the time-coded fixture).
function nativeRecording(speed, cents, seconds, sound = join(work, "fixture/tick.wav")) {
  const name = `native-${speed}-${cents}-${sound.replace(/\W/g, "_")}`;
  const out = join(work, `${name}.wav`);
  const script = join(work, `${name}.ors`);
  writeFileSync(
    script,
    [
      "create 400 40",
      "call initBass",
      `set propSpeed ${speed}`,
      `set nTransposeCents ${cents}`,
      `call SetURL "${sound}" true false`,
      `record ${out}`,
      "call Play",
      `wait ${seconds * 1000}`,
      "",
    ].join("\n"),
  );
  execFileSync(host, ["run", script], { stdio: "pipe" });
  return wavSamples(out);
}

// The page's render of `url` at `speed` and `cents`, `seconds` long, as 16-bit frames.
async function pageRecording(url, speed, cents, seconds) {
  const page = await pageWith("<orvex-control></orvex-control>");
  const rendered = await run(page, async (u, s, c, seconds) => {
    const el = document.querySelector("orvex-control");
    const Orvex = customElements.get("orvex-control");
    await el.initBass();
    el.propSpeed = s;
    el.nTransposeCents = c;
    const loaded = await el.SetURL(u, true, false);
    await el.Play();
    // No gesture yet: the page's context stands still, so nothing has been mixed since Play.
    const quanta = (await Orvex.stats()).blocks;
    const b = await el.render(seconds);
    const out = new Int16Array(b.length * 2);
    const l = b.getChannelData(0);
    const r = b.getChannelData(1);
    for (let i = 0; i < b.length; ++i) {
      out[2 * i] = Math.round(l[i] * 32768);
      out[2 * i + 1] = Math.round(r[i] * 32768);
    }
    return { loaded, quanta, variable: await el.IsVariable(), samples: Array.from(out) };
  }, url, speed, cents, seconds);
  await page.close();
  return rendered;
}

// The resident memory of the browser and every process under it, in bytes.
function browserMemory() {
  const rows = execFileSync("ps", ["-eo", "pid=,ppid=,rss="], { encoding: "utf8" })
    .trim()
    .split("\n")
    .map((line) => line.trim().split(/\s+/).map(Number));
  const ours = new Set([chromium.browser.process().pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, ppid] of rows)
      if (ours.has(ppid) && !ours.has(pid)) grew = ours.add(pid) !== null;
  }
  return rows.filter(([pid]) => ours.has(pid)).reduce((sum, [, , rss]) => sum + rss * 1024, 0);
}

function firstDifference(a, b) {
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return i;
  return -1;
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
      const rendered = await pageRecording("/fixture/tick.wav", speed, cents, 10);
      assert.equal(rendered.loaded, 0);
      assert.equal(rendered.quanta, 0, "the page's own output has not run");
      assert.equal(rendered.variable, true, "the beat map was read");
      assert.equal(rendered.samples.length, expected.length);
      const first = firstDifference(rendered.samples, expected);
      assert.equal(first, -1, `first difference at frame ${first >> 1}`);
      assert.ok(expected.some((v) => v !== 0), "the recording is not silence");
    });
  }

  test("a WAV through every 16-bit value is heard as natively", async () => {
    const expected = nativeRecording(1, 0, 3, join(work, "fixture/every-value.wav"));
    const rendered = await pageRecording("/fixture/every-value.wav", 1, 0, 3);
    assert.equal(rendered.loaded, 0);
    assert.equal(rendered.samples.length, expected.length);
    const first = firstDifference(rendered.samples, expected);
    assert.equal(
      first,
      -1,
      `first difference at frame ${first >> 1}: ${rendered.samples[first]} for ${expected[first]}`,
    );
    // The recording itself reaches both ends of the range.
    assert.ok(expected.includes(32767) && expected.includes(-32767), "the loud end is heard");
  });

  test("an MP3 expanded in the page is heard as natively, but for its synthesis filter's last bit", async () => {
    // The WAV is missing beside its MP3 in both places: each control expands it itself.
    const expected = nativeRecording(0.75, 0, 10, join(work, "native-mp3/take.wav"));
    const rendered = await pageRecording("/fixture/mp3/take.wav", 0.75, 0, 10);
    assert.equal(rendered.loaded, 0);
    assert.equal(rendered.variable, true, "the beat map was read");
    assert.equal(rendered.samples.length, expected.length);
    // The same frames, the same trimming and slices: one step at most apart, where libmpg123's
    // assembly and portable synthesis filters round apart (BrowserSounds.h), on a few samples.
    let apart = 0;
    for (let i = 0; i < expected.length; ++i) {
      const d = Math.abs(rendered.samples[i] - expected[i]);
      assert.ok(d <= 1, `frame ${i >> 1}: ${rendered.samples[i]} for ${expected[i]}`);
      apart += d;
    }
    // About 0.1 % here (AVX natively); the browser's own decoding was 0.4 % apart.
    assert.ok(apart < expected.length / 400, `${apart} of ${expected.length} samples a step apart`);
    assert.ok(expected.some((v) => Math.abs(v) > 1000), "the recording is not silence");
  });
});

describe("odd and hostile sound files are heard as natively", () => {
  // A second of time code in whatever wrapping, as bytes.
  const frames = kRate;
  const pcm16 = (channels) => {
    const data = Buffer.alloc(frames * 2 * channels);
    for (let i = 0; i < frames * channels; ++i) data.writeInt16LE(((i * 37) % 60000) - 30000, 2 * i);
    return data;
  };
  const riff = (chunks) => {
    const body = Buffer.concat([Buffer.from("WAVE"), ...chunks]);
    const head = Buffer.alloc(8);
    head.write("RIFF", 0);
    head.writeUInt32LE(body.length, 4);
    return Buffer.concat([head, body]);
  };
  const chunk = (tag, bytes, size = bytes.length) => {
    const head = Buffer.alloc(8);
    head.write(tag, 0);
    head.writeUInt32LE(size, 4);
    return Buffer.concat([head, bytes, Buffer.alloc(bytes.length & 1)]);
  };
  const fmt = (tag, channels, bits, extra = Buffer.alloc(0)) => {
    const b = Buffer.alloc(16);
    b.writeUInt16LE(tag, 0);
    b.writeUInt16LE(channels, 2);
    b.writeUInt32LE(kRate, 4);
    b.writeUInt32LE((kRate * channels * bits) / 8, 8);
    b.writeUInt16LE((channels * bits) / 8, 12);
    b.writeUInt16LE(bits, 14);
    return chunk("fmt ", Buffer.concat([b, extra]));
  };
  const extensible = () => {
    const e = Buffer.alloc(24);
    e.writeUInt16LE(22, 0);
    e.writeUInt16LE(16, 2);
    e.writeUInt32LE(3, 4);
    Buffer.from("0100000000001000800000aa00389b71", "hex").copy(e, 8);
    return fmt(0xfffe, 2, 16, e);
  };
  const cases = [
    { name: "a data size of 0, as a writer that never went back leaves it", bytes: () => riff([fmt(1, 2, 16), chunk("data", pcm16(2), 0)]) },
    { name: "a data chunk that claims more than the file holds", bytes: () => riff([fmt(1, 2, 16), chunk("data", pcm16(2), 10 * frames * 4)]) },
    { name: "8-bit mono", bytes: () => riff([fmt(1, 1, 8), chunk("data", Buffer.from(pcm16(1).filter((_, i) => i % 2)))]) },
    { name: "an odd-sized chunk before the data", bytes: () => riff([fmt(1, 2, 16), chunk("LIST", Buffer.from("odd")), chunk("data", pcm16(2))]) },
    { name: "the extensible format of 16-bit PCM", bytes: () => riff([extensible(), chunk("data", pcm16(2))]) },
    { name: "random bytes", bytes: () => Buffer.from(Array.from({ length: 5000 }, (_, i) => (i * 7919) % 251)) },
    { name: "an ID3 tag before nothing that decodes", bytes: () => Buffer.concat([Buffer.from("ID3\x03\x00\x00\x00\x00\x00\x10"), Buffer.alloc(400, 0x55)]) },
    { name: "an empty file", bytes: () => Buffer.alloc(0) },
  ];
  for (const [k, c] of cases.entries()) {
    test(c.name, async () => {
      const file = join(work, `fixture/odd-${k}.wav`);
      writeFileSync(file, c.bytes());
      const expected = nativeRecording(1, 0, 1, file);
      const rendered = await pageRecording(`/fixture/odd-${k}.wav`, 1, 0, 1);
      const heard = expected.some((v) => v !== 0);
      assert.equal(rendered.loaded, heard ? 0 : -1, "loaded as natively");
      assert.equal(rendered.samples.length, expected.length);
      const first = firstDifference(rendered.samples, expected);
      assert.equal(first, -1, `first difference at frame ${first >> 1}`);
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
    // The second control let go of the tick sound, which no one holds now, and holds the changed
    // file as a sound of its own beside the first control's old one.
    assert.equal(after.sounds.liveSounds, before.sounds.liveSounds, "the changed file is new");
    assert.equal(after.sounds.sharedLoads, before.sounds.sharedLoads);
    assert.deepEqual(after.left, before.left.map((v) => (v === 0 ? 0 : -v)));
  });

  test("two controls loading one file at once both get it whole", async () => {
    // Two minutes: each fetch comes in several parts, which the two fetches interleave.
    timeEncodedWav(join(work, "fixture/twice.wav"), 120 * kRate);
    const page = await pageWith("<orvex-control></orvex-control><orvex-control></orvex-control>");
    const got = await run(page, async () => {
      const els = [...document.querySelectorAll("orvex-control")];
      await els[0].initBass();
      const loaded = await Promise.all(els.map((el) => el.SetURL("/fixture/twice.wav", true, false)));
      const heard = [];
      for (const el of els) {
        await el.Play();
        const b = await el.render(1.5);
        heard.push(Array.from(b.getChannelData(0).filter((_, i) => i % 97 === 0)));
        await el.SetTime(60 * 600); // a minute in: from the middle of the file
        heard.push(Array.from((await el.render(0.5)).getChannelData(0).filter((_, i) => i % 97 === 0)));
        await el.Stop();
      }
      return { loaded, heard };
    });
    await page.close();
    assert.deepEqual(got.loaded, [0, 0]);
    assert.ok(got.heard[0].some((v) => v !== 0), "the sound is heard");
    assert.deepEqual(got.heard[2], got.heard[0]);
    assert.deepEqual(got.heard[3], got.heard[1]);
  });

  test("renders of a large sound copy the controls, not the sound, and the browser's memory stays bounded", async () => {
    // Six minutes of stereo: 63 MB of samples, which each render copied whole before.
    const large = join(work, "fixture/large.wav");
    timeEncodedWav(large, 360 * kRate);
    const soundBytes = 360 * kRate * 4;
    const page = await pageWith("<orvex-control></orvex-control>");
    const rendered = (count) =>
      run(page, async (n) => {
        const el = document.querySelector("orvex-control");
        let heard = 0;
        for (let i = 0; i < n; ++i) heard += (await el.render(1)).getChannelData(0)[1000] !== 0;
        return { heard, memory: await customElements.get("orvex-control").memory() };
      }, count);
    await run(page, async () => {
      const el = document.querySelector("orvex-control");
      await el.initBass();
      if ((await el.SetURL("/fixture/large.wav", true, false)) !== 0) throw new Error("no load");
      await el.Play();
    });
    const first = await rendered(1);
    const before = browserMemory();
    const later = await rendered(19);
    const after = browserMemory();
    await page.close();
    assert.equal(first.heard + later.heard, 20, "every render heard the sound");
    assert.ok(first.memory.module > soundBytes, `module of ${first.memory.module} bytes`);
    // The copy is the module's size, and the fifth more that the memory grows by at most.
    assert.ok(later.memory.render <= 1.25 * later.memory.module, JSON.stringify(later.memory));
    assert.ok(later.memory.copied < soundBytes / 4, `a render copied ${later.memory.copied} bytes`);
    // Whatever the collector has not taken yet: far less than one more copy of the sound.
    assert.ok(after - before < soundBytes / 2, `the browser grew by ${after - before} bytes`);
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

  test("the position heard is what the worklet has handed out, the ring's block behind the mix", async () => {
    // A plain sound without a beat map, played at its own rate: the stream's position is the
    // frames handed out since Play.
    const page = await pageWith("<orvex-control></orvex-control>");
    await run(page, async () => {
      const el = document.querySelector("orvex-control");
      await el.initBass();
      await el.SetURL("/fixture/every-value.wav", false, false);
      await el.Play();
    });
    await page.click("orvex-control"); // the gesture: the context starts, and with it the mix
    const readings = await run(page, async () => {
      const el = document.querySelector("orvex-control");
      const Orvex = customElements.get("orvex-control");
      const out = [];
      for (let i = 0; i < 5; ++i) {
        await new Promise((r) => setTimeout(r, 200));
        // Sent together, answered between the same two quanta but rarely.
        const [time, stats] = await Promise.all([el.GetTime(), Orvex.stats()]);
        out.push({ time, blocks: stats.blocks });
      }
      return out;
    });
    await page.close();
    for (const { time, blocks } of readings) {
      // The first block handed out is the ring's silence, the mix's first block the next.
      const handedOut = blocks * 128 - 1024;
      const heard = (time * kRate) / 600; // GetTime counts 600ths of a second
      // Within a few quanta (the browser calls process() in bursts to fill its own buffer);
      // the mix itself runs a block and more ahead.
      assert.ok(
        Math.abs(heard - handedOut) <= 512,
        `heard ${heard.toFixed(0)} frames, handed out ${handedOut}: ${JSON.stringify(readings)}`,
      );
    }
  });

  test("the worklet's stats give how long a load held its thread between two quanta", async () => {
    // Six minutes of stereo: 63 MB that the load reads into the module's memory, at least some
    // milliseconds of the worklet's thread on any machine.
    const held = join(work, "fixture/held.wav");
    timeEncodedWav(held, 360 * kRate);
    const page = await pageWith("<orvex-control></orvex-control>");
    await page.click("orvex-control"); // the gesture: the quanta run from here on
    const longest = await run(page, async () => {
      const el = document.querySelector("orvex-control");
      const Orvex = customElements.get("orvex-control");
      // The longest of the readings (each starts afresh) until a few quanta have passed, so
      // that one has read what the thread did before it.
      const readings = async () => {
        let stats = await Orvex.stats();
        let longest = stats.longestGapMs;
        const first = stats.blocks;
        while (stats.blocks < first + 4) {
          await new Promise((r) => setTimeout(r, 20));
          stats = await Orvex.stats();
          longest = Math.max(longest, stats.longestGapMs);
        }
        return longest;
      };
      await el.initBass();
      await readings();
      if ((await el.SetURL("/fixture/held.wav", true, false)) !== 0) throw new Error("no load");
      return readings();
    });
    await page.close();
    assert.ok(longest >= 3, `the load held the worklet's thread ${longest} ms by its stats`);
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
