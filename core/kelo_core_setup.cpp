// Settings in force: their load at the view's creation and the Setup menu's commands.
#include "core/kelo_core.h"

#include "core/sampling_commands.h"
#include "platform/kelo_settings.h"
#include "resources/ids.h"

#include <algorithm>
#include <cstdio>

namespace {

// Keeps four kinds of state in step: the value in force, its check flag, its status pane and the
// stored profile. At creation LoadSettings reads the profile and ShowSettingsPanes puts the result
// on the screen. Later a menu command is looked up by id in a table, and its row supplies the
// value and the flag to set. The port index and the tick count are each held twice, in
// m_portParams and in m_com, so they are changed through their setters.
struct DbReferenceCommand {
    int id;
    int ohms;
    std::int32_t CKeloCore::*flag;
};

constexpr DbReferenceCommand kDbReference[] = {
    {ID_DB_2OHM, 2, &CKeloCore::m_bCheckDb2},
    {ID_DB_4OHM, 4, &CKeloCore::m_bCheckDb4},
    {ID_DB_8OHM, 8, &CKeloCore::m_bCheckDb8},
    {ID_DB_16OHM, 16, &CKeloCore::m_bCheckDb16},
    {ID_DB_50OHM, 50, &CKeloCore::m_bCheckDb50},
    {ID_DB_75OHM, 75, &CKeloCore::m_bCheckDb75},
    {ID_DB_93OHM, 93, &CKeloCore::m_bCheckDb93},
    {ID_DB_110OHM, 110, &CKeloCore::m_bCheckDb110},
    {ID_DB_125OHM, 125, &CKeloCore::m_bCheckDb125},
    {ID_DB_135OHM, 135, &CKeloCore::m_bCheckDb135},
    {ID_DB_150OHM, 150, &CKeloCore::m_bCheckDb150},
    {ID_DB_300OHM, 300, &CKeloCore::m_bCheckDb300},
    {ID_DB_600OHM, 600, &CKeloCore::m_bCheckDb600},
    {ID_DB_900OHM, 900, &CKeloCore::m_bCheckDb900},
    {ID_DB_1000OHM, 1000, &CKeloCore::m_bCheckDb1000},
};

// Null for an id outside the table; callers test for that and then leave everything as it is.
const SamplingCommand* FindSampling(int id) {
    for (const SamplingCommand& c : kSamplingCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// SetSamplingTicks takes any number unchecked, so a table row without a positive count is stopped
// here, at compile time.
static_assert(std::ranges::all_of(kSamplingCommands,
                                  [](const SamplingCommand& c) { return TicksOf(c) > 0; }),
              "every sampling command has a tick count");

const DbReferenceCommand* FindDbReference(int id) {
    for (const DbReferenceCommand& c : kDbReference)
        if (c.id == id)
            return &c;
    return nullptr;
}

// The format must take exactly one int. The longest result here, "%4d Ohm" with an 11-character
// number, needs 15 characters and fits the buffer.
std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// Padded to four places so that the text keeps its width: 75 gives "  75 Ohm", 1000 gives "1000
// Ohm".
std::string DbRefPaneText(int ohms) {
    return Format("%4d Ohm", ohms);
}
// Widened before the one is added, so index 2147483647 shows as COM 2147483648 instead of
// overflowing an int.
std::string PortPaneText(int portIndex) {
    // Any index from the file is shown as it stands, the last one too.
    return "COM " + std::to_string(static_cast<long long>(portIndex) + 1);
}

void CKeloCore::SetPortIndex(int port) {
    m_portParams.m_nPort = port;
    m_com.m_nPortIndex = port;
}

// The range is tested here and not when the settings are loaded, so the pane can still show an odd
// index. Index 3 gives 4; index 4 or -1 gives 0.
int CKeloCore::PortNumber() const {
    const int port = m_portParams.m_nPort;
    return port >= 0 && port <= 3 ? port + 1 : 0;
}

// A newly set interval makes the stored complaint about the old one moot, so whoever wants to
// leave a complaint must write it after this call.
void CKeloCore::SetSamplingTicks(int ticks) {
    m_portParams.m_nSamplingTicks = ticks;
    m_com.m_nReloadTicks = ticks;
    m_strSamplingProblem.clear();
}

// The two forms of the reference must change together, since ShowDerived is given both. Any number
// is accepted, also one that no menu command has.
void CKeloCore::SetDbReference(int ohms) {
    m_nDbRefOhms = ohms;
    // Computed in double and then narrowed, so 125 ohms give exactly 0.125f.
    m_fDbRefKOhms = static_cast<float>(ohms * 0.001);
}

// Walking the whole table clears the previous mark in the same pass, which keeps at most one mark
// set in the group.
void CKeloCore::SetSamplingCheck(std::int32_t CKeloCore::*flag) {
    for (const SamplingCommand& c : kSamplingCommands)
        this->*c.flag = c.flag == flag ? 1 : 0;
}

void CKeloCore::SetDbCheck(std::int32_t CKeloCore::*flag) {
    for (const DbReferenceCommand& c : kDbReference)
        this->*c.flag = c.flag == flag ? 1 : 0;
}

void CKeloCore::LoadSettings() {
    SetPortIndex(Profile::GetInt("COMM", "Port", 1));

    SetDbReference(Profile::GetInt("Db", "Ref", 600));
    for (const DbReferenceCommand& c : kDbReference)
        if (c.ohms == m_nDbRefOhms)
            this->*c.flag = 1;

    const int stored = Profile::GetInt("Sampling Time", "Current", 20);
    SetSamplingTicks(stored);
    m_strSamplingDisplay = Profile::GetString("Sampling Time", "Use display", "  1 SEC");
    if (m_strSamplingDisplay.size() > kMaxSamplingDisplay)
        m_strSamplingDisplay.resize(kMaxSamplingDisplay);

    // Only the old interval codes are translated; a stored tick count is used as it stands
    // (none or fewer than one: a sample every frame), unless no sample would ever come.
    for (const SamplingCommand& c : kSamplingCommands) {
        if (LegacyTicksOf(c) == stored) {
            SetSamplingTicks(TicksOf(c));
            this->*c.flag = 1;
        }
    }
    if (stored > kMaxSamplingTicks) {
        SetSamplingTicks(kMaxSamplingTicks);
        m_strSamplingProblem =
            "The sampling interval in the settings file (Current=" + std::to_string(stored) +
            ") is more than " + std::to_string(kMaxSamplingTicks) + " ticks of 50 ms; " +
            std::to_string(kMaxSamplingTicks) + " is used.";
    }
    LoadLimits();
}

void CKeloCore::ShowSettingsPanes() {
    m_screen->SetStatusPaneText(ID_INDICATOR_FILE, "NONAME");
    m_screen->SetStatusPaneText(ID_INDICATOR_DBREF, DbRefPaneText(m_nDbRefOhms));
    m_screen->SetStatusPaneText(ID_INDICATOR_SAMPLING, m_strSamplingDisplay);
    m_screen->SetStatusPaneText(ID_INDICATOR_PORT, PortPaneText(m_portParams.m_nPort));
}

// An id outside the table leaves the menu item untouched. The expression reads c->flag first and
// then applies that member pointer to this object.
void CKeloCore::OnUpdateSampling(int id, CCmdUI& ui) const {
    if (const SamplingCommand* c = FindSampling(id))
        ui.SetCheck(this->*c->flag != 0);
}

void CKeloCore::OnUpdateDbReference(int id, CCmdUI& ui) const {
    if (const DbReferenceCommand* c = FindDbReference(id))
        ui.SetCheck(this->*c->flag != 0);
}

void CKeloCore::OnSampling(int id) {
    const SamplingCommand* c = FindSampling(id);
    if (!c)
        return;
    // The running countdown is left alone: the new interval applies from its next reload.
    SetSamplingTicks(TicksOf(*c));
    const Profile::CommandWrites command;
    Profile::WriteInt("Sampling Time", "Current", m_portParams.m_nSamplingTicks);
    Profile::WriteString("Sampling Time", "Use display", c->display);
    m_strSamplingDisplay = c->display;
    m_screen->SetStatusPaneText(ID_INDICATOR_SAMPLING, c->display);
    SetSamplingCheck(c->flag);
}

void CKeloCore::OnSamplingOneTick() {
    // The display text, the pane and the check mark keep showing the previous choice.
    SetSamplingTicks(1);
    Profile::WriteInt("Sampling Time", "Current", 1);
}

void CKeloCore::OnDbReference(int id) {
    const DbReferenceCommand* c = FindDbReference(id);
    if (!c)
        return;
    SetDbReference(c->ohms);
    ShowDbReference();
    Profile::WriteInt("Db", "Ref", m_nDbRefOhms);
    m_screen->SetStatusPaneText(ID_INDICATOR_DBREF, DbRefPaneText(m_nDbRefOhms));
    SetDbCheck(c->flag);
}

void CKeloCore::ShowDbReference() {
    ApplyPanel(DbReferenceText(m_nDbRefOhms));
}

void CKeloCore::OnCommPort() {
    // The dialog writes the devices it maps; one message for all that the file did not take.
    const Profile::CommandWrites command;
    int nSelPort = m_portParams.m_nPort;
    if (!m_screen->RunCommPortDialog(nSelPort))
        return;
    // An open paused run keeps its port; the next Start after Stop opens the new one.
    SetPortIndex(nSelPort);
    Profile::WriteInt("COMM", "Port", m_portParams.m_nPort);
    m_screen->SetStatusPaneText(ID_INDICATOR_PORT, PortPaneText(m_portParams.m_nPort));
}
