// The control as a Windows host sees it: one COM object with the interfaces a container asks
// of an ActiveX control, each forwarding to the framework's control through the bridge.
//
// - IDispatch through the module's type library: names by the coclass's default dispatch
//   interface, calls by DISPID to the control's dispatch map.
// - IConnectionPointContainer with one point, the default source interface (_DOrvexEvents):
//   every advised sink's Invoke is called for each event, in the order they were advised.
// - IPersistPropertyBag: the names, types and values of the control's persisted set (VT_BOOL,
//   VT_I2, VT_I4, and "_Version"); IPersistStreamInit: the framework's stream bytes as they
//   are, a load reading to the stream's end.
// - IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject, IOleControl, IViewObject2: in-place
//   activation in a child window of the container's (OleWindow.h), drawing for the container.
// - IProvideClassInfo2, ISpecifyPropertyPages, IObjectSafety.
#include "platform/framework/win/ControlBridge.h"
#include "platform/framework/win/OleWindow.h"

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <objsafe.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A COM object is freed by its own Release, never through an interface pointer: the system's
// interfaces have no virtual destructors, and need none.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace framework::win {
namespace {

// Width and height of a control that no container has sized, in HIMETRIC (0.01 mm): 200 x 50
// pixels at 96 dots an inch.
constexpr LONG kDefaultWidthHimetric = 5292;
constexpr LONG kDefaultHeightHimetric = 1323;
// An inch is 25.4 mm, hence 2540 units of 0.01 mm. Activate multiplies pixels by this and divides
// by the screen's dots an inch.
constexpr double kHimetricPerInch = 2540.0;

// UTF-16 to UTF-8 in two calls, the first to measure and the second to fill. Null and conversion
// failure both give an empty string.
std::string Narrow(const wchar_t* wide) {
    if (wide == nullptr)
        return {};
    // A length of -1 makes the count include the terminator: L"ab" measures 3, the string gets 2
    // characters, and the second call's closing zero falls on the string's own terminator.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(bytes > 0 ? bytes - 1 : 0), '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    return text;
}

// UTF-8 to UTF-16 by explicit length, so no terminator is counted. For empty text the measuring
// call returns 0 and the result is empty as well.
std::wstring WideOf(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// The exact reverse of BytesOf below. Both copy the memory image, which is the form the bridge's
// ClassId uses, so ids from the two sides compare equal byte by byte.
GUID GuidOf(const ClassId& bytes) {
    GUID guid;
    std::memcpy(&guid, bytes.data(), sizeof guid);
    return guid;
}

ClassId BytesOf(const GUID& guid) {
    ClassId bytes;
    std::memcpy(bytes.data(), &guid, sizeof guid);
    return bytes;
}

// A VARIANT as a value of the seam, by reference or not; false for a type the control has none
// of.
bool ToValue(const VARIANT& given, Value& out) {
    // Works on a private copy: VariantCopyInd follows a by-reference argument to its value, and
    // the caller's VARIANT is never altered by the conversion below. The copy must be cleared on
    // the way out, which is why failure sets `ok` instead of returning.
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantCopyInd(&v, const_cast<VARIANT*>(&given))))
        return false;
    bool ok = true;
    switch (V_VT(&v)) {
    case VT_EMPTY:
        out.kind = Value::Kind::Empty;
        break;
    case VT_BOOL:
        out.kind = Value::Kind::Bool;
        out.integer = V_BOOL(&v) != VARIANT_FALSE;
        break;
    case VT_I2:
        out.kind = Value::Kind::Short;
        out.integer = V_I2(&v);
        break;
    case VT_R4:
        out.kind = Value::Kind::Float;
        out.real = V_R4(&v);
        break;
    case VT_R8:
        out.kind = Value::Kind::Double;
        out.real = V_R8(&v);
        break;
    case VT_BSTR:
        out.kind = Value::Kind::Text;
        // SysStringLen gives the stored length, so text with embedded zeros survives, and a null
        // BSTR counts as length 0.
        out.text.assign(reinterpret_cast<const char16_t*>(V_BSTR(&v)), SysStringLen(V_BSTR(&v)));
        break;
    default:
        // The other integers as a long, when they fit one.
        if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) {
            // A VT_UI1 of 7 becomes the Long 7, while a VT_UI4 of 3000000000 is beyond a signed
            // 32-bit number, fails to convert and leads to false.
            out.kind = Value::Kind::Long;
            out.integer = V_I4(&v);
        } else {
            ok = false;
        }
        break;
    }
    VariantClear(&v);
    return ok;
}

void ToVariant(const Value& value, VARIANT* out) {
    // Starts from an empty VARIANT without freeing what `out` held, so the caller must hand in one
    // that owns nothing. Whoever receives it clears it afterwards, as a text value allocates a
    // BSTR.
    VariantInit(out);
    switch (value.kind) {
    case Value::Kind::Empty:
        break;
    case Value::Kind::Bool:
        V_VT(out) = VT_BOOL;
        // VARIANT_TRUE is -1, so the seam's 1 cannot be stored as it is.
        V_BOOL(out) = value.integer ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case Value::Kind::Short:
        V_VT(out) = VT_I2;
        V_I2(out) = SHORT(value.integer);
        break;
    case Value::Kind::Long:
    // Colours have no VARIANT type of their own here and travel as VT_I4 with the same bits:
    // 0x80000005 comes out as -2147483643. Read back through ToValue it is a Long, not a Color.
    case Value::Kind::Color:
        V_VT(out) = VT_I4;
        V_I4(out) = LONG(value.integer);
        break;
    case Value::Kind::Float:
        V_VT(out) = VT_R4;
        V_R4(out) = float(value.real);
        break;
    case Value::Kind::Double:
        V_VT(out) = VT_R8;
        V_R8(out) = value.real;
        break;
    case Value::Kind::Text:
        V_VT(out) = VT_BSTR;
        V_BSTR(out) = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.text.data()),
                                        UINT(value.text.size()));
        break;
    }
}

HRESULT ResultOf(CallError error) {
    switch (error) {
    case CallError::None:
        return S_OK;
    case CallError::ArgumentCount:
        return DISP_E_BADPARAMCOUNT;
    case CallError::TypeMismatch:
        return DISP_E_TYPEMISMATCH;
    // An unknown id, a property used as a method and a method used as a property look the same to
    // the host: no such member for that kind of call.
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// The type information of the module that holds this code.
ITypeLib* ModuleTypeLib() {
    // Looks the module up by the address of this very function, so a DLL finds itself and not the
    // host's executable. The flag leaves the module's load count alone, so there is nothing to
    // free.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleTypeLib), &module);
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(module, path, DWORD(std::size(path)));
    // REGKIND_NONE loads the library from the module's resources without writing to the registry.
    // The caller owns the reference; null means that the object works without type information.
    ITypeLib* library = nullptr;
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &library)))
        return nullptr;
    return library;
}

// Declared ahead because EventPoint refers to its owner, while OleControl creates the point. The
// EventPoint methods that call the owner are therefore defined after both classes.
class OleControl;

// The one connection point: the control's default source interface.
class EventPoint : public IConnectionPoint {
public:
    EventPoint(OleControl& owner, const IID& iid) : owner_(owner), iid_(iid) {}
    // Gives back the reference Advise obtained for each sink that is still connected.
    ~EventPoint() {
        for (auto& [cookie, sink] : sinks_)
            sink->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        if (iid == nullptr)
            return E_POINTER;
        *iid = iid_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** c) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        if (sink == nullptr || cookie == nullptr)
            return E_POINTER;
        // Asks for the event interface first and falls back on plain IDispatch, which is enough
        // because events go out through Invoke. The reference from whichever query succeeds stays
        // with the list until Unadvise or the destructor.
        IDispatch* dispatch = nullptr;
        if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&dispatch))) &&
            FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = ++lastCookie_;
        sinks_.emplace_back(*cookie, dispatch);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->first != cookie)
                continue;
            // The entry leaves the list before the sink is released: Release may run the sink's
            // own code, which could call back into this point while the iterator is in use.
            IDispatch* sink = it->second;
            sinks_.erase(it);
            sink->Release();
            return S_OK;
        }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    void Fire(int32_t dispid, const std::vector<Value>& args) {
        // Arguments go last to first; a sink that unadvises meanwhile is called no more.
        std::vector<VARIANT> reversed(args.size());
        for (size_t i = 0; i < args.size(); ++i)
            ToVariant(args[i], &reversed[args.size() - 1 - i]);
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        // The loop walks a copy, since a handler that advises or unadvises changes sinks_ and
        // would move it under the iterator. A sink added during the event gets its first call with
        // the next one.
        const auto sinks = sinks_;
        for (const auto& [cookie, sink] : sinks) {
            // Holds the sink through its own Invoke, in case the handler disconnects itself and
            // drops the last other reference.
            sink->AddRef();
            sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                         nullptr, nullptr);
            sink->Release();
        }
        for (VARIANT& v : reversed)
            VariantClear(&v);
    }
    bool HasSinks() const { return !sinks_.empty(); }

private:
    OleControl& owner_;
    IID iid_;
    // Raised before use, so the first cookie is 1 and a host may take 0 to mean not connected.
    DWORD lastCookie_ = 0;
    std::vector<std::pair<DWORD, IDispatch*>> sinks_;
};

// Holds the bridge, the window and the container's interfaces together under one reference count.
// Calls from the host go down through bridge_; events come back up through Fire, which passes them
// to the connection point. Several bases derive from IUnknown, so a conversion to it must name the
// base it goes through.
class OleControl : public IDispatch,
                   public IProvideClassInfo2,
                   public IConnectionPointContainer,
                   public IPersistStreamInit,
                   public IPersistPropertyBag,
                   public IOleObject,
                   public IOleInPlaceObject,
                   public IOleInPlaceActiveObject,
                   public IOleControl,
                   public IViewObject2,
                   public ISpecifyPropertyPages,
                   public IObjectSafety,
                   public EventTarget {
public:
    explicit OleControl(ControlBridge* bridge)
        : bridge_(bridge), window_(*bridge), library_(ModuleTypeLib()) {
        // The class id comes from the control and finds the coclass in the type library. When that
        // fails, names cannot be resolved and no type information is offered, but Invoke by DISPID
        // still works, as it relies on the bridge alone.
        clsid_ = GuidOf(bridge_->GetClassId());
        if (library_ != nullptr && SUCCEEDED(library_->GetTypeInfoOfGuid(clsid_, &classInfo_)))
            FindInterfaces();
        // Comes after FindInterfaces because the point copies eventIid_. The bridge is connected
        // last, so that an event meets a finished object.
        events_ = std::make_unique<EventPoint>(*this, eventIid_);
        bridge_->Connect(this);
    }

    ~OleControl() {
        // The window goes first, while the bridge it was built over still exists. The bridge is
        // then told to stop sending events before the point that would deliver them is destroyed.
        // The container's interfaces follow, and the bridge is deleted at the end because the
        // steps above still use it.
        window_.Destroy();
        bridge_->Disconnect(this);
        events_.reset();
        if (viewSink_)
            viewSink_->Release();
        if (adviseHolder_)
            adviseHolder_->Release();
        if (inPlaceSite_)
            inPlaceSite_->Release();
        if (clientSite_)
            clientSite_->Release();
        if (dispatchInfo_)
            dispatchInfo_->Release();
        if (classInfo_)
            classInfo_->Release();
        if (library_)
            library_->Release();
        delete bridge_;
    }

    // --- IUnknown ------------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        // IUnknown is answered through the IDispatch base in every case: COM compares these
        // pointers to decide whether two interfaces belong to one object.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == dispatchIid_)
            *object = static_cast<IDispatch*>(this);
        else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2)
            *object = static_cast<IProvideClassInfo2*>(this);
        else if (iid == IID_IConnectionPointContainer)
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (iid == IID_IPersistStreamInit)
            *object = static_cast<IPersistStreamInit*>(this);
        else if (iid == IID_IPersistPropertyBag)
            *object = static_cast<IPersistPropertyBag*>(this);
        else if (iid == IID_IPersist)
            *object = static_cast<IPersistStreamInit*>(this);
        else if (iid == IID_IOleObject)
            *object = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleInPlaceObject || iid == IID_IOleWindow)
            *object = static_cast<IOleInPlaceObject*>(this);
        else if (iid == IID_IOleInPlaceActiveObject)
            *object = static_cast<IOleInPlaceActiveObject*>(this);
        else if (iid == IID_IOleControl)
            *object = static_cast<IOleControl*>(this);
        else if (iid == IID_IViewObject || iid == IID_IViewObject2)
            *object = static_cast<IViewObject2*>(this);
        else if (iid == IID_ISpecifyPropertyPages)
            *object = static_cast<ISpecifyPropertyPages*>(this);
        else if (iid == IID_IObjectSafety)
            *object = static_cast<IObjectSafety*>(this);
        if (*object == nullptr) {
            // The control's own interface, counted on the control, which this object owns.
            *object = bridge_->QueryControlInterface(BytesOf(iid));
            // Returns without AddRef, since the control has already counted this reference. The
            // pointer does not keep this object alive, so a host has to hold another interface of
            // it meanwhile.
            return *object != nullptr ? S_OK : E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone after `delete this`.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // --- IDispatch -----------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = dispatchInfo_ ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (info == nullptr)
            return E_POINTER;
        *info = nullptr;
        if (index != 0 || !dispatchInfo_)
            return DISP_E_BADINDEX;
        dispatchInfo_->AddRef();
        *info = dispatchInfo_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        // Names are resolved by the type library and not by the control's own map, so the DISPIDs
        // in the two must agree for late-bound calls to reach the right member.
        if (!dispatchInfo_)
            return E_UNEXPECTED;
        return dispatchInfo_->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        // Stands in for a null `params`, so the checks below can read the counts without testing
        // the pointer again.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (params == nullptr)
            params = &none;
        bool known = false;
        // The control's map says whether the id is a method or a property, and the flags are
        // judged against that. This settles a call that sets both DISPATCH_METHOD and
        // DISPATCH_PROPERTYGET, as script hosts do when the syntax does not tell.
        const bool method = bridge_->IsMethod(id, known);
        if (!known)
            return DISP_E_MEMBERNOTFOUND;
        CallKind kind;
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (method)
                return DISP_E_MEMBERNOTFOUND;
            // A put carries its new value as the single argument, named DISPID_PROPERTYPUT. With
            // two arguments the count is at fault; with one unnamed argument the answer is
            // DISP_E_PARAMNOTOPTIONAL.
            if (params->cArgs != 1 || params->cNamedArgs != 1 ||
                params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return params->cArgs != 1 ? DISP_E_BADPARAMCOUNT : DISP_E_PARAMNOTOPTIONAL;
            kind = CallKind::Put;
        } else if (method && (flags & DISPATCH_METHOD)) {
            kind = CallKind::Method;
        } else if (!method && (flags & DISPATCH_PROPERTYGET)) {
            if (params->cArgs != 0)
                return DISP_E_BADPARAMCOUNT;
            kind = CallKind::Get;
        } else {
            return DISP_E_MEMBERNOTFOUND;
        }
        // The name on a put's value is part of the protocol and was checked above; methods and
        // reads take arguments by position.
        if (params->cNamedArgs != 0 && kind != CallKind::Put)
            return DISP_E_NONAMEDARGS;
        std::vector<Value> args(params->cArgs);
        for (UINT i = 0; i < params->cArgs; ++i) {
            // Given last to first.
            if (!ToValue(params->rgvarg[params->cArgs - 1 - i], args[i])) {
                // The index reported is the one in rgvarg, not the position in the call: with
                // three arguments, a bad first one is reported as 2.
                if (argumentError)
                    *argumentError = params->cArgs - 1 - i;
                return DISP_E_TYPEMISMATCH;
            }
        }
        Value value;
        std::string message;
        const CallError error = bridge_->Invoke(id, kind, args, value, message);
        if (error == CallError::TypeMismatch && argumentError)
            *argumentError = 0;
        // Filled in when the control gave a message. The structure is zeroed first, so that fields
        // not set here hold no leftovers; the two BSTRs become the caller's to free.
        if (error != CallError::None && exception != nullptr && !message.empty()) {
            std::memset(exception, 0, sizeof *exception);
            exception->scode = ResultOf(error);
            exception->bstrSource = SysAllocString(L"Orvex");
            exception->bstrDescription = SysAllocString(WideOf(message).c_str());
        }
        // The host may pass null when it does not want the value. On an error `result` is not
        // touched.
        if (error == CallError::None && result != nullptr)
            ToVariant(value, result);
        return ResultOf(error);
    }

    // --- IProvideClassInfo2 --------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
        if (info == nullptr)
            return E_POINTER;
        *info = classInfo_;
        if (!classInfo_)
            return E_UNEXPECTED;
        classInfo_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
        if (guid == nullptr)
            return E_POINTER;
        // The default source interface is the one kind of GUID on offer. Hosts use it to find the
        // event interface and then ask FindConnectionPoint for the same id.
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
            return E_INVALIDARG;
        *guid = eventIid_;
        return S_OK;
    }

    // --- IConnectionPointContainer -------------------------------------------------------
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (point == nullptr)
            return E_POINTER;
        *point = nullptr;
        if (iid != eventIid_)
            return CONNECT_E_NOCONNECTION;
        // This counts on the control itself, as the point forwards its AddRef, so a host that
        // holds the point keeps the whole object alive.
        events_->AddRef();
        *point = events_.get();
        return S_OK;
    }

    // --- IPersistStreamInit, IPersistPropertyBag -----------------------------------------
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        if (clsid == nullptr)
            return E_POINTER;
        *clsid = clsid_;
        return S_OK;
    }
    // S_FALSE is the answer for an unchanged control. It is a success code, so callers have to
    // compare it with S_OK instead of testing for failure.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return bridge_->IsModified() ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override {
        if (stream == nullptr)
            return E_POINTER;
        // Collects the stream before the control sees any of it, so a read error leaves the
        // control unchanged.
        std::vector<uint8_t> bytes;
        uint8_t block[4096];
        for (;;) {
            ULONG got = 0;
            const HRESULT hr = stream->Read(block, sizeof block, &got);
            if (FAILED(hr))
                return hr;
            bytes.insert(bytes.end(), block, block + got);
            // A block that is not full counts as the end. A stream of exactly 4096 bytes takes a
            // second pass, which reads 0 bytes and stops.
            if (got < sizeof block)
                break;
        }
        bridge_->LoadStream(bytes);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL) override {
        if (stream == nullptr)
            return E_POINTER;
        const std::vector<uint8_t> bytes = bridge_->SaveStream();
        ULONG written = 0;
        const HRESULT hr = stream->Write(bytes.data(), ULONG(bytes.size()), &written);
        // A write that succeeds but stores fewer bytes than asked is reported as a failed save.
        return FAILED(hr) ? hr : written == bytes.size() ? S_OK : STG_E_CANTSAVE;
    }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
        if (size == nullptr)
            return E_POINTER;
        // Measured by running a real save and counting its bytes, so the figure is exact for the
        // present state.
        size->QuadPart = bridge_->SaveStream().size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InitNew() override {
        bridge_->InitNew();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override {
        if (bag == nullptr)
            return E_POINTER;
        // The names are the control's own; what the bag holds under each becomes its text.
        std::vector<std::pair<std::string, std::string>> values;
        // The control's present entries serve as the list of names to ask for, "_Version" among
        // them; their current values are not used. A name the bag cannot supply is skipped, and
        // the control falls back on its default for it.
        for (const PersistedEntry& entry : bridge_->SavedEntries()) {
            VARIANT v;
            VariantInit(&v);
            const std::wstring name = WideOf(entry.name);
            if (FAILED(bag->Read(name.c_str(), &v, log)))
                continue;
            std::string text;
            // The control's bag holds text, so each type is spelled out: a VT_BOOL of -1 becomes
            // "true", a VT_I2 of 12 becomes "12". Other types pass through VT_I4, and one that
            // will not convert leaves the text empty.
            if (V_VT(&v) == VT_BOOL) {
                text = V_BOOL(&v) != VARIANT_FALSE ? "true" : "false";
            } else if (V_VT(&v) == VT_BSTR) {
                text = Narrow(V_BSTR(&v));
            } else if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) {
                text = std::to_string(V_I4(&v));
            }
            VariantClear(&v);
            values.emplace_back(entry.name, text);
        }
        // One load at the end hands over the values together, after the bag has been read.
        bridge_->LoadNamed(values);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL, BOOL) override {
        if (bag == nullptr)
            return E_POINTER;
        for (const PersistedEntry& entry : bridge_->SavedEntries()) {
            VARIANT v;
            ToVariant(entry.value, &v);
            const std::wstring name = WideOf(entry.name);
            // The first failed write ends the save, and entries written before it stay in the bag.
            // The VARIANT is cleared before the result is tested, so the early return leaks
            // nothing.
            const HRESULT hr = bag->Write(name.c_str(), &v);
            VariantClear(&v);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // --- IOleObject ----------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        // The new site is counted before the old one is released; when both are the same object,
        // the other order could destroy it in between.
        if (site)
            site->AddRef();
        if (clientSite_)
            clientSite_->Release();
        clientSite_ = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
        if (site == nullptr)
            return E_POINTER;
        *site = clientSite_;
        if (clientSite_)
            clientSite_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        // Closing takes the window down but keeps the object and its state. The save option is
        // ignored, so a container that wants the state saved must do that itself.
        InPlaceDeactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                                     LPCRECT place) override {
        switch (verb) {
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_INPLACEACTIVATE:
        case OLEIVERB_UIACTIVATE:
            // The site passed with the verb wins over the one from SetClientSite. The four verbs
            // share one path; OLEIVERB_UIACTIVATE additionally takes the focus.
            return Activate(site ? site : clientSite_, parent, place, verb == OLEIVERB_UIACTIVATE);
        case OLEIVERB_HIDE:
            if (window_.Handle())
                ShowWindow(window_.Handle(), SW_HIDE);
            return S_OK;
        default:
            return OLEOBJ_S_INVALIDVERB;
        }
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override {
        // Verbs, user type and misc status are read from the registry by class id, so they reflect
        // what was registered for the class.
        return OleRegEnumVerbs(clsid_, verbs);
    }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* name) override {
        return OleRegGetUserType(clsid_, form, name);
    }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
        if (aspect != DVASPECT_CONTENT || size == nullptr)
            return E_INVALIDARG;
        // Just records the size in HIMETRIC for GetExtent. An open window is not resized here;
        // SetObjectRects moves it in pixels.
        extent_ = *size;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
        if (aspect != DVASPECT_CONTENT || size == nullptr)
            return E_INVALIDARG;
        *size = extent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override {
        // The holder is created at the first Advise, so an object nobody watches has none, and
        // Unadvise and EnumAdvise must allow for null.
        if (!adviseHolder_ && FAILED(CreateOleAdviseHolder(&adviseHolder_)))
            return E_OUTOFMEMORY;
        return adviseHolder_->Advise(sink, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
    }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** e) override {
        return adviseHolder_ ? adviseHolder_->EnumAdvise(e) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override {
        // As the module registered it.
        return OleRegGetMiscStatus(clsid_, aspect, status);
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // --- IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject --------------------------
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (window == nullptr)
            return E_POINTER;
        *window = window_.Handle();
        // Before activation there is no window: the host gets a null handle together with E_FAIL.
        return *window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        // Without a window there is nothing to undo, which makes repeated calls harmless,
        // including the one Close makes.
        if (!window_.Handle())
            return S_OK;
        // UI deactivation comes first because it needs inPlaceSite_. The window is destroyed
        // before the site hears of it, and the reference Activate stored is released last. A later
        // verb can then activate afresh.
        UIDeactivate();
        window_.Destroy();
        if (inPlaceSite_) {
            inPlaceSite_->OnInPlaceDeactivate();
            inPlaceSite_->Release();
            inPlaceSite_ = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override {
        // The container is told once per UI activation; the flag keeps a second call quiet. FALSE
        // says that the object has no undo state to keep.
        if (uiActive_ && inPlaceSite_)
            inPlaceSite_->OnUIDeactivate(FALSE);
        uiActive_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT place, LPCRECT) override {
        if (place == nullptr)
            return E_POINTER;
        window_.Move(*place);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
    // S_FALSE tells the container that the key was not consumed, so it goes on with its own
    // handling.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    // --- IOleControl ---------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override {
        if (info == nullptr)
            return E_POINTER;
        info->cb = sizeof *info;
        // An empty accelerator table: the control claims no mnemonics from the container.
        info->hAccel = nullptr;
        info->cAccel = 0;
        info->dwFlags = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnMnemonic(LPMSG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
    // While the container freezes them (it nests), events are dropped.
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override {
        // Two freezes need two thaws: the count goes 1, 2, 1, 0, and Fire lets events through
        // again at 0. A thaw without a freeze leaves it at 0 instead of going negative.
        freezeEvents_ += freeze ? 1 : (freezeEvents_ > 0 ? -1 : 0);
        return S_OK;
    }

    // --- IViewObject2 --------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC target,
                                   LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                   ULONG_PTR) override {
        if (aspect != DVASPECT_CONTENT)
            return DV_E_DVASPECT;
        if (target == nullptr || bounds == nullptr)
            return E_INVALIDARG;
        // Draws straight from the bridge, so it works without a window. The bounds are edges and
        // are turned into a size here: left 10 and right 210 ask for a picture 200 wide.
        ControlWindow::CopyPicture(*bridge_, target, bounds->left, bounds->top,
                                   bounds->right - bounds->left, bounds->bottom - bounds->top);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                          LOGPALETTE**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD, DWORD flags, IAdviseSink* sink) override {
        // Counts the new sink before dropping the old, as in SetClientSite. A single sink is held,
        // so a second call replaces the first, and null ends the connection.
        if (sink)
            sink->AddRef();
        if (viewSink_)
            viewSink_->Release();
        viewSink_ = sink;
        viewFlags_ = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
        if (aspects)
            *aspects = DVASPECT_CONTENT;
        if (flags)
            *flags = viewFlags_;
        // Each out pointer is optional. A sink that is returned carries a reference for the
        // caller.
        if (sink) {
            *sink = viewSink_;
            if (viewSink_)
                viewSink_->AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*,
                                        LPSIZEL size) override {
        // The extent is the same for any part or device, so the IOleObject version answers for
        // both interfaces.
        return GetExtent(aspect, size);
    }

    // --- ISpecifyPropertyPages, IObjectSafety --------------------------------------------
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override {
        if (pages == nullptr)
            return E_POINTER;
        const std::vector<ClassId> ids = bridge_->PropertyPages();
        pages->cElems = ULONG(ids.size());
        // Allocated with the COM task allocator because the caller frees the array. The extra
        // element keeps the request above zero bytes when the control has no pages.
        pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * (ids.size() + 1)));
        if (pages->pElems == nullptr)
            return E_OUTOFMEMORY;
        for (size_t i = 0; i < ids.size(); ++i)
            pages->pElems[i] = GuidOf(ids[i]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID, DWORD* supported,
                                                        DWORD* enabled) override {
        if (supported == nullptr || enabled == nullptr)
            return E_POINTER;
        // The module marks the class safe for both through the category manager.
        *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
        *enabled = safety_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID, DWORD mask,
                                                        DWORD enabled) override {
        const DWORD supported =
            INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
        // A request touching a bit beyond these two is refused as a whole, before anything is
        // stored.
        if (mask & ~supported)
            return E_FAIL;
        // Replaces the bits named in `mask` and keeps the others: from 0, mask 1 with enabled 1
        // gives 1, and then mask 2 with enabled 0 leaves it at 1.
        safety_ = (safety_ & ~mask) | (enabled & mask);
        return S_OK;
    }

    // --- EventTarget ---------------------------------------------------------------------
    void Fire(int32_t dispid, const std::vector<Value>& args) override {
        // Events that arrive during a freeze are discarded, not queued for the thaw.
        if (freezeEvents_ == 0 && events_)
            events_->Fire(dispid, args);
    }

private:
    // The coclass's default dispatch interface and default source interface.
    void FindInterfaces() {
        TYPEATTR* attributes = nullptr;
        if (FAILED(classInfo_->GetTypeAttr(&attributes)))
            return;
        const UINT count = attributes->cImplTypes;
        // The count is copied out first, as the attributes may not be read once released.
        classInfo_->ReleaseTypeAttr(attributes);
        for (UINT i = 0; i < count; ++i) {
            INT flags = 0;
            HREFTYPE ref = 0;
            ITypeInfo* info = nullptr;
            // Passes over interfaces the coclass does not mark as default, and those whose type
            // information cannot be reached. The order of the tests matters: `info` is set by the
            // last one, so a skipped entry has nothing to release.
            if (FAILED(classInfo_->GetImplTypeFlags(i, &flags)) ||
                !(flags & IMPLTYPEFLAG_FDEFAULT) ||
                FAILED(classInfo_->GetRefTypeOfImplType(i, &ref)) ||
                FAILED(classInfo_->GetRefTypeInfo(ref, &info)))
                continue;
            TYPEATTR* a = nullptr;
            if (SUCCEEDED(info->GetTypeAttr(&a))) {
                // The source flag separates the interface the control calls on its listeners from
                // the one hosts call on the control.
                if (flags & IMPLTYPEFLAG_FSOURCE) {
                    eventIid_ = a->guid;
                } else {
                    dispatchIid_ = a->guid;
                    // Needs a reference of its own, because the one from GetRefTypeInfo is
                    // released at the end of the pass; the destructor gives this one back.
                    info->AddRef();
                    dispatchInfo_ = info;
                }
                info->ReleaseTypeAttr(a);
            }
            info->Release();
        }
    }

    HRESULT Activate(IOleClientSite* site, HWND parent, LPCRECT place, bool uiActivate) {
        if (site == nullptr)
            return E_INVALIDARG;
        // With a window already in place the set-up is skipped, so a second verb can at most add
        // UI activation.
        if (!window_.Handle()) {
            IOleInPlaceSite* inPlace = nullptr;
            if (FAILED(
                    site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))))
                return E_NOINTERFACE;
            // S_FALSE means that the container declines, so the test is for S_OK exactly and not
            // for success.
            if (inPlace->CanInPlaceActivate() != S_OK) {
                inPlace->Release();
                return E_FAIL;
            }
            inPlace->OnInPlaceActivate();
            // The verb's parent window is preferred; without one the in-place site is asked for
            // its own.
            HWND container = parent;
            if (container == nullptr)
                inPlace->GetWindow(&container);
            IOleInPlaceFrame* frame = nullptr;
            IOleInPlaceUIWindow* document = nullptr;
            RECT position{}, clip{};
            OLEINPLACEFRAMEINFO frameInfo{};
            frameInfo.cb = sizeof frameInfo;
            // Called for the position. The frame and document interfaces come with references that
            // are not needed and go back at once.
            inPlace->GetWindowContext(&frame, &document, &position, &clip, &frameInfo);
            if (frame)
                frame->Release();
            if (document)
                document->Release();
            // A rectangle given with the verb overrides the one from the site.
            if (place != nullptr)
                position = *place;
            if (!window_.Create(container, position)) {
                // The site has already been told of the activation, so that must be taken back
                // before its reference is dropped.
                inPlace->OnInPlaceDeactivate();
                inPlace->Release();
                return E_FAIL;
            }
            // The container's size is the control's extent from now on.
            HDC screen = GetDC(nullptr);
            const int dpiX = GetDeviceCaps(screen, LOGPIXELSX);
            const int dpiY = GetDeviceCaps(screen, LOGPIXELSY);
            ReleaseDC(nullptr, screen);
            // Pixels to HIMETRIC: at 96 dots an inch, 200 pixels are 200 * 2540 / 96 = 5291.67,
            // cut to 5291. Working in double avoids an integer overflow for large sizes.
            extent_.cx = LONG((position.right - position.left) * kHimetricPerInch / dpiX);
            extent_.cy = LONG((position.bottom - position.top) * kHimetricPerInch / dpiY);
            // The reference from QueryInterface passes to the member and is not released here. It
            // is stored once the window exists, so the failure paths above leave the member null.
            inPlaceSite_ = inPlace;
        }
        // Stands outside the block above so that an object already active in place can still gain
        // the focus later. The flag keeps OnUIActivate from being sent twice.
        if (uiActivate && !uiActive_ && inPlaceSite_) {
            inPlaceSite_->OnUIActivate();
            uiActive_ = true;
            SetFocus(window_.Handle());
        }
        return S_OK;
    }

    // Starts at 1, which is the reference CreateOleControl hands to its caller.
    std::atomic<ULONG> references_{1};
    // Must stay declared ahead of window_: members are built in this order, and the bridge belongs
    // to this object until the destructor deletes it.
    ControlBridge* bridge_;
    ControlWindow window_;
    ITypeLib* library_ = nullptr;
    ITypeInfo* classInfo_ = nullptr;
    ITypeInfo* dispatchInfo_ = nullptr;
    IID dispatchIid_ = IID_NULL;
    IID eventIid_ = IID_NULL;
    CLSID clsid_ = CLSID_NULL;
    std::unique_ptr<EventPoint> events_;
    IOleClientSite* clientSite_ = nullptr;
    IOleInPlaceSite* inPlaceSite_ = nullptr;
    IOleAdviseHolder* adviseHolder_ = nullptr;
    IAdviseSink* viewSink_ = nullptr;
    DWORD viewFlags_ = 0;
    DWORD safety_ = 0;
    SIZEL extent_{kDefaultWidthHimetric, kDefaultHeightHimetric};
    bool uiActive_ = false;
    int freezeEvents_ = 0;
};

// The point lives inside its control: its references are the control's.
HRESULT EventPoint::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // Answers for the point alone. It has an identity separate from the control's, and
    // GetConnectionPointContainer is the way back to it.
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint)
        return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}
ULONG EventPoint::AddRef() {
    // The cast picks one base, as the owner inherits AddRef and Release through many interfaces.
    return static_cast<IDispatch&>(owner_).AddRef();
}
ULONG EventPoint::Release() {
    return static_cast<IDispatch&>(owner_).Release();
}
HRESULT EventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr)
        return E_POINTER;
    return static_cast<IDispatch&>(owner_).QueryInterface(IID_IConnectionPointContainer,
                                                          reinterpret_cast<void**>(container));
}

} // namespace

void* CreateOleControl(ControlBridge* bridge) {
    // Goes through IDispatch because IUnknown is an ambiguous base, and so returns the same
    // pointer as QueryInterface for IUnknown. The caller gets void* and must cast it back to
    // IUnknown*.
    return static_cast<IUnknown*>(static_cast<IDispatch*>(new OleControl(bridge)));
}

} // namespace framework::win
