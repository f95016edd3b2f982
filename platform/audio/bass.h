// The audio library: decoded file streams, a mixer with mix-time position syncs, and an output
// device. A C API over the engine in this folder; everything else of the engine is internal.
//
// Handles are unsigned 32-bit, 0 meaning none, and are never reused within a process. Positions
// and lengths are byte counts in the channel's format: 16-bit signed interleaved samples at the
// file's own rate and channel count. Every call with an unknown or freed handle is refused
// without effect; BASS_ErrorGetCode then tells why.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int BOOL;
typedef DWORD HSTREAM;
typedef DWORD HMUSIC;
typedef DWORD HSYNC;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// BASS_GetVersion: major version in the high word, minor in the low word.
#define BASS_VERSION 0x00010002u

// BASS_SetConfig options.
#define BASS_CONFIG_UPDATEPERIOD 1 // ms between output updates; 0 = no update thread
#define BASS_CONFIG_MAXVOL 3       // the volume that counts as full (default 100)

// Stream and channel flags.
#define BASS_SAMPLE_8BITS 1
#define BASS_SAMPLE_LOOP 4
#define BASS_STREAM_DECODE 0x200000

// Sync types.
#define BASS_SYNC_POS 0
#define BASS_SYNC_MIXTIME 0x40000000

// BASS_ChannelIsActive results.
#define BASS_ACTIVE_STOPPED 0
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_PAUSED 3

// Error codes (BASS_ErrorGetCode).
#define BASS_OK 0
#define BASS_ERROR_MEM 1       // out of memory
#define BASS_ERROR_FILEOPEN 2  // the file could not be opened
#define BASS_ERROR_DRIVER 3    // no output device could be opened
#define BASS_ERROR_HANDLE 5    // unknown or freed handle
#define BASS_ERROR_FORMAT 6    // unsupported sample format
#define BASS_ERROR_POSITION 7  // position outside the stream
#define BASS_ERROR_INIT 8      // BASS_Init has not succeeded
#define BASS_ERROR_ALREADY 14  // already initialised
#define BASS_ERROR_ILLPARAM 20 // an illegal parameter
#define BASS_ERROR_DEVICE 23   // no such device number
#define BASS_ERROR_NOPLAY 24   // the channel is not playing
#define BASS_ERROR_NOTAVAIL 37 // not available on this channel or device
#define BASS_ERROR_DECODE 38   // the channel is a decoding channel and cannot be played
#define BASS_ERROR_FILEFORM 41 // the file's format is not recognised
#define BASS_ERROR_ENDED 45    // a decoding channel has delivered everything
#define BASS_ERROR_UNKNOWN -1

typedef struct BASS_CHANNELINFO {
    DWORD freq;    // sample rate in Hz
    DWORD chans;   // channel count
    DWORD flags;   // BASS_SAMPLE_LOOP, BASS_SAMPLE_8BITS, BASS_STREAM_DECODE
    DWORD ctype;   // container type (informational)
    DWORD origres; // original resolution in bits (informational)
} BASS_CHANNELINFO;

// BASS_CHANNELINFO ctype: the container the stream was decoded from (informational).
#define BASS_CTYPE_STREAM_WAV 0x10001
#define BASS_CTYPE_STREAM_AIFF 0x10002
#define BASS_CTYPE_STREAM_FLAC 0x10003
#define BASS_CTYPE_STREAM_OGG 0x10004
#define BASS_CTYPE_STREAM_MP3 0x10005
#define BASS_CTYPE_STREAM_OTHER 0x10006

// What each call costs the mixer is said beside it ("Mixer:"). On a real device the mixing
// thread never takes a lock a host's call can hold: a host's call on a stream that plays there
// is queued without waiting, and the mixer applies it before the next block it mixes (so it is
// heard from that block on); what a host reads (positions, join positions, whether a stream
// plays) is what the mixer published at the end of its last block, with what the host itself
// set and the mixer has not applied yet over it. With the offline and capture devices the mix is
// made in the host's own render call, and every call acts at once.
//
// Runs on the mixing thread for BASS_SYNC_MIXTIME syncs: no allocation, no I/O, no waiting.
// BASS_SYNC_POS syncs without BASS_SYNC_MIXTIME are run there as well. On a decoding channel
// the callback runs inside BASS_ChannelGetData, on the caller's thread. A callback may call the
// functions marked "callback: yes" below; they act at once, without waiting, allocating or doing
// I/O. Those marked "callback: no" refuse with BASS_ERROR_NOTAVAIL when called from one.
typedef void SYNCPROC(HSYNC handle, DWORD channel, DWORD data, DWORD user);

// Callback: yes. Mixer: nothing.
DWORD BASS_GetVersion(void);
// Callback: yes. Mixer: nothing (the volume scale is read as calls are made).
DWORD BASS_SetConfig(DWORD option, DWORD value);
// Starts device 0 (no output: decoding streams only) or 1 (the output chosen by the host). The
// output runs at `freq` where the device can; otherwise at the device's own rate, the mixer
// resampling every channel to it, while positions stay in each channel's own format.
// Callback: no. Mixer: none runs yet.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
// Returns only when no callback runs any more. Callback: no. Mixer: stopped first.
BOOL BASS_Free(void);
// Callback: yes. Mixer: nothing (each thread has its own).
int BASS_ErrorGetCode(void);

// The whole sound is at hand before it returns: decoded, or mapped when the file is a 16-bit PCM
// WAV. Every stream of the same unchanged file shares one sound. Callback: no. Mixer: one
// queued command; the decoding, and the reading in of a mapped sound's first seconds, happen
// on the caller's thread (a real device's page thread keeps bringing in what lies ahead).
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
// Returns only when no callback of the stream runs and none will. Callback: yes (a callback may
// free its own stream; the rest of its syncs then never fire), and then it acts at once without
// waiting. Mixer: one queued command; the host waits for the block being mixed, if any, to end,
// and the stream is deleted on a later call off the mixing thread.
BOOL BASS_StreamFree(HSTREAM handle);
// Callback: yes. Mixer: nothing.
BOOL BASS_MusicFree(HMUSIC handle);
// Callback: yes. Mixer: nothing.
QWORD BASS_StreamGetLength(HSTREAM handle);

// Callback: yes. Mixer: nothing.
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
// Callback: yes. Mixer: nothing.
float BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
// Callback: yes. Mixer: nothing.
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, float seconds);
// What is heard on a real device; the mixer's own position inside a callback and on the other
// devices. Callback: yes. Mixer: nothing (read from what it published).
QWORD BASS_ChannelGetPosition(DWORD handle);
// From a callback the jump is heard at the sync's very frame. Callback: yes. Mixer: one queued
// command.
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos);
// Callback: yes (at most 128 syncs a channel). Mixer: one queued command.
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, DWORD user);
// Returns only when no callback of this sync runs and none will. Callback: yes, acting at once
// without waiting. Mixer: one queued command; the host waits for the block being mixed, if any,
// to end.
BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync);
// Callback: yes. Mixer: nothing (read from what it published).
DWORD BASS_ChannelIsActive(DWORD handle);
// From a mix-time callback a channel that starts (or restarts) is heard from the sync's very
// frame, whichever channel's sync it is. Callback: yes. Mixer: one queued command.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
// Callback: yes. Mixer: one queued command; the host waits until the mixer has applied it (a
// block at most), so that the position it reads next is where the stream stopped.
BOOL BASS_ChannelPause(DWORD handle);
// Callback: yes. Mixer: one queued command for each attribute changed.
BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan);
// Slides the volume only: freq must be -1 and pan -101, else BASS_ERROR_NOTAVAIL. Callback: yes.
// Mixer: one queued command.
BOOL BASS_ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD time);
// Callback: yes. Mixer: nothing (the loop flag is shared as it is).
BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags);
// Runs the stream's own callbacks on the caller's thread. Callback: no. Mixer: nothing (a
// decoding stream is never mixed).
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);

// --- Joins ----------------------------------------------------------------------------------
// How a jump joins what the channel played to what it plays next: a crossfade, what plays where
// the new material ends, and the rate from the jump on. The channel owns the envelopes, so a
// sync callback only describes the join; the mixer renders it at mix time.

// BASS_JOIN tail: what a channel plays from tailpos on, until its next jump or move.
#define BASS_TAIL_RUNON 0  // what follows in the sound, as without a join
#define BASS_TAIL_GATE 1   // silence; the material fades out over tailfade ms, ending at tailpos
#define BASS_TAIL_EXTEND 2 // the material just before tailpos, carried on along its own decay

typedef struct BASS_JOIN {
    DWORD fade;     // ms of a linear crossfade from the material read on from where the channel
                    // was to the new position, starting at the jump's frame; with it, the
                    // sound's last `fade` ms fade out where the channel is to play on past its
                    // end into silence before its next sync. 0: a cut, the copy bit-exact
    DWORD tail;     // BASS_TAIL_RUNON, BASS_TAIL_GATE or BASS_TAIL_EXTEND
    QWORD tailpos;  // byte position where the material the jump goes to ends
    DWORD tailfade; // ms of the gate's fade-out (at least one frame)
    DWORD freq;     // sample rate from the jump on, as BASS_ChannelSetAttributes takes it; 0,
                    // or a rate it would refuse, keeps the rate. What is left keeps its own
    DWORD tag;      // the caller's own: BASS_ChannelGetJoinPosition reports it after the jump
} BASS_JOIN;

// Moves the channel to `pos` as BASS_ChannelSetPosition does, and joins as `join` says. The
// crossfade needs a playing channel (a stopped one has nothing to leave behind); a decoding
// channel only moves. From a callback the join starts at the sync's frame, and a join still
// fading is cut short by the next. BASS_ChannelSetPosition ends any join's fade and tail; tag
// and frame count go on. Callback: yes. Mixer: one queued command.
BOOL BASS_ChannelJump(DWORD handle, QWORD pos, const BASS_JOIN* join);

typedef struct BASS_JOINPOS {
    DWORD tag;    // of the last jump before the frame being heard; 0 before any
    QWORD played; // output frames the channel played from that jump to the frame being heard
    DWORD freq;   // output frames per second
} BASS_JOINPOS;

// Where the frame being heard lies after the last jump, as BASS_ChannelGetPosition tells where
// it lies in the sound; inside a callback, the mix's frame. Callback: yes. Mixer: nothing (read
// from what it published).
BOOL BASS_ChannelGetJoinPosition(DWORD handle, BASS_JOINPOS* info);

#ifdef __cplusplus
}
#endif
