#pragma once

// Test support: a gate that holds a processor's job threads until the test opens it, so that
// what happens while a save or an export runs can be seen; and a marker edit made as the
// editor makes it.

#include "app/processor/Processor.h"

#include "core/editing/command.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace velmora::test
{

class JobGate
{
public:
    /** Every job processor starts from now on waits until open() is called. */
    void hold (vm_app::Processor& processor)
    {
        gate = std::make_shared<std::promise<void>>();
        auto opened = gate->get_future().share();
        processor.setThreadStarter ([opened] (std::function<void()> procedure)
                                    { return std::thread ([opened, procedure = std::move (procedure)] { opened.wait(); procedure(); }); });
    }

    /** Lets the held jobs run; does nothing when nothing is held. Must come before the
        processor is destroyed, which joins the jobs waiting here. */
    void open()
    {
        if (gate != nullptr)
            std::exchange (gate, nullptr)->set_value();
    }

private:
    std::shared_ptr<std::promise<void>> gate;
};

/** Adds a marker at t seconds through the processor, as the editor does. */
inline void add_edit (vm_app::Processor& processor, double t)
{
    ASSERT_TRUE (processor.run (AddMarker { t, "Edit", std::nullopt, "", 0 }, AddedAt::editor, false))
        << processor.statusLine();
}

} // namespace velmora::test
