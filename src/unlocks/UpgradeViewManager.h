// UpgradeViewManager: the upgrade shop. Its buy operations, bound to the view's buttons with
// their prices, pay through OnPayMoney, mark the purchase as owned on screen, create the bought
// worker or announce the bought upgrade, and remember the purchase under its stored key. At
// start-up it re-creates bought workers and shows bought items as owned.
#pragma once

#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/sequence/Sequence.h"

namespace gym {

class UiRect;

class UpgradeViewManager : public ComponentOf<UpgradeViewManager> {
public:
    static constexpr std::string_view kTypeName = "UpgradeViewManager";

    Ref<UiRect> notenoughfundsView; ///< comes to the front on an unaffordable purchase, for kNoticeSeconds
    TemplateRef cashierTemplate;
    Ref<SceneObject> cashierBuyButton, cashierCheckButton;
    TemplateRef      assisstant1Template; ///< all three assistants are made from it
    Ref<SceneObject> assisstant1BuyButton, assisstant1CheckButton;
    Ref<SceneObject> assisstant2BuyButton, assisstant2CheckButton;
    Ref<SceneObject> assisstant3BuyButton, assisstant3CheckButton;
    Ref<SceneObject> yourCapacityBuyButton, yourCapacityCheckButton;
    Ref<SceneObject> yourChargeSpeedBuyButton, yourChargeSpeedCheckButton;
    Ref<SceneObject> assisstantCapacityBuyButton, assisstantCapacityCheckButton;
    Ref<SceneObject> assisstantChargeSpeedBuyButton, assisstantChargeSpeedCheckButton;
    Ref<SceneObject> vipBuyButton, vipCheckButton;

    // How long the notice stays in front after an unaffordable press, seconds of game time.
    static constexpr double kNoticeSeconds = 1.5;

    void Describe(FieldVisitor& v) override;
    void OnStart() override;

    void HideUpgradeUI();
    void BuyCashier(int32_t price);
    void BuyAssissant1(int32_t price);
    void BuyAssissant2(int32_t price);
    void BuyAssissant3(int32_t price);
    void BuyYourCapacity(int32_t price);
    void BuyYourChargeSpeed(int32_t price);
    void BuyAssisstantCapacity(int32_t price);
    void BuyAssisstantChargeSpeed(int32_t price);
    void BuyVIPClient(int32_t price);

private:
    struct Purchase;
    static const Purchase kCashier, kAssissant1, kAssissant2, kAssissant3;
    static const Purchase kYourCapacity, kYourChargeSpeed, kAssisstantCapacity, kAssisstantChargeSpeed,
        kVipClient;

    bool     Pay(int32_t price);
    void     MarkOwned(const Ref<SceneObject>& buy, const Ref<SceneObject>& check);
    void     CreateWorker(const TemplateRef& worker, const Vec3& at);
    void     BuyStaff(int32_t price, const Purchase& p);
    void     BuyUpgrade(int32_t price, const Purchase& p);
    void     ShowNotice();
    Sequence PutNoticeBack();

    // World positions where the workers are created, assigned at start-up.
    Vec3 cashierSpawnPos{0.0f};
    Vec3 assisstant1SpawnPos{0.0f};
    Vec3 assisstant2SpawnPos{0.0f};
    Vec3 assisstant3SpawnPos{0.0f};

    // The notice in front: the sequence that puts it back, and its place among its siblings
    // before it came forward.
    SequenceHandle noticeShown;
    int32_t        noticePlace   = 0;
    bool           isNoticeShown = false;
};

} // namespace gym
