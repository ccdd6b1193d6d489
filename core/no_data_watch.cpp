/*
 * Shows a hint once when a run stays without a byte for m_delay, and takes it away at the first
 * byte or the run's end.
 */
#include "core/no_data_watch.h"

#include "core/kelo_core.h"
#include "platform/tick_path.h"

CNoDataWatch::CNoDataWatch(std::function<void(std::string_view)> show) : m_show(std::move(show)) {}

std::string CNoDataWatch::HintText(const std::string& device) {
    return "No data comes from " + device +
           ". Is the meter's RS-232 output switched on, and is the cable plugged in at both "
           "ends?";
}

void CNoDataWatch::Start(const std::string& device, Clock::time_point now) {
    Hide();
    m_bWatching = true;
    m_strDevice = device;
    m_start = now;
}

KELO_TICK void CNoDataWatch::OnPoll(std::uint64_t bytesSinceOpen, Clock::time_point now) {
    if (!m_bWatching)
        return;
    if (bytesSinceOpen > 0) {
        // One byte ends the watch for the whole run: a meter that falls silent later brings no
        // hint.
        m_bWatching = false;
        Hide();
        return;
    }
    // At the default delay a poll after 4999 ms shows nothing, one after 5000 ms does.
    if (!m_bShown && now - m_start >= m_delay) {
        m_bShown = true;
        m_show(HintText(m_strDevice));
    }
}

void CNoDataWatch::OnRunEnded() {
    m_bWatching = false;
    Hide();
}

void CNoDataWatch::Hide() {
    if (!m_bShown)
        return;
    m_bShown = false;
    m_show({});
}

KELO_TICK void CKeloCore::WatchForData(CNoDataWatch::Clock::time_point now) {
    m_noData.OnPoll(m_com.m_nBytesSinceOpen, now);
}
