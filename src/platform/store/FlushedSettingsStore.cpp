/*
 * Counts the commits made into an inner store and has them copied to durable storage, one flush at
 * a time. Save raises the saved count; Flush notes that count and starts the copy; the completion
 * callback passes through Finished to Record, which raises the flushed count or sets the problem
 * text that Save and SaveProblem report. Equal counts mean there is nothing to flush.
 */
#include "platform/store/FlushedSettingsStore.h"

#include "platform/log/Log.h"

namespace gym {

FlushedSettingsStore::FlushedSettingsStore(std::unique_ptr<SettingsStore> inner, DurableCopy& copy,
                                           std::string readProblem)
    : m_inner(std::move(inner)), m_copy(copy), m_readFailed(!readProblem.empty()) {
    if (m_readFailed) {
        m_problem = "the saved progress could not be read (" + readProblem + ")";
        Log::Error("stored settings: " + m_problem +
                   "; this visit plays from the start and saves nothing, "
                   "so that the progress kept there is not overwritten");
    }
}

// A flush that ends after the store is gone finds it gone.
FlushedSettingsStore::~FlushedSettingsStore() { *m_alive = false; }

bool FlushedSettingsStore::Save() {
    if (!m_inner->Save()) return false;
    ++m_saved;
    return m_problem.empty();
}

const std::string& FlushedSettingsStore::SaveProblem() const {
    const std::string& inner = m_inner->SaveProblem();
    return inner.empty() ? m_problem : inner;
}

void FlushedSettingsStore::Flush(double now, bool urgent) {
    if (m_readFailed || m_flushed == m_saved) return;
    if (m_running) {
        // The page may not draw another frame (hidden, closing): the next flush starts as
        // soon as this one ends.
        m_urgentNext = m_urgentNext || urgent;
        return;
    }
    m_urgentNext = false;
    if (!m_problem.empty() && !urgent && now < m_retryAt) return;
    // Set before Start, because the copy may call back before Start returns and Finished clears
    // this flag.
    m_running                         = true;
    m_retryAt                         = now + kRetrySeconds;
    // Saves made during the copy are not credited to it: with m_saved 3 here and 5 at the
    // callback, m_flushed becomes 3 and another flush is still due.
    const uint64_t              upTo  = m_saved;
    const std::shared_ptr<bool> alive = m_alive;
    m_copy.Start([this, upTo, alive](bool ok, const std::string& reason) {
        if (*alive) Finished(upTo, ok, reason);
    });
}

void FlushedSettingsStore::Finished(uint64_t upTo, bool ok, const std::string& reason) {
    m_running = false;
    Record(upTo, ok, reason);
    // The callback gets no clock, so m_retryAt serves as the time: a flush begun at 10 set it to
    // 12, and this one moves it to 14.
    if (m_urgentNext) Flush(m_retryAt, true);
}

void FlushedSettingsStore::Record(uint64_t upTo, bool ok, const std::string& reason) {
    if (!ok) {
        const bool first = m_problem.empty();
        m_problem        = "progress could not be written to the browser's storage (" + reason + ")";
        if (first) {
            Log::Error("stored settings: " + m_problem +
                       "; it is kept in this page and written again "
                       "every few seconds");
        }
        return;
    }
    if (upTo > m_flushed) m_flushed = upTo;
    if (!m_problem.empty()) {
        m_problem.clear();
        Log::Info("stored settings: progress reaches the browser's storage again");
    }
}

} // namespace gym
