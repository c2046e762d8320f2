/*
 * Runs the upgrade shop, where one-time purchases either create a worker or raise an upgrade
 * event. Each purchase is a constant table entry naming its stored key, its buttons and its
 * effect, and the public Buy methods only pick an entry and pass on the price. Both kinds go
 * through Pay, which either shows the notice or raises the payment event; buttons, workers and
 * store change only after a successful payment. At start-up the stored keys are read back, so
 * owned items are marked and bought workers are created again.
 */
#include "unlocks/UpgradeViewManager.h"

#include <string>

#include "core/EventManager.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "core/StoredKeys.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/Template.h"
#include "platform/ui/UiRect.h"

namespace gym {

using U = UpgradeViewManager;

// One of the nine purchases: its key, its two scene objects, and either the worker it creates
// (staff) or the event it raises (upgrades).
struct UpgradeViewManager::Purchase {
    StoredKey        key;
    // Members are named by pointer, so one constant entry holds for whichever instance applies it
    // with this->*.
    Ref<SceneObject> U::*buy;
    Ref<SceneObject> U::*check;
    // Set together with `spawnPos` for staff and left null for upgrades; BuyStaff and the start-up
    // loop rely on both being set.
    TemplateRef U::*worker = nullptr;
    Vec3 U::*spawnPos      = nullptr;
    // Set for upgrades only, and BuyUpgrade relies on it, so a staff entry must not be passed
    // there. It points to the function that returns the event, which is called only when the
    // purchase is made.
    Event<>& (*event)()    = nullptr;
};

// Staff in the order the start-up restores them, then the upgrades in theirs.
const U::Purchase U::kCashier{keys::CASHIER, &U::cashierBuyButton, &U::cashierCheckButton,
                              &U::cashierTemplate, &U::cashierSpawnPos};
// The three assistants share one template and differ in key, buttons and position.
const U::Purchase U::kAssissant1{keys::ASSISSANT1, &U::assisstant1BuyButton, &U::assisstant1CheckButton,
                                 &U::assisstant1Template, &U::assisstant1SpawnPos};
const U::Purchase U::kAssissant2{keys::ASSISSANT2, &U::assisstant2BuyButton, &U::assisstant2CheckButton,
                                 &U::assisstant1Template, &U::assisstant2SpawnPos};
const U::Purchase U::kAssissant3{keys::ASSISSANT3, &U::assisstant3BuyButton, &U::assisstant3CheckButton,
                                 &U::assisstant1Template, &U::assisstant3SpawnPos};
// From here on the two worker members are null and the event takes their place.
const U::Purchase U::kYourCapacity{keys::YOURCAPACITY,
                                   &U::yourCapacityBuyButton,
                                   &U::yourCapacityCheckButton,
                                   nullptr,
                                   nullptr,
                                   &EventManager::OnUpgradePlayerCapacity};
const U::Purchase U::kYourChargeSpeed{keys::CHARGESPEED,
                                      &U::yourChargeSpeedBuyButton,
                                      &U::yourChargeSpeedCheckButton,
                                      nullptr,
                                      nullptr,
                                      &EventManager::OnUpgradePlayerChargeSpeed};
const U::Purchase U::kAssisstantCapacity{keys::ASSISSTANTCAPACITY,
                                         &U::assisstantCapacityBuyButton,
                                         &U::assisstantCapacityCheckButton,
                                         nullptr,
                                         nullptr,
                                         &EventManager::OnUpgradeAssisstantCapacity};
const U::Purchase U::kAssisstantChargeSpeed{keys::ASSISSTANTCHARGESPEED,
                                            &U::assisstantChargeSpeedBuyButton,
                                            &U::assisstantChargeSpeedCheckButton,
                                            nullptr,
                                            nullptr,
                                            &EventManager::OnUpgradeAssisstantChargeSpeed};
const U::Purchase U::kVipClient{keys::VIPCLIENT, &U::vipBuyButton, &U::vipCheckButton,
                                nullptr,         nullptr,          &EventManager::OnUpgradeVIPClient};

namespace {

// Owned only when the key reads exactly 1. The game writes nothing but 0 and 1 there; any other
// value (an edited or damaged store) is not owned, and is reported.
bool IsOwned(const StoredKey& key) {
    const int32_t value = Load(key);
    if (value == 1) return true;
    if (value != 0) {
        Log::Error("[UpgradeViewManager] stored \"" + std::string(key.name) + "\" is " +
                   std::to_string(value) + ", not 0 or 1: taken as not bought");
    }
    return false;
}

void PlayClick() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickSound();
}

} // namespace

void UpgradeViewManager::Describe(FieldVisitor& v) {
    v.Field("notenoughfundsView", notenoughfundsView);
    v.Field("cashierTemplate", cashierTemplate);
    v.Field("cashierBuyButton", cashierBuyButton);
    v.Field("cashierCheckButton", cashierCheckButton);
    v.Field("assisstant1Template", assisstant1Template);
    v.Field("assisstant1BuyButton", assisstant1BuyButton);
    v.Field("assisstant1CheckButton", assisstant1CheckButton);
    v.Field("assisstant2BuyButton", assisstant2BuyButton);
    v.Field("assisstant2CheckButton", assisstant2CheckButton);
    v.Field("assisstant3BuyButton", assisstant3BuyButton);
    v.Field("assisstant3CheckButton", assisstant3CheckButton);
    v.Field("yourCapacityBuyButton", yourCapacityBuyButton);
    v.Field("yourCapacityCheckButton", yourCapacityCheckButton);
    v.Field("yourChargeSpeedBuyButton", yourChargeSpeedBuyButton);
    v.Field("yourChargeSpeedCheckButton", yourChargeSpeedCheckButton);
    v.Field("assisstantCapacityBuyButton", assisstantCapacityBuyButton);
    v.Field("assisstantCapacityCheckButton", assisstantCapacityCheckButton);
    v.Field("assisstantChargeSpeedBuyButton", assisstantChargeSpeedBuyButton);
    v.Field("assisstantChargeSpeedCheckButton", assisstantChargeSpeedCheckButton);
    v.Field("vipBuyButton", vipBuyButton);
    v.Field("vipCheckButton", vipCheckButton);
    v.State("cashierSpawnPos", cashierSpawnPos);
    v.State("assisstant1SpawnPos", assisstant1SpawnPos);
    v.State("assisstant2SpawnPos", assisstant2SpawnPos);
    v.State("assisstant3SpawnPos", assisstant3SpawnPos);
    v.State("isNoticeShown", isNoticeShown);
    v.Op<&U::HideUpgradeUI>("HideUpgradeUI");
    v.Op<&U::BuyCashier>("BuyCashier");
    v.Op<&U::BuyAssissant1>("BuyAssissant1");
    v.Op<&U::BuyAssissant2>("BuyAssissant2");
    v.Op<&U::BuyAssissant3>("BuyAssissant3");
    v.Op<&U::BuyYourCapacity>("BuyYourCapacity");
    v.Op<&U::BuyYourChargeSpeed>("BuyYourChargeSpeed");
    v.Op<&U::BuyAssisstantCapacity>("BuyAssisstantCapacity");
    v.Op<&U::BuyAssisstantChargeSpeed>("BuyAssisstantChargeSpeed");
    v.Op<&U::BuyVIPClient>("BuyVIPClient");
}

void UpgradeViewManager::OnStart() {
    cashierSpawnPos     = Vec3(-5.0f, 0.0f, 3.0f);
    assisstant1SpawnPos = Vec3(-2.0f, 0.0f, 3.0f);
    assisstant2SpawnPos = Vec3(5.0f, 0.0f, 3.0f);
    assisstant3SpawnPos = Vec3(-3.0f, 0.0f, 1.0f);
    // The positions must be set before this loop, which reads them through the table entries.
    // Nothing is charged or stored again.
    for (const Purchase* p : {&kCashier, &kAssissant1, &kAssissant2, &kAssissant3}) {
        if (!IsOwned(p->key)) continue;
        MarkOwned(this->*(p->buy), this->*(p->check));
        CreateWorker(this->*(p->worker), this->*(p->spawnPos));
    }
    // The runner, the assistants and the spawner read these keys at their own start-up.
    for (const Purchase* p :
         {&kYourCapacity, &kYourChargeSpeed, &kAssisstantCapacity, &kAssisstantChargeSpeed, &kVipClient}) {
        // Changes the buttons only; unlike BuyUpgrade, it raises no event.
        if (IsOwned(p->key)) MarkOwned(this->*(p->buy), this->*(p->check));
    }
}

void UpgradeViewManager::HideUpgradeUI() {
    PlayClick();
    EventManager::OnHideUpgradeView().Raise();
}

bool UpgradeViewManager::Pay(int32_t price) {
    PlayClick();
    const GameManager* game = GameManager::Instance();
    // A balance equal to the price is enough: at a price of 200, 200 buys and 199 shows the
    // notice. Without a manager nothing can be bought.
    if (!game || game->GetBalance() < price) {
        ShowNotice();
        return false;
    }
    // The balance is not lowered here; the event carries the amount to its listeners.
    EventManager::OnPayMoney().Raise(price);
    return true;
}

// The notice comes to the front for a moment, then goes back behind the title; another
// unaffordable press meanwhile keeps it there for the whole moment again.
void UpgradeViewManager::ShowNotice() {
    UiRect* panel = notenoughfundsView.Get();
    if (!panel) return;
    SceneObject& notice = panel->Object();
    // The place is recorded only while no notice is up. If it normally sits at index 2 and a
    // second press comes while it is in front, recording again would save the front index, and the
    // notice would never return to 2.
    if (!IsSequenceRunning(noticeShown)) noticePlace = static_cast<int32_t>(notice.SiblingIndex());
    notice.BringToFront();
    // The earlier wait has to end, or it would put the notice back before the new moment is over.
    // This must also follow the check above, which asks whether that sequence is still running.
    StopSequence(noticeShown);
    isNoticeShown = true;
    noticeShown   = StartSequence(*this, PutNoticeBack());
}

Sequence UpgradeViewManager::PutNoticeBack() {
    co_await Wait(kNoticeSeconds);
    // Looked up after the wait, since the panel may have gone meanwhile; the flag is cleared
    // either way.
    if (UiRect* panel = notenoughfundsView.Get())
        panel->Object().SetSiblingIndex(static_cast<size_t>(noticePlace));
    isNoticeShown = false;
}

// Swaps the buy button for the check mark. Each is looked up on its own, so a missing one does not
// keep the other from changing.
void UpgradeViewManager::MarkOwned(const Ref<SceneObject>& buy, const Ref<SceneObject>& check) {
    if (SceneObject* b = buy.Get()) b->SetActive(false);
    if (SceneObject* c = check.Get()) c->SetActive(true);
}

void UpgradeViewManager::CreateWorker(const TemplateRef& worker, const Vec3& at) {
    // Serves both purchase and start-up, so a worker comes back at the position where it was first
    // created.
    if (const Template* source = worker.Get()) Instantiate(*source, at, IdentityRotation());
}

void UpgradeViewManager::BuyStaff(int32_t price, const Purchase& p) {
    // A refused payment ends here, with buttons, workers and store unchanged.
    if (!Pay(price)) return;
    MarkOwned(this->*(p.buy), this->*(p.check));
    CreateWorker(this->*(p.worker), this->*(p.spawnPos));
    // This 1 is what IsOwned looks for at the next start-up, where the worker is created again.
    Store(p.key, 1);
}

void UpgradeViewManager::BuyUpgrade(int32_t price, const Purchase& p) {
    if (!Pay(price)) return;
    MarkOwned(this->*(p.buy), this->*(p.check));
    // Stored before the event, so a listener that reads the key already finds 1.
    Store(p.key, 1);
    p.event().Raise();
}

// The price comes from the caller and the table holds none, so changing a price means changing the
// value passed in.
void UpgradeViewManager::BuyCashier(int32_t price) { BuyStaff(price, kCashier); }
void UpgradeViewManager::BuyAssissant1(int32_t price) { BuyStaff(price, kAssissant1); }
void UpgradeViewManager::BuyAssissant2(int32_t price) { BuyStaff(price, kAssissant2); }
void UpgradeViewManager::BuyAssissant3(int32_t price) { BuyStaff(price, kAssissant3); }
void UpgradeViewManager::BuyYourCapacity(int32_t price) { BuyUpgrade(price, kYourCapacity); }
void UpgradeViewManager::BuyYourChargeSpeed(int32_t price) { BuyUpgrade(price, kYourChargeSpeed); }
void UpgradeViewManager::BuyAssisstantCapacity(int32_t price) { BuyUpgrade(price, kAssisstantCapacity); }
void UpgradeViewManager::BuyAssisstantChargeSpeed(int32_t price) {
    BuyUpgrade(price, kAssisstantChargeSpeed);
}
void UpgradeViewManager::BuyVIPClient(int32_t price) { BuyUpgrade(price, kVipClient); }

} // namespace gym
