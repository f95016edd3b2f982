// The few aubio calls the beat-map drafter makes, reaching the library only when one is made.
// Linked at start-up, aubio and the codec libraries it needs (some 140) cost every run of the
// host about 35 ms before main, several times what a render of a minute takes; only `beatmap`
// uses it. Where the library cannot be loaded, the detector is not made (new_aubio_onset gives
// null, as for a method it does not know), after one line on standard error.

#include <aubio/aubio.h>

#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace {

struct Aubio {
    aubio_onset_t* (*newOnset)(const char_t*, uint_t, uint_t, uint_t) = nullptr;
    void (*deleteOnset)(aubio_onset_t*) = nullptr;
    void (*onsetDo)(aubio_onset_t*, const fvec_t*, fvec_t*) = nullptr;
    uint_t (*onsetGetLast)(const aubio_onset_t*) = nullptr;
    uint_t (*onsetSetSilence)(aubio_onset_t*, smpl_t) = nullptr;
    fvec_t* (*newFvec)(uint_t) = nullptr;
    void (*deleteFvec)(fvec_t*) = nullptr;
    bool loaded = false;
};

template <class F> bool Find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

const Aubio& Library() {
    static Aubio aubio;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = ::dlopen(ORVEX_AUBIO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "orvex-host: cannot load %s: %s\n", ORVEX_AUBIO_LIBRARY,
                         ::dlerror());
            return;
        }
        aubio.loaded = Find(library, "new_aubio_onset", aubio.newOnset) &&
                       Find(library, "del_aubio_onset", aubio.deleteOnset) &&
                       Find(library, "aubio_onset_do", aubio.onsetDo) &&
                       Find(library, "aubio_onset_get_last", aubio.onsetGetLast) &&
                       Find(library, "aubio_onset_set_silence", aubio.onsetSetSilence) &&
                       Find(library, "new_fvec", aubio.newFvec) &&
                       Find(library, "del_fvec", aubio.deleteFvec);
        if (!aubio.loaded)
            std::fprintf(stderr, "orvex-host: %s lacks a function of aubio's\n",
                         ORVEX_AUBIO_LIBRARY);
    });
    return aubio;
}

} // namespace

extern "C" {

aubio_onset_t* new_aubio_onset(const char_t* method, uint_t bufferSize, uint_t hopSize,
                               uint_t rate) {
    const Aubio& aubio = Library();
    return aubio.loaded ? aubio.newOnset(method, bufferSize, hopSize, rate) : nullptr;
}

// The rest are called only with what the two makers gave, so the library is loaded by then.
void del_aubio_onset(aubio_onset_t* onset) {
    if (onset != nullptr)
        Library().deleteOnset(onset);
}

void aubio_onset_do(aubio_onset_t* onset, const fvec_t* input, fvec_t* output) {
    Library().onsetDo(onset, input, output);
}

uint_t aubio_onset_get_last(const aubio_onset_t* onset) {
    return Library().onsetGetLast(onset);
}

uint_t aubio_onset_set_silence(aubio_onset_t* onset, smpl_t silence) {
    return Library().onsetSetSilence(onset, silence);
}

fvec_t* new_fvec(uint_t length) {
    const Aubio& aubio = Library();
    return aubio.loaded ? aubio.newFvec(length) : nullptr;
}

void del_fvec(fvec_t* vector) {
    if (vector != nullptr)
        Library().deleteFvec(vector);
}

} // extern "C"
