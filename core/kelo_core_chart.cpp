// The trend chart commands and the sample range.
#include "core/kelo_core.h"

#include "charts/trend_chart.h"
#include "platform/message_box.h"

static_assert(kChartValueCount == chart::kMaxSamples);

void CKeloCore::OnViewLine() {
    // Asked for by the user: an empty log is reported again.
    m_bNoDataShown = 0;
    SetViewMode(3);
    DrawTrendChart();
}

void CKeloCore::OnViewBar() {
    m_bNoDataShown = 0;
    SetViewMode(4);
    DrawTrendChart();
}

void CKeloCore::ShowNoDataMessage() {
    KeloMessageBox("Data not exist !");
}

void CKeloCore::DrawTrendChart() {
    if (m_log.Empty()) {
        // Repaints and idle ticks draw again, also while the message is open: once is enough.
        if (m_bNoDataShown == 0) {
            m_bNoDataShown = 1;
            ShowNoDataMessage();
        }
        return;
    }
    m_bNoDataShown = 0;
    m_nRangeStart = 0;
    m_nRangeEnd = 500;
    const chart::Plot plot = m_nViewMode == 4   ? chart::Plot::Bars
                             : m_nViewMode == 3 ? chart::Plot::Line
                                                : chart::Plot::None;
    const TrendChart drawn = LayoutTrendChart(m_log, plot, m_nRangeEnd, m_fChartValues);
    m_szAxisTitle = drawn.szAxisTitle;
    m_nRangeStart = 0;
    m_nRangeEnd = 500;
    PaintGraphArea(drawn.primitives);
}

void CKeloCore::OnSampleRange() {
    int nStart = m_nRangeStart;
    int nEnd = m_nRangeEnd;
    if (!RunSampleRangeDialog(nStart, nEnd))
        return;
    m_nRangeStart = nStart;
    m_nRangeEnd = nEnd;
}
