// A user who asks for one thread (to keep a DAW responsive) must get one: the front end's
// blocks may not spread over the processor's cores behind the request's back. The threads an
// analysis starts are counted by standing in for pthread_create in this test program, which
// every std::thread and std::async task of the helper (and of ONNX Runtime) goes through.

#include "analysis_test_support.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace
{

std::atomic<int> threads_started { 0 };

} // namespace

extern "C" int pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*start) (void*), void* argument) noexcept
{
    using Create = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
    static const auto real = reinterpret_cast<Create> (dlsym (RTLD_NEXT, "pthread_create"));
    ++threads_started;
    return real (thread, attributes, start, argument);
}

namespace
{

using namespace analysis_test;

TEST (ThreadBound, OneThreadAskedForStartsOnlyTheAnalysisOwnTasks)
{
    REQUIRE_ONNX_RUNTIME();
    TempFolder temp;
    // 12 seconds: several blocks of every front-end step, so that a step free to use every
    // core would start threads for them.
    write_song (temp.path() / "song.wav", { 12.0 });
    vm_worker::Request request = cache_request (temp.path() / "song.wav", temp.path() / "cache");
    request.threads = 1;
    request.views = 1;
    request.lanes = true;

    threads_started = 0;
    const vm_worker::Report report = vm_worker::analyze (request, [] (std::string_view, int) {});
    const int started = threads_started.load();
    EXPECT_FALSE (report.fromCache);

    // The model file's hash, the features task beside the model and the one thread ONNX Runtime
    // (1.30.0) starts for a session of one intra-op thread; every front-end step runs on the
    // features task or the calling thread. Free to use every core, the steps start dozens.
    EXPECT_GE (started, 1) << "the count of started threads does not work";
    EXPECT_LE (started, 3) << "the analysis started " << started << " threads with \"threads\": 1";
}

} // namespace
