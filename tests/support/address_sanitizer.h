#pragma once

// Test support: whether this build runs under AddressSanitizer, whose allocator replaces ours
// and maps far more address space than a tight memory limit allows.

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELMORA_TEST_ADDRESS_SANITIZER
#define VELMORA_TEST_ADDRESS_SANITIZER 0
#endif
