// A container of our own for the control under Wine: it creates the control by its ProgID,
// saves and loads its persisted set through a property bag and a stream of its own, activates
// it in place in a window, connects a sink to its events and counts what arrives, and at the
// end asks the module whether it can be unloaded. One line a check; the exit status is the
// number of failures, and the last line counts the checks.
//   orvex-container-test.exe SOUND
#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include "tests/windows/ProgramChecks.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// These objects live on the stack of the test and are never freed through an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

using namespace wintest;

namespace {

// Eight digits with leading zeros, so E_NOINTERFACE reads 0x80004002. With the prefix and the
// terminator that is 11 characters, which fits the buffer.
std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// The bag a page would give: names to values, kept with their types.
class Bag : public IPropertyBag {
public:
    // The bag owns these copies, including any BSTR in them, until its destructor clears them.
    std::map<std::wstring, VARIANT> values;
    // The map sorts by name, so the sequence in which the control wrote its properties is kept
    // separately for printing.
    std::vector<std::wstring> order;

    ~Bag() {
        for (auto& [name, v] : values)
            VariantClear(&v);
    }
    // A refused interface also sets the caller's pointer to null, as COM requires. The comma
    // expression does both in one return.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid != IID_IUnknown && iid != IID_IPropertyBag)
            return *object = nullptr, E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    // Fixed counts: the bag's lifetime is its scope in wmain, so a Release from the control must
    // not destroy it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The value goes back in the type it was written with, whatever type the caller put in the
    // VARIANT. An unknown name is an error, and the caller's value is left untouched.
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        auto found = values.find(name);
        if (found == values.end())
            return E_INVALIDARG;
        return VariantCopy(value, &found->second);
    }
    // Writing a name a second time replaces its value but keeps its first place in order, so each
    // name is listed once.
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override {
        auto [at, fresh] = values.try_emplace(name);
        if (fresh) {
            // VariantCopy clears its destination before copying, so a new entry has to be a valid
            // empty VARIANT first.
            VariantInit(&at->second);
            order.push_back(name);
        }
        return VariantCopy(&at->second, value);
    }
};

// Counts the control's events: Timer (1) and Beat (2) with its three arguments.
class Sink : public IDispatch {
public:
    int timers = 0;
    int beats = 0;
    // Turns false at the first Beat with other arguments and stays false. It is also true when no
    // Beat came at all, so the number of beats is checked on its own.
    bool beatArgumentsTyped = true;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        // A connection point may ask the sink for the control's own event interface rather than
        // IDispatch, so that identifier is accepted too.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != events)
            return *object = nullptr, E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Events arrive at Invoke with their numbers already known, so no names have to be looked up
    // here.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // Runs when the control fires an event, which happens while wmain pumps messages or is inside
    // a call to the control. Other ids are accepted and ignored.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        if (id == 1)
            ++timers;
        if (id == 2) {
            ++beats;
            // Given last to first: sam (VARIANT_BOOL), cycle (long), matra (short).
            beatArgumentsTyped = beatArgumentsTyped && p->cArgs == 3 &&
                                 V_VT(&p->rgvarg[0]) == VT_BOOL && V_VT(&p->rgvarg[1]) == VT_I4 &&
                                 V_VT(&p->rgvarg[2]) == VT_I2;
        }
        return S_OK;
    }
    // Filled in by GetGUID before Advise. Until then it is IID_NULL.
    IID events = IID_NULL;
};

// The window the control is activated in, and the few site calls in-place activation makes.
class Site : public IOleClientSite, public IOleInPlaceSite {
public:
    // The parent for the control's window, handed out by GetWindow. It has to be set before the
    // control is activated.
    HWND window = nullptr;

    // The class has two bases that each carry an IUnknown, so the casts choose the right table of
    // methods. IUnknown itself goes out through IOleClientSite each time, because COM compares
    // that pointer to tell objects apart.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *object = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow)
            *object = static_cast<IOleInPlaceSite*>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    // There is no container object to offer, and the null pointer says so along with the error.
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
        return *c = nullptr, E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* w) override { return *w = window, S_OK; }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // S_OK is the consent to activate; S_FALSE would refuse it.
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // Without a frame or a document window the control has nothing to negotiate menus or toolbars
    // with. The position is the same 400 x 100 rectangle that DoVerb is given, and the clip equals
    // it, so nothing is cut off.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d,
                                               LPRECT place, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO) override {
        *f = nullptr;
        *d = nullptr;
        *place = RECT{0, 0, 400, 100};
        *clip = *place;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
};

// The single argument is named DISPID_PROPERTYPUT, which is how IDispatch recognises the new value
// of a property. The HRESULT tells whether the control took it.
HRESULT Put(IDispatch* control, const wchar_t* name, VARIANT value) {
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{&value, &put, 1, 1};
    return control->Invoke(IdOf(control, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                           &p, nullptr, nullptr, nullptr);
}

// Serves methods and, with DISPATCH_PROPERTYGET, property reads. The HRESULT is dropped: a call
// that writes no result comes back as VT_EMPTY. A returned BSTR would be the caller's to clear.
VARIANT Call(IDispatch* control, const wchar_t* name, std::vector<VARIANT> args = {},
             WORD flags = DISPATCH_METHOD) {
    // Invoke expects the last argument first.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS p{reversed.data(), nullptr, UINT(reversed.size()), 0};
    VARIANT result;
    VariantInit(&result);
    control->Invoke(IdOf(control, name), IID_NULL, LOCALE_USER_DEFAULT, flags, &p, &result, nullptr,
                    nullptr);
    return result;
}

// Int2, Int4 and Bool fix the exact VARIANT type, so the control receives a short, a long or a
// boolean. Such values own no memory and need no VariantClear.
VARIANT Int2(short v) {
    VARIANT x;
    V_VT(&x) = VT_I2;
    V_I2(&x) = v;
    return x;
}
VARIANT Int4(long v) {
    VARIANT x;
    V_VT(&x) = VT_I4;
    V_I4(&x) = v;
    return x;
}
// The true value of a VARIANT boolean is -1, not 1, so a C++ bool can't be stored as it is.
VARIANT Bool(bool v) {
    VARIANT x;
    V_VT(&x) = VT_BOOL;
    V_BOOL(&x) = v ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
}

// Gives the type number and then the value as text: Int2(123) becomes "vt 2 123".
// VARIANT_ALPHABOOL makes booleans read as words instead of -1 and 0. If the value has no text
// form, only the type is given.
std::string Describe(const VARIANT& v) {
    VARIANT text;
    VariantInit(&text);
    std::string out = "vt " + std::to_string(V_VT(&v)) + " ";
    if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&v), VARIANT_ALPHABOOL, VT_BSTR))) {
        // Each character is cut to one byte, which suits numbers and other ASCII text.
        for (const wchar_t* c = V_BSTR(&text); *c; ++c)
            out += char(*c);
        VariantClear(&text);
    }
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::printf("usage: orvex-container-test SOUND\n");
        return 100;
    }
    // In-place activation needs OLE on this thread, not just COM, so CoInitialize would not be
    // enough.
    OleInitialize(nullptr);
    CLSID clsid;
    Check("the ProgID names a class", SUCCEEDED(CLSIDFromProgID(L"ORVEX.OrvexCtrl.1", &clsid)));
    IDispatch* control = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&control));
    Check("CoCreateInstance", SUCCEEDED(hr) && control, Hex(hr));
    if (!control)
        return 100;

    // The interface a host built from the same sources reads the control through, and an
    // identifier it does not know.
    const IID hostView = {
        0x0FCFA610, 0xA0F9, 0x43DE, {0x8B, 0xF7, 0x34, 0x4E, 0x26, 0xCB, 0x94, 0x86}};
    // Differs from hostView in the last byte only, 0x87 against 0x86, so a control that compares
    // just part of the identifier fails the check.
    const IID unknownToIt = {
        0x0FCFA610, 0xA0F9, 0x43DE, {0x8B, 0xF7, 0x34, 0x4E, 0x26, 0xCB, 0x94, 0x87}};
    IUnknown* view = nullptr;
    hr = control->QueryInterface(hostView, reinterpret_cast<void**>(&view));
    Check("the control answers its host view", SUCCEEDED(hr) && view, Hex(hr));
    if (view)
        view->Release();
    IUnknown* none = nullptr;
    hr = control->QueryInterface(unknownToIt, reinterpret_cast<void**>(&none));
    // Both halves matter: the error code, and a pointer left null so that a caller can't use it by
    // mistake.
    Check("an interface it has not is refused", hr == E_NOINTERFACE && !none, Hex(hr));

    // The persisted set of a fresh control, through a property bag: names, types, values.
    IPersistPropertyBag* bagPersist = nullptr;
    IPersistStreamInit* streamPersist = nullptr;
    control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&bagPersist));
    control->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&streamPersist));
    Check("IPersistPropertyBag and IPersistStreamInit", bagPersist && streamPersist);
    // A control persisted this way expects InitNew or Load before anything else. InitNew puts in
    // the defaults that the first bag then shows.
    streamPersist->InitNew();
    Bag saved;
    // The last TRUE asks for all properties, including those still at their defaults, so the
    // printed list is the full set.
    Check("the bag is saved", SUCCEEDED(bagPersist->Save(&saved, TRUE, TRUE)));
    for (const std::wstring& name : saved.order)
        std::printf("bag %ls %s\n", name.c_str(), Describe(saved.values[name]).c_str());

    // Changed values go through the bag into a second control.
    Put(control, L"volume", Int2(123));
    Put(control, L"TimerMillisec", Int4(60));
    Put(control, L"bTalaCount", Bool(true));
    Bag changed;
    bagPersist->Save(&changed, TRUE, TRUE);
    // The second control gets no InitNew, because Load takes its place.
    IDispatch* second = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                     reinterpret_cast<void**>(&second));
    IPersistPropertyBag* secondBag = nullptr;
    second->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&secondBag));
    Check("a bag loads", SUCCEEDED(secondBag->Load(&changed, nullptr)));
    VARIANT volume = Call(second, L"volume", {}, DISPATCH_PROPERTYGET);
    VARIANT period = Call(second, L"TimerMillisec", {}, DISPATCH_PROPERTYGET);
    VARIANT count = Call(second, L"bTalaCount", {}, DISPATCH_PROPERTYGET);
    Check("the loaded control has the bag's values",
          V_I2(&volume) == 123 && V_I4(&period) == 60 && V_BOOL(&count) == VARIANT_TRUE,
          Describe(volume) + ", " + Describe(period) + ", " + Describe(count));

    // The stream: its bytes, and the same bytes again from a control loaded from them.
    IStream* stream = nullptr;
    // TRUE ties the memory to the stream, which frees it at its last Release.
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    Check("the stream is saved", SUCCEEDED(streamPersist->Save(stream, TRUE)));
    // Only the size is wanted. Without STATFLAG_NONAME, Stat could return a name that the caller
    // has to free.
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<unsigned char> bytes(size_t(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    // Saving leaves the position at the end, so reading has to start with a seek back to 0.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &got);
    std::printf("stream");
    for (unsigned char b : bytes)
        std::printf(" %02x", b);
    std::printf("\n");
    IPersistStreamInit* secondStream = nullptr;
    second->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&secondStream));
    // The read above moved the position to the end again, and Load starts from wherever the stream
    // stands.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    Check("a stream loads", SUCCEEDED(secondStream->Load(stream)));
    IStream* again = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &again);
    secondStream->Save(again, TRUE);
    again->Stat(&stat, STATFLAG_NONAME);
    std::vector<unsigned char> bytesAgain(size_t(stat.cbSize.QuadPart));
    again->Seek(start, STREAM_SEEK_SET, nullptr);
    again->Read(bytesAgain.data(), ULONG(bytesAgain.size()), &got);
    // Comparing the vectors covers the length as well as the contents.
    Check("the loaded control saves the same bytes", bytesAgain == bytes);
    again->Release();
    stream->Release();
    // All three references to the second control go here. One left over would keep the module in
    // use and fail the last check of the program.
    secondStream->Release();
    secondBag->Release();
    second->Release();

    // Events through the connection point, with the control active in a window.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"OrvexContainerTest";
    RegisterClassW(&windowClass);
    // The control gets a pointer to this stack object, and AddRef does not extend its life. The
    // site therefore has to be taken away again before wmain returns.
    Site site;
    site.window =
        CreateWindowW(L"OrvexContainerTest", L"container", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      420, 140, nullptr, nullptr, windowClass.hInstance, nullptr);
    // The event timer starts with the window, as the host's persisted set asks.
    Put(control, L"TimerMillisec", Int4(50));
    Put(control, L"bTimerActive", Bool(true));
    IOleObject* object = nullptr;
    control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object));
    // The site comes before the verb, because activation asks it for permission, the parent window
    // and the position.
    object->SetClientSite(&site);
    RECT place{0, 0, 400, 100};
    hr = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.window, &place);
    Check("in-place activation", SUCCEEDED(hr), Hex(hr));
    IOleInPlaceObject* inPlace = nullptr;
    control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
    // Having a window is not enough: its parent must be the site's window, which shows that the
    // control used what the site gave it.
    HWND controlWindow = nullptr;
    Check("the control has a window in the container's",
          inPlace && SUCCEEDED(inPlace->GetWindow(&controlWindow)) &&
              GetParent(controlWindow) == site.window);

    IProvideClassInfo2* classInfo = nullptr;
    control->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&classInfo));
    Sink sink;
    // The identifier is read from the control rather than written here. It serves twice: to find
    // the connection point, and in the sink's QueryInterface when Advise asks for it.
    Check("the default source interface",
          classInfo &&
              SUCCEEDED(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &sink.events)));
    IConnectionPointContainer* points = nullptr;
    control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points));
    IConnectionPoint* point = nullptr;
    // Advise returns this number, and Unadvise needs it to end the same connection.
    DWORD cookie = 0;
    Check("the sink is advised", points &&
                                     SUCCEEDED(points->FindConnectionPoint(sink.events, &point)) &&
                                     SUCCEEDED(point->Advise(&sink, &cookie)));
    Pump(600);
    // 600 ms at 50 ms makes 12 events in theory. The range of 5 to 13 leaves room for timer
    // messages that come late or are merged, and for one extra at the edge.
    Check("Timer events arrive at the period", sink.timers >= 5 && sink.timers <= 13,
          std::to_string(sink.timers) + " in 600 ms at 50 ms");

    // A container that freezes events hears none until it thaws them.
    IOleControl* oleControl = nullptr;
    control->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&oleControl));
    if (oleControl)
        oleControl->FreezeEvents(TRUE);
    // Read after the freeze, so events that arrived earlier don't count as frozen ones.
    const int beforeFreeze = sink.timers;
    Pump(300);
    const int whileFrozen = sink.timers - beforeFreeze;
    if (oleControl)
        oleControl->FreezeEvents(FALSE);
    Pump(300);
    // As none came during the freeze, a total above beforeFreeze can only be due to events after
    // the thaw.
    Check("no events while the container freezes them, events again after",
          oleControl && whileFrozen == 0 && sink.timers > beforeFreeze,
          std::to_string(whileFrozen) + " while frozen");
    if (oleControl)
        oleControl->Release();

    VARIANT url;
    V_VT(&url) = VT_BSTR;
    // This BSTR stays ours through SetURL and is freed by the VariantClear after freeBass.
    V_BSTR(&url) = SysAllocString(argv[1]);
    VARIANT initialised = Call(control, L"initBass");
    VARIANT loaded = Call(control, L"SetURL", {url, Bool(true), Bool(false)});
    // initBass answers with a boolean and SetURL with a short, where 0 means loaded.
    Check("the sound loads",
          V_BOOL(&initialised) == VARIANT_TRUE && V_VT(&loaded) == VT_I2 && V_I2(&loaded) == 0,
          Describe(initialised) + ", " + Describe(loaded));
    Put(control, L"bTalaTimer", Bool(true));
    Call(control, L"Play");
    // The control's events need the message loop, so the sound is given its 2.5 seconds by pumping
    // rather than by a plain Sleep.
    Pump(2500);
    Call(control, L"Stop");
    Check("Beat events arrive while the sound plays", sink.beats >= 2, std::to_string(sink.beats));
    Check("Beat carries a short, a long and a boolean", sink.beatArgumentsTyped);
    Call(control, L"freeBass");
    VariantClear(&url);

    // The properties verb's page: the control names it, and it shows dialog 200 in a frame.
    ISpecifyPropertyPages* specify = nullptr;
    // Starts empty, so that if GetPages is not reached the count test below fails and
    // CoTaskMemFree gets a null pointer, which it ignores.
    CAUUID pages{0, nullptr};
    control->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify));
    Check("the control names one property page",
          specify && SUCCEEDED(specify->GetPages(&pages)) && pages.cElems == 1);
    IPropertyPage* page = nullptr;
    // The page is a COM object with a class of its own, and the control supplies only its CLSID.
    // The array is needed until the page has been created.
    if (pages.cElems == 1)
        CoCreateInstance(pages.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                         reinterpret_cast<void**>(&page));
    // GetPages allocates the array and the caller has to free it.
    CoTaskMemFree(pages.pElems);
    // The structure is zeroed so that the title is null unless GetPageInfo sets it, and the page
    // expects cb to hold the size beforehand.
    PROPPAGEINFO info{};
    info.cb = sizeof info;
    Check("the page is a Windows property page with its caption and the dialog's size",
          page && SUCCEEDED(page->GetPageInfo(&info)) && info.pszTitle &&
              std::wstring(info.pszTitle) == L"General" && info.size.cx > 0 && info.size.cy > 0);
    // The page allocated the caption for the caller.
    if (info.pszTitle)
        CoTaskMemFree(info.pszTitle);
    IUnknown* edited[] = {control};
    RECT pageRect{0, 0, 400, 100};
    // The page has to know its objects before it is activated. If either step fails, the search
    // below finds no window and the text stays empty.
    const bool shown = page && SUCCEEDED(page->SetObjects(1, edited)) &&
                       SUCCEEDED(page->Activate(site.window, &pageRect, TRUE));
    wchar_t text[128] = {};
    // The site's window has several children, the control's own among them. Each is searched for a
    // Static with text inside it, and the first one found ends the loop.
    HWND label = shown ? FindWindowExW(site.window, nullptr, nullptr, nullptr) : nullptr;
    for (; label != nullptr; label = FindWindowExW(site.window, label, nullptr, nullptr)) {
        HWND child = FindWindowExW(label, nullptr, L"Static", nullptr);
        if (child != nullptr && GetWindowTextW(child, text, 128) > 0)
            break;
    }
    // rfind with position 0 tests only the start of the string, so the text may go on after these
    // words.
    Check("the page shows dialog 200's text",
          std::wstring(text).rfind(L"TODO: Place controls", 0) == 0, "no such text");
    if (page) {
        page->Deactivate();
        // Passing no objects makes the page let go of the control, which it would otherwise keep
        // alive past the unload check.
        page->SetObjects(0, nullptr);
        page->Release();
    }
    if (specify)
        specify->Release();

    // The connection ends while the sink still exists, so no event can reach it after its scope.
    point->Unadvise(cookie);
    point->Release();
    points->Release();
    classInfo->Release();
    // Close comes while the site is still set, because leaving the in-place state calls back into
    // it. Only then is the site taken away.
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    inPlace->Release();
    object->Release();
    bagPersist->Release();
    streamPersist->Release();

    // The module stays while anything of it lives, and may go once all is released.
    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    // GetModuleHandleW adds no reference to the module, so asking for it here does not affect when
    // it can be unloaded.
    HMODULE module = GetModuleHandleW(L"orvex.ocx");
    auto canUnload = module ? reinterpret_cast<CanUnload>(reinterpret_cast<void*>(
                                  GetProcAddress(module, "DllCanUnloadNow")))
                            : nullptr;
    // By now control is the only reference left, and it alone must hold the module.
    Check("DllCanUnloadNow is S_FALSE while the control lives",
          canUnload && canUnload() == S_FALSE);
    control->Release();
    // A reference forgotten anywhere above, or kept inside the control or its page, would show
    // here as S_FALSE.
    Check("DllCanUnloadNow is S_OK once everything is released", canUnload && canUnload() == S_OK);

    // The window goes after the control that was active in it, and OLE is shut down once no object
    // is in use.
    DestroyWindow(site.window);
    OleUninitialize();
    return Finish();
}
