// The control's property page as a Windows host sees it: IPropertyPage over the module's
// dialog resource of the page's number, shown as a child dialog in the frame the host gives,
// titled with the page's caption. Apply hands over to the framework's page (DoDataExchange).
// (In this namespace IPropertyPage names the framework's own page interface: the system's is
// ::IPropertyPage.)
#include "platform/framework/PropertyPage.h"
#include "platform/framework/win/ControlBridge.h"

// The system's headers after this project's: their result macros would rename its constants.
#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <atomic>
#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase;

// A COM object is freed by its own Release, never through an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace framework::win {
namespace {

HINSTANCE Module() {
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

LPOLESTR TaskString(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    auto* text = static_cast<LPOLESTR>(CoTaskMemAlloc(sizeof(OLECHAR) * size_t(length)));
    if (text != nullptr)
        MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text, length);
    return text;
}

INT_PTR CALLBACK PageProcedure(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

class OlePropertyPage final : public ::IPropertyPage {
public:
    explicit OlePropertyPage(PropertyPage* page) : page_(page) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != ::IID_IPropertyPage)
            return E_NOINTERFACE;
        *object = static_cast<::IPropertyPage*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override {
        if (site)
            site->AddRef();
        if (site_)
            site_->Release();
        site_ = site;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT place, BOOL) override {
        if (dialog_ == nullptr)
            dialog_ = CreateDialogParamW(Module(), MAKEINTRESOURCEW(page_->DialogId()), parent,
                                         &PageProcedure, 0);
        if (dialog_ == nullptr)
            return E_FAIL;
        if (place != nullptr)
            Move(place);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Deactivate() override {
        if (dialog_ != nullptr)
            DestroyWindow(dialog_);
        dialog_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override {
        if (info == nullptr)
            return E_POINTER;
        info->cb = sizeof *info;
        info->pszTitle = TaskString(page_->GetTitle());
        info->size = DialogSize();
        info->pszDocString = nullptr;
        info->pszHelpFile = nullptr;
        info->dwHelpContext = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override {
        // The framework's interfaces have the system's layout.
        std::vector<com::IUnknown*> given;
        for (ULONG i = 0; i < count; ++i)
            given.push_back(reinterpret_cast<com::IUnknown*>(objects[i]));
        return page_->SetObjects(given);
    }
    HRESULT STDMETHODCALLTYPE Show(UINT show) override {
        if (dialog_ != nullptr)
            ShowWindow(dialog_, int(show));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Move(LPCRECT place) override {
        if (dialog_ != nullptr && place != nullptr)
            MoveWindow(dialog_, place->left, place->top, place->right - place->left,
                       place->bottom - place->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Apply() override { return page_->Apply(); }
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    ~OlePropertyPage() {
        Deactivate();
        if (site_)
            site_->Release();
        page_->Release();
    }

    // The dialog's size in pixels, from its template's dialog units.
    SIZE DialogSize() const {
        // A child dialog needs a parent; the desktop's, unseen (the template is not visible).
        HWND probe = CreateDialogParamW(Module(), MAKEINTRESOURCEW(page_->DialogId()),
                                        GetDesktopWindow(), &PageProcedure, 0);
        SIZE size{0, 0};
        if (probe != nullptr) {
            RECT r{};
            GetWindowRect(probe, &r);
            size = SIZE{r.right - r.left, r.bottom - r.top};
            DestroyWindow(probe);
        }
        return size;
    }

    std::atomic<ULONG> references_{1};
    PropertyPage* page_;
    IPropertyPageSite* site_ = nullptr;
    HWND dialog_ = nullptr;
};

} // namespace

void* CreateOlePropertyPage(void* page) {
    return static_cast<IUnknown*>(new OlePropertyPage(static_cast<PropertyPage*>(page)));
}

} // namespace framework::win
