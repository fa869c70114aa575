// The registry of automation classes and the status texts.
#include "platform/OleAuto.h"

#include "platform/Rtl.h"

#include <mutex>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Maps class names to factories in one process-wide list and creates automation objects from it as
// Variants. Registering, unregistering and the lookup in creation take the same mutex; names count
// as equal when SameText says so. A failed creation throws with a text from the status table
// below.
struct Registry {
    std::mutex lock;
    std::vector<std::pair<std::string, AutomationFactory>> classes;
};

// Built on the first call, so a registration made during another file's static initialisation
// already finds a constructed list.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void RegisterAutomationClass(std::string_view className, AutomationFactory factory)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Replacing in place keeps at most one entry per name: registering a name twice leaves the
    // second factory.
    for (auto& entry : r.classes) {
        if (SameText(entry.first, className)) {
            entry.second = std::move(factory);
            return;
        }
    }
    r.classes.emplace_back(std::string(className), std::move(factory));
}

void UnregisterAutomationClass(std::string_view className)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    std::erase_if(r.classes, [&](const auto& entry) { return SameText(entry.first, className); });
}

Variant CreateOleObject(std::string_view className)
{
    // The factory is copied under the lock and run after its release, since a factory that itself
    // registers or creates a class would otherwise lock the non-recursive mutex twice.
    AutomationFactory factory;
    {
        Registry& r = TheRegistry();
        std::lock_guard<std::mutex> guard(r.lock);
        for (auto& entry : r.classes)
            if (SameText(entry.first, className))
                factory = entry.second;
    }
    IAutomationObject* object = factory ? factory() : nullptr;
    if (!object)
        throw EOleSysError(SysErrorMessage(CO_E_CLASSSTRING), CO_E_CLASSSTRING);
    Variant result = Variant::FromDispatch(object);
    object->Release(); // the variant holds its own reference now
    return result;
}

// A status without a case, such as E_FAIL, gets the default text, so the result is never empty.
std::string SysErrorMessage(HRESULT status)
{
    switch (status) {
    case S_OK:
        return "The operation completed successfully.";
    case DISP_E_UNKNOWNNAME:
        return "Unknown name.";
    case DISP_E_MEMBERNOTFOUND:
        return "Member not found.";
    case DISP_E_TYPEMISMATCH:
        return "Type mismatch.";
    case DISP_E_EXCEPTION:
        return "Exception occurred.";
    case DISP_E_BADPARAMCOUNT:
        return "Invalid number of parameters.";
    case CO_E_CLASSSTRING:
        return "Invalid class string";
    default:
        return "Unspecified error";
    }
}

}
