#pragma once

#include <cstdint>

// One print or preview job as the view's printing hooks see it.
struct CPrintInfo {
    bool m_bPreview = false;
    std::uint16_t m_nMinPage = 1;
    std::uint16_t m_nMaxPage = 1;
    // The pages chosen in the print dialog, within 1 to m_nMaxPage.
    unsigned m_nFromPage = 1;
    unsigned m_nToPage = 1;
    unsigned m_nCurPage = 1;
};
