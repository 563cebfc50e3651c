/*
 * Gives a control a chosen accessible name by subclassing its window and answering WM_GETOBJECT
 * for its client area. SetAccessibleName hands a heap copy of the name to the subclass procedure,
 * which wraps the system's standard accessible object in a NamedAccessible when a client asks. The
 * wrapper answers for the control's own name and forwards the other accessibility calls, so role,
 * state, value and location stay the system's. The subclass owns its string until WM_NCDESTROY; a
 * wrapper has its own copy, since a client may hold it longer than the window lives.
 */
#include "AccessibleName.h"

#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <memory>

namespace {

// The system's accessible object of a control with another name: every call
// but the name goes to the system's.
class NamedAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to `system` without an AddRef; the destructor gives it
    // back.
    NamedAccessible(IAccessible* system, std::wstring name) : system_(system), name_(std::move(name)) {}
    NamedAccessible(const NamedAccessible&) = delete;
    NamedAccessible& operator=(const NamedAccessible&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            // The pointer handed out carries a reference that the caller must release.
            AddRef();
            return S_OK;
        }
        // The system's window and list of children answer for it; nothing
        // else, so that COM marshals this object, not the system's.
        if (iid == __uuidof(IOleWindow) || iid == __uuidof(IEnumVARIANT)) return system_->QueryInterface(iid, object);
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Kept in a local, because after `delete this` the member can no longer be read for the
        // return value.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return system_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return system_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return system_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argument) override {
        return system_->Invoke(id, iid, locale, flags, parameters, result, exception, argument);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // CHILDID_SELF is 0 and means the control itself: VT_I4 with 0 gets name_, while VT_I4
        // with 1, or another variant type, goes to the system's object.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return system_->get_accName(child, name);
        if (!name) return E_POINTER;
        *name = ::SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
        // An empty name still yields a valid BSTR of length 0, so null here means that memory ran
        // out. The caller frees the string.
        return *name ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return system_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return system_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** found) override {
        return system_->get_accChild(child, found);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return system_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return system_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return system_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return system_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return system_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return system_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return system_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return system_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return system_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return system_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return system_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        return system_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return system_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return system_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return system_->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return system_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return system_->put_accValue(child, value);
    }

private:
    // Private, so that the object can end only through Release and cannot be put on the stack or
    // deleted from outside.
    ~NamedAccessible() { system_->Release(); }

    IAccessible* system_;
    std::wstring name_;
    // Starts at one for the creator, which must call Release once it has passed the object on.
    std::atomic<ULONG> references_{1};
};

// Answers the request for the control's accessible object with the named one;
// the name lives with the subclass and goes with the window.
LRESULT CALLBACK AnswersWithItsName(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    // The pointer that SetAccessibleName registered as the subclass's data.
    const auto* name = reinterpret_cast<const std::wstring*>(data);
    // The last message a window gets. The subclass is removed before the string is deleted, so
    // this procedure cannot run again with a dangling pointer; the message then still goes on to
    // the control's own procedure below.
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, &AnswersWithItsName, 0);
        delete name;
    } else if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        // OBJID_CLIENT is 0xFFFFFFFC, or -4 as a LONG. The test above compares only the low 32
        // bits, so it holds whether or not a 64-bit lParam was sign-extended.
        IAccessible* system = nullptr;
        // If this fails, the request falls through to the default handling and the control keeps
        // the name the system gives it.
        if (SUCCEEDED(::CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                                  reinterpret_cast<void**>(&system)))) {
            auto* named = new NamedAccessible(system, *name);
            // wParam must be passed on as it came with the message, since the system uses it to
            // pack the object for the asking process.
            const LRESULT result = ::LresultFromObject(__uuidof(IAccessible), wParam, named);
            named->Release();  // the result holds its own reference
            return result;
        }
    }
    return ::DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

// To be called on the thread that created the control, since window subclassing does not work
// across threads.
void SetAccessibleName(HWND control, const std::wstring& name) {
    auto owned = std::make_unique<std::wstring>(name);
    // The string changes owner only once the subclass is in place; if that fails, `owned` frees it
    // and the control stays as it was.
    if (::SetWindowSubclass(control, &AnswersWithItsName, 0, reinterpret_cast<DWORD_PTR>(owned.get()))) {
        owned.release();
    }
}
