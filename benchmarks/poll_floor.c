/* The floor a serial logger can reach: a bare loop that opens the meter's line, reads what
 * waits every 50 ms without blocking, and writes each whole frame (STX to CR) to stdout at
 * once. The benchmarks run it beside kelo-log on the same stream.
 *
 * usage: poll_floor DEVICE [SECONDS]   (no SECONDS: until SIGINT or SIGTERM)
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { kTickNs = 50 * 1000 * 1000, kFrameMax = 1100 };

static volatile sig_atomic_t g_stop = 0;

static void OnSignal(int sig) {
    (void)sig;
    g_stop = 1;
}

static void NextTick(struct timespec* t) {
    t->tv_nsec += kTickNs;
    if (t->tv_nsec >= 1000000000L) {
        t->tv_nsec -= 1000000000L;
        ++t->tv_sec;
    }
}

static int WriteAll(const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        bytes += n;
        size -= (size_t)n;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: poll_floor DEVICE [SECONDS]\n");
        return 2;
    }
    const long seconds = argc == 3 ? strtol(argv[2], NULL, 10) : 0;
    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        fprintf(stderr, "poll_floor: cannot open %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    /* What the program's port does too: exclusive, raw 9600 8N1. */
    ioctl(fd, TIOCEXCL);
    struct termios tio;
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        tcsetattr(fd, TCSANOW, &tio);
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    struct timespec tick;
    clock_gettime(CLOCK_MONOTONIC, &tick);
    long ticksLeft = seconds > 0 ? seconds * 20 : -1;
    char frame[kFrameMax];
    size_t have = 0;
    char chunk[4096];
    while (!g_stop) {
        NextTick(&tick);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, NULL) == EINTR && !g_stop) {
        }
        if (ticksLeft >= 0 && ticksLeft-- == 0)
            break;
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                break;
            if (n <= 0) {
                fprintf(stderr, "poll_floor: the line has gone away\n");
                return 1;
            }
            for (ssize_t i = 0; i < n; ++i) {
                const char c = chunk[i];
                if (c == '\x02')
                    have = 0;
                else if (have == 0)
                    continue; /* waiting for a frame's start */
                if (have < sizeof frame)
                    frame[have++] = c;
                if (c == '\r') {
                    if (WriteAll(frame, have) != 0)
                        return 4;
                    have = 0;
                }
            }
        }
    }
    close(fd);
    return 0;
}
