#pragma once

// Marks the functions that every tick runs. A tick comes after a 50 ms sleep and finds its code
// out of the caches and the TLB, where each page it touches costs more than all the
// instructions on it. Hot functions go into a section of their own, which the linker keeps in
// one piece: the tick's code then spans a few pages instead of some of every library's.
#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(gnu::hot)
#define KELO_TICK [[gnu::hot]]
#endif
#endif
#ifndef KELO_TICK
#define KELO_TICK // a compiler without the attribute keeps the usual order
#endif
