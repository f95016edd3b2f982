// Fixtures built in code: a time-encoded sound whose every sample says where it came from, and
// a beat map marking its slices, as the native tests build theirs.
import { writeFileSync, readFileSync } from "node:fs";

export const kRate = 44100;

// Stereo 16-bit: the left sample counts frames (a staircase that wraps), the right one counts
// down, so a wrong splice, offset or channel is a wrong number at a named frame.
export function timeEncodedWav(path, frames) {
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; ++i) {
    const v = (i % 20000) - 10000;
    data.writeInt16LE(v, 4 * i);
    data.writeInt16LE(-v, 4 * i + 2);
  }
  writeStereoWav(path, data);
}

// Stereo 16-bit through every value: the left sample rises from -32768 to 32767, the right one
// falls from 32767 to -32768, twice over (three seconds).
export function everyValueWav(path) {
  const kValues = 65536;
  const frames = 2 * kValues;
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; ++i) {
    const v = (i % kValues) - 32768;
    data.writeInt16LE(v, 4 * i);
    data.writeInt16LE(-1 - v, 4 * i + 2);
  }
  writeStereoWav(path, data);
}

function writeStereoWav(path, data) {
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVE", 8);
  header.write("fmt ", 12);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(kRate, 24);
  header.writeUInt32LE(kRate * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([header, data]));
}

function varLength(value) {
  const out = [value & 0x7f];
  while ((value >>= 7) !== 0) out.unshift(0x80 | (value & 0x7f));
  return out;
}

function chunk(tag, bytes) {
  const b = Buffer.alloc(8);
  b.write(tag, 0);
  b.writeUInt32BE(bytes.length, 4);
  return Buffer.concat([b, Buffer.from(bytes)]);
}

// A companion beat map: a tempo track, then a note-on at each of `times` (ticks, rising).
export function beatMapFile(path, times) {
  const header = Buffer.alloc(6);
  header.writeUInt16BE(1, 0);
  header.writeUInt16BE(2, 2);
  header.writeUInt16BE(480, 4);
  const tempo = [0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0xff, 0x2f, 0x00];
  const notes = [];
  let last = 0;
  for (const t of times) {
    notes.push(...varLength(t - last), 0x90, 60, 100);
    last = t;
  }
  notes.push(0x00, 0xff, 0x2f, 0x00);
  writeFileSync(path, Buffer.concat([chunk("MThd", header), chunk("MTrk", tempo), chunk("MTrk", notes)]));
}

// The interleaved 16-bit frames of a WAV written by `orvex-host run`'s record command.
export function wavSamples(path) {
  const b = readFileSync(path);
  let at = 12;
  while (at + 8 <= b.length) {
    const size = b.readUInt32LE(at + 4);
    if (b.toString("latin1", at, at + 4) === "data")
      return new Int16Array(b.buffer.slice(b.byteOffset + at + 8, b.byteOffset + at + 8 + size));
    at += 8 + size + (size & 1);
  }
  throw new Error(`${path}: no data chunk`);
}
