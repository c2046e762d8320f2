/*
 * Routes settings calls in two hops: the static calls go to the active SettingsInUse, and that one
 * forwards them to its store. Without a store, values set are dropped, Save returns false and the
 * first such call is logged. The active settings start as the process's own and change only
 * through Install.
 */
#include "platform/store/StoredSettings.h"

#include "platform/log/Log.h"

namespace gym {

namespace {

constinit SettingsInUse  g_process;
constinit SettingsInUse* g_active = &g_process;

} // namespace

void SettingsInUse::Use(SettingsStore* store) {
    m_store           = store;
    // Each change of store arms the message again, so a write after a store is removed is reported
    // anew.
    m_reportedMissing = false;
}

bool SettingsInUse::StoreOrReport() {
    if (m_store != nullptr) return true;
    // A set-up mistake: said once, not on every coin.
    if (!m_reportedMissing) {
        Log::Error("stored settings: no store is installed; values set now are not kept");
        m_reportedMissing = true;
    }
    return false;
}

void SettingsInUse::Set(std::string_view key, int32_t value) {
    if (StoreOrReport()) m_store->Set(key, value);
}

bool SettingsInUse::Save() { return StoreOrReport() && m_store->Save(); }

void SettingsInUse::Settle() {
    if (m_store != nullptr) m_store->Settle();
}

const std::string& SettingsInUse::SaveProblem() const {
    // Static because a reference is returned, which must outlive the call.
    static const std::string noStore = "no store is installed";
    return m_store != nullptr ? m_store->SaveProblem() : noStore;
}

SettingsInUse& StoredSettings::Active() { return *g_active; }
SettingsInUse& StoredSettings::Process() { return g_process; }
// Null falls back to the process's own settings, so g_active is never null and the calls below
// need no check.
void StoredSettings::Install(SettingsInUse* settings) { g_active = settings ? settings : &g_process; }

void           StoredSettings::Use(SettingsStore* store) { g_active->Use(store); }
SettingsStore* StoredSettings::Current() { return g_active->Store(); }
int32_t        StoredSettings::Get(std::string_view key, int32_t defaultValue) {
           return g_active->Get(key, defaultValue);
}
bool               StoredSettings::Has(std::string_view key) { return g_active->Has(key); }
void               StoredSettings::Set(std::string_view key, int32_t value) { g_active->Set(key, value); }
bool               StoredSettings::Save() { return g_active->Save(); }
void               StoredSettings::Settle() { g_active->Settle(); }
const std::string& StoredSettings::SaveProblem() { return g_active->SaveProblem(); }

} // namespace gym
