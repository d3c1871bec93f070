/*
 * Holds the connection to REAPER: setIHostApplication gets the interface, bindApi fills the table
 * from it, and disconnect undoes both. The queries then read through that host and table, with
 * neutral answers while unconnected. The project is looked up at each call instead of being kept,
 * so a closed or switched project leaves no stale handle here.
 */
#include "app/reaper/ReaperBridge.h"

#include "app/reaper/ApiTable.h"
#include "app/reaper/IReaperHostApplication.h"
#include "app/reaper/ReaperProjectOf.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace vm_app
{

ReaperBridge::ReaperBridge()
    : table (std::make_unique<velmora::reaper::ApiTable>()),
      projectOf (std::make_unique<ProjectOf> (*this))
{
}

ReaperBridge::~ReaperBridge()
{
    disconnect();
}

void ReaperBridge::setIHostApplication (Steinberg::FUnknown* context)
{
    if (context == nullptr)
        return;
    void* found = nullptr;
    if (context->queryInterface (reaperHostApplicationId, &found) != Steinberg::kResultOk || found == nullptr)
        return;
    // Comes after the query has succeeded, so a context without the interface cannot end a working
    // connection. It also releases the earlier reference before host is overwritten.
    disconnect();
    // queryInterface counted the reference that is kept here.
    host = static_cast<IReaperHostApplication*> (found);
    bindApi (*table, *host);
}

void ReaperBridge::disconnect()
{
    // host is already null when release runs.
    if (host != nullptr)
        std::exchange (host, nullptr)->release();
    *table = velmora::reaper::ApiTable {};
}

void ReaperBridge::bindApi (velmora::reaper::ApiTable& table, IReaperHostApplication& host)
{
    bool all = true;
    velmora::reaper::for_each_function (table, [&] (const char* name, auto& slot, bool required) {
        // REAPER hands its functions out as plain addresses.
        slot = reinterpret_cast<std::remove_reference_t<decltype (slot)>> (host.getReaperApi (name));
        // The walk goes on after a miss, so the remaining slots are still filled.
        if (required && slot == nullptr)
            all = false;
    });
    table.connected = all;
}

bool ReaperBridge::connected() const noexcept
{
    return host != nullptr && table->connected;
}

velmora::reaper::Project& ReaperBridge::project()
{
    return *projectOf;
}

bool ReaperBridge::track() const
{
    return findOwnTrack() != nullptr;
}

void* ReaperBridge::findProject() const
{
    if (host == nullptr)
        return nullptr;
    if (auto* own = host->getReaperParent (3))
        return own;
    // A host can be held while the table is incomplete, hence the null check on a required
    // function.
    return table->EnumProjects != nullptr ? table->EnumProjects (-1, nullptr, 0) : nullptr;
}

bool ReaperBridge::ownProjectKnown() const
{
    return connected() && host->getReaperParent (3) != nullptr;
}

double ReaperBridge::playPosition() const
{
    if (! connected())
        return 0.0;
    const auto& api = *table;
    auto* const project = findProject();
    // Bit 1 playing, bit 4 recording; paused or stopped, the edit cursor is where the user is.
    if ((api.GetPlayStateEx (project) & (1 | 4)) != 0)
        return api.GetPlayPosition2Ex (project);
    return api.GetCursorPositionEx (project);
}

double ReaperBridge::playRate() const
{
    if (! connected() || table->Master_GetPlayRate == nullptr)
        return 1.0;
    const double rate = table->Master_GetPlayRate (findProject());
    // NaN fails the first test and infinity the second, so both give 1.0, as do 0 and negative
    // rates.
    return rate > 0.0 && std::isfinite (rate) ? rate : 1.0;
}

} // namespace vm_app
