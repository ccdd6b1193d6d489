#pragma once

#include "meterlink/com_tk5300.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstddef>
#include <unistd.h>

// Lets the system's line deliver until the link has at least `bytes` waiting, or gives up
// after `ms`. The link reads only in its polls, so this waits on the queue, not on the port.
inline bool WaitForQueued(const CComTK5300& link, std::size_t bytes, int ms = 2000) {
    QElapsedTimer clock;
    clock.start();
    while (link.BytesQueued() < bytes) {
        if (!link.m_bPortOpen || clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        ::usleep(1000);
    }
    return true;
}
