// FlushedSettingsStore: stored settings whose file lives in a copy that reaches durable storage
// only when it is flushed. The browser build keeps progress.db in the page's memory file system
// and copies it to the browser's IndexedDB (docs/web.md); the flush is asynchronous there, so a
// save is committed to the copy at once and flushed at the end of the frame, at most one flush
// running at a time.
//
// What a save promises here: Save() is true when the commit into the copy worked and no flush
// has failed since the last one that worked. A flush that fails makes SaveProblem() name the
// reason (the frontends show their cannot-save notice) and Save() false until a flush works
// again; nothing is lost meanwhile: every flush copies the whole file, so the next one that
// works carries every save made since. Synced() tells whether every save made so far has
// reached durable storage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/store/SettingsStore.h"

namespace gym {

// What copies the store's file to durable storage.
class DurableCopy {
public:
    using Done             = std::function<void(bool ok, const std::string& reason)>;
    virtual ~DurableCopy() = default;
    // Starts copying everything written so far; `done` is called once when it has ended, now
    // or later (from the event loop), with the reason when it failed.
    virtual void Start(Done done) = 0;
};

class FlushedSettingsStore final : public SettingsStore {
public:
    // `readProblem` non-empty: the durable storage could not be read at start-up, so the copy
    // does not hold the player's progress: it is never flushed over it (saves stay in memory
    // and SaveProblem() says why).
    FlushedSettingsStore(std::unique_ptr<SettingsStore> inner, DurableCopy& copy,
                         std::string readProblem = {});
    ~FlushedSettingsStore() override;
    FlushedSettingsStore(const FlushedSettingsStore&)            = delete;
    FlushedSettingsStore& operator=(const FlushedSettingsStore&) = delete;

    std::optional<int32_t> Find(std::string_view key) const override { return m_inner->Find(key); }
    void                   Set(std::string_view key, int32_t value) override { m_inner->Set(key, value); }
    bool                   Save() override;
    void                   Settle() override { m_inner->Settle(); }
    const std::string&     SaveProblem() const override;

    // Starts a flush when a save waits for one and none is running. `now` (seconds, any clock
    // that only goes forward) spaces out the retries after a failed flush: the next one waits
    // kRetrySeconds. The frontend calls it after every frame and when the page is hidden or
    // closed (`urgent`: no waiting after a failure).
    void Flush(double now, bool urgent = false);
    // Every save made so far has reached durable storage.
    bool Synced() const { return m_flushed == m_saved; }
    bool Flushing() const { return m_running; }
    // Counts saves (committed) and the saves known durable: a flush started after save N
    // makes saves up to N durable when it works.
    uint64_t Saves() const { return m_saved; }
    uint64_t DurableSaves() const { return m_flushed; }

    static constexpr double kRetrySeconds = 2.0;

private:
    void Finished(uint64_t upTo, bool ok, const std::string& reason);
    void Record(uint64_t upTo, bool ok, const std::string& reason);

    std::unique_ptr<SettingsStore> m_inner;
    DurableCopy&                   m_copy;
    std::string                    m_problem; // the last flush failed (or the storage was unreadable)
    bool                           m_readFailed = false;
    bool                           m_running    = false;
    bool                           m_urgentNext = false; // hidden or closed while a flush ran
    uint64_t                       m_saved      = 0;
    uint64_t                       m_flushed    = 0;
    double                         m_retryAt    = 0.0;
    std::shared_ptr<bool>          m_alive      = std::make_shared<bool>(true);
};

} // namespace gym
