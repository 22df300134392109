// Start-up order of the static objects of the program's layers.
#pragma once

// mingw runs static constructors of different translation units in reverse link
// order, so the order between layers is fixed here, never by the link line. Lower
// numbers are built first and destroyed last. The installer's own globals come
// before the core library's, which all live in core/core_statics.cpp and are built
// in the order of their definitions there.
#define VQ_INIT_INSTALLER 1000
#define VQ_INIT_CORE 2000
// The user-interface toolkit's module, after the core library's objects it registers with.
#define VQ_INIT_UI 2010
// The network layer's caches, after the core library's objects.
#define VQ_INIT_NET 2050
// The web vocabulary's maps, after the core library's objects.
#define VQ_INIT_WEBVOCAB 2100
