#pragma once

namespace vm_app
{

/** The processor's only way to REAPER. */
class ReaperHost
{
public:
    virtual ~ReaperHost() = default;

    /** True once REAPER's functions were bound. */
    [[nodiscard]] virtual bool connected() const noexcept = 0;
};

} // namespace vm_app
